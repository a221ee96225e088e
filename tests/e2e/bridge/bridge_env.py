"""What the desktop bridge's end-to-end tests share: the loopback server with the fixture
pages, the program started on the panel page, the harness's step driver through which a test
drives one document load of a fixture page (see fixtures/bridge_steps.js), and the test case
base that runs the server for a test file.

Fixture pages on the panel host: the panel page at the own panel path "/app/ormelith" (see
fixtures/panel_case.js for its ?case=), and the launcher entry page at "/" (?storage=off
serves it sandboxed, so that its session storage is unusable; ?frame=1 makes it a sub-frame
page that runs the bridge script itself). Other hosts serve fixtures/post.html, a frame that
posts to the top.
"""

import json
import os
import threading
import unittest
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
    th.require_program()
    if not bridge_script_path().is_file():
        th.skip(f"the bridge script {bridge_script_path()} is not built")


class BridgeEnv:
    """The server for one test file; `start` runs the program on the panel page."""

    def __init__(self):
        self.server = th.Server(default_dir=FIXTURES)
        self.steps = th.StepDriver(self.server, FIXTURES / "bridge_steps.js")
        self._lock = threading.Lock()
        self.launcher_loads = 0
        panel = self.steps.page(
            "panel fixture", "panel", "panel fixture page", scripts=["/panel_case.js"]
        )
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
            page = self.steps.page(
                "launcher fixture",
                name,
                "launcher entry page fixture",
                head=_FRAME_HEAD if frame else "",
            )
            return 200, headers, page

        host = th.settings.panel_host
        self.server.route(host, PANEL_PATH, lambda req: (200, dict(_HTML), panel))
        self.server.route(host, LAUNCHER_PATH, serve_launcher)
        self.server.route("*", "/__bridge.js", lambda req: (200, js, bridge))

    def start_server(self):
        self.server.start()
        return self

    def stop(self):
        self.server.stop()

    def start(self, query=""):
        """Runs the program with the panel page (and `query`) as its panel address. Reports
        and requests from earlier runs are not looked at any more."""
        self.steps.mark()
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
        return self.steps.wait_load(
            lambda d: matches(d.get("page", "")) and (pred is None or pred(d)), timeout
        )

    def wait_report(self, pred, timeout=30.0):
        """The first report of this run for which pred(report) holds."""
        return self.steps.wait_report(pred, timeout)

    def requests(self, path, host=None):
        """The GET requests of this run for `path` on the panel host (or `host`)."""
        host = host or th.settings.panel_host
        return self.steps.requests(
            lambda r: r.method == "GET" and r.host == host and r.path == path
        )


class BridgeCase(unittest.TestCase):
    """Runs one BridgeEnv for the test case class; `start` runs the program for one test."""

    @classmethod
    def setUpClass(cls):
        require_program()
        cls.env = BridgeEnv().start_server()

    @classmethod
    def tearDownClass(cls):
        cls.env.stop()

    def start(self, query=""):
        program = self.env.start(query)
        self.addCleanup(program.kill)
        return program


def bounce_record(state):
    """The stored bounce record as an object, None when absent."""
    text = state.get("bounce")
    return None if text is None else json.loads(text)
