"""What the desktop bridge's end-to-end tests share: the loopback server with the fixture
pages, the program started on the panel page, and a small step channel through which a test
drives one document load of a fixture page (see fixtures/steps.js).

Fixture pages on the panel host: the panel page at the own panel path "/app/ormelith", and
the launcher entry page at "/" (?storage=off serves it sandboxed, so that its session storage
is unusable; ?frame=1 makes it a sub-frame page that runs the bridge script itself). Other
hosts serve fixtures/post.html, a frame that posts to the top.
"""

import json
import os
import queue
import threading
from pathlib import Path

import tolvo_harness as th

FIXTURES = Path(__file__).parent / "fixtures"
PANEL = f"https://{th.settings.panel_host}"
PANEL_PATH = "/app/ormelith"
LAUNCHER_PATH = "/"

# The sub-frame page takes the start address from its top and runs the bridge, as the
# program would if it injected the script into every frame.
_FRAME_HEAD = (
    "<script>window.__TL_PANEL_URL = window.parent.__TL_PANEL_URL;</script>\n"
    '<script src="/__bridge.js"></script>'
)
_HTML = {"Content-Type": "text/html; charset=utf-8"}


def bridge_script_path():
    path = os.environ.get("DESKTOP_BRIDGE_JS") or os.path.join(
        th.settings.build_dir, "page", "generated", "desktop_bridge.js"
    )
    return Path(path)


def require_program():
    """Skips the test unless the program and the built bridge script are there."""
    th.require_sandbox()
    if not th.settings.binary or not os.access(th.settings.binary, os.X_OK):
        th.skip(f"the program {th.settings.binary or '(TOLVO_BIN unset)'} is not built")
    if not bridge_script_path().is_file():
        th.skip(f"the bridge script {bridge_script_path()} is not built")


class LoadedPage:
    """One document load of a fixture page, driven step by step."""

    def __init__(self, env, report):
        self.env, self.load, self.first = env, report.data["load"], report.data
        self._seq = 0

    def do(self, op, timeout=30.0, **fields):
        """Runs one step in the page and answers its result (a dict)."""
        self._seq += 1
        seq = self._seq
        self.env.queue_for(self.load).put({"op": op, "seq": seq, **fields})
        report = self.env.server.wait_report(
            lambda r: isinstance(r.data, dict)
            and r.data.get("load") == self.load
            and r.data.get("seq") == seq,
            timeout,
        )
        if "error" in report.data:
            raise AssertionError(f"step {op} failed in the page: {report.data['error']}")
        return report.data


class BridgeEnv:
    """The server for one test file; `start` runs the program on the panel page."""

    def __init__(self):
        self.server = th.Server(default_dir=FIXTURES)
        self._queues = {}
        self._earlier_reports, self._earlier_requests = set(), 0
        self._lock = threading.Lock()
        self.launcher_loads = 0
        launcher = (FIXTURES / "launcher.html").read_text()
        panel = (FIXTURES / "panel.html").read_bytes()
        bridge = bridge_script_path().read_bytes()
        js = {"Content-Type": "text/javascript; charset=utf-8"}

        def serve_launcher(req):
            with self._lock:
                self.launcher_loads += 1
                serial = self.launcher_loads
            headers = dict(_HTML)
            frame = "frame" in req.query
            if "storage" in req.query:
                # A sandboxed document has an opaque origin: its storage throws.
                headers["Content-Security-Policy"] = "sandbox allow-scripts"
            name = f"{'subframe' if frame else 'launcher'}-{serial}"
            page = launcher.replace("{{page}}", name)
            page = page.replace("{{head}}", _FRAME_HEAD if frame else "")
            return 200, headers, page

        host = th.settings.panel_host
        self.server.route(host, PANEL_PATH, lambda req: (200, dict(_HTML), panel))
        self.server.route(host, LAUNCHER_PATH, serve_launcher)
        self.server.route("*", "/__bridge.js", lambda req: (200, js, bridge))
        self.server.route("*", "/__step", self._serve_step)

    def start_server(self):
        self.server.start()
        return self

    def stop(self):
        self.server.stop()

    def queue_for(self, load):
        with self._lock:
            return self._queues.setdefault(load, queue.Queue())

    def _serve_step(self, req):
        load = (req.query.get("load") or [""])[0]
        try:
            step = self.queue_for(load).get(timeout=5)
        except queue.Empty:
            step = {"op": "wait"}
        # Sandboxed pages have an opaque origin and read this across origins.
        return 200, {"Access-Control-Allow-Origin": "*"}, step

    def start(self, query=""):
        """Runs the program with the panel page (and `query`) as its panel address. Reports
        and requests from earlier runs are not looked at any more."""
        self._earlier_reports = {id(r) for r in list(self.server.reports)}
        self._earlier_requests = len(self.server.requests)
        with self._lock:
            self.launcher_loads = 0
        address = PANEL + PANEL_PATH + (f"?{query}" if query else "")
        return th.Program(th.settings.binary, [address], env={"TOLVO_SHARED_SIGNIN": "0"})

    def wait_load(self, page, pred=None, timeout=40.0):
        """The first document load of fixture page `page` ("panel", "launcher-4"; a name
        ending in "-" matches every serial) for which pred(its load report) holds."""
        matches = (
            (lambda name: name.startswith(page)) if page.endswith("-") else page.__eq__
        )
        report = self.wait_report(
            lambda r: isinstance(r.data, dict)
            and r.data.get("event") == "load"
            and matches(r.data.get("page", ""))
            and (pred is None or pred(r.data)),
            timeout,
        )
        return LoadedPage(self, report)

    def wait_report(self, pred, timeout=30.0):
        """The first report of this run for which pred(report) holds."""
        earlier = self._earlier_reports
        return self.server.wait_report(lambda r: id(r) not in earlier and pred(r), timeout)

    def requests(self, path, host=None):
        """The GET requests of this run for `path` on the panel host (or `host`)."""
        host = host or th.settings.panel_host
        return [
            r
            for r in list(self.server.requests)[self._earlier_requests :]
            if r.method == "GET" and r.host == host and r.path == path
        ]


def bounce_record(state):
    """The stored bounce record as an object, None when absent."""
    text = state.get("bounce")
    return None if text is None else json.loads(text)
