"""What the command tests share: a loopback server whose every page (on every host) is the
driver page, the program started on a panel address, and the step channel through which a
test runs commands inside one document load of a window (see fixtures/driver.js)."""

import os
import queue
import threading
from pathlib import Path

import tolvo_harness as th

FIXTURES = Path(__file__).parent / "fixtures"
PANEL_HOST = th.settings.panel_host
PANEL = f"https://{PANEL_HOST}"
PANEL_PATH = "/app/ormelith"
BUILTIN_PANEL = f"{PANEL}/app/ormelith?standalone=1&sv=1.0.0.13"
# The English window title: the tests run without a locale.
MAIN_TITLE = os.environ.get("TOLVO_PANEL_TITLE_EN", "Ormelith")
_HTML = {"Content-Type": "text/html; charset=utf-8"}
_JS = {"Content-Type": "text/javascript; charset=utf-8"}


def require_program():
    th.require_sandbox()
    if not th.settings.binary or not os.access(th.settings.binary, os.X_OK):
        th.skip(f"the program {th.settings.binary or '(TOLVO_BIN unset)'} is not built")


def windows_of(pid):
    """The visible windows of process `pid`."""
    return [int(w) for w in th.xdotool("search", "--onlyvisible", "--pid", str(pid)).split()]


def titled(pid, title):
    """The visible windows of process `pid` whose title is exactly `title` (compared here:
    xdotool's own search does not match non-ASCII titles)."""
    return [w for w in windows_of(pid) if th.window_title(w) == title]


def wait_titled(pid, title, timeout=20.0):
    """The one visible window of process `pid` titled `title`, once it shows."""
    found = th.wait_until(lambda: titled(pid, title), timeout, what=f"a window titled {title!r}")
    if len(found) != 1:
        raise AssertionError(f"{len(found)} windows titled {title!r}")
    return found[0]


class Page:
    """One document load of the driver page."""

    def __init__(self, env, report):
        self.env, self.load, self.first = env, report.data["load"], report.data
        self.href = report.data["href"]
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
        if "stepFailure" in report.data:
            raise AssertionError(f"step {op} failed in the page: {report.data['stepFailure']}")
        return report.data

    def send(self, op, **fields):
        """Queues a step without waiting for its report (for a step that ends the page)."""
        self._seq += 1
        self.env.queue_for(self.load).put({"op": op, "seq": self._seq, **fields})

    def invoke(self, name, args=None, timeout=30.0):
        """(True, value) or (False, error text) of one command call."""
        result = self.do("invoke", timeout, name=name, args={} if args is None else args)
        return (True, result["value"]) if result["ok"] else (False, result["rejection"])

    def ok(self, name, args=None, timeout=30.0):
        """The value of a call that must succeed."""
        done, value = self.invoke(name, args, timeout)
        if not done:
            raise AssertionError(f"{name}({args}) failed: {value}")
        return value


class Env:
    """The server of one test file; `start` runs the program."""

    def __init__(self):
        self.server = th.Server()
        self._queues = {}
        self._lock = threading.Lock()
        self._earlier = set()
        self._first_request = 0
        page = (FIXTURES / "driver.html").read_bytes()
        driver = (FIXTURES / "driver.js").read_bytes()
        self.server.route("*", "/__driver.js", lambda req: (200, dict(_JS), driver))
        self.server.route("*", "/__step", self._serve_step)
        self.server.route("*", "/*", lambda req: (200, dict(_HTML), page))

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
        return 200, {}, step

    def start(self, address=None, env=None, name=None):
        """Runs the program (on `address`, when given, as its first argument). Loads reported
        before this call are not looked at any more."""
        self._earlier = {id(r) for r in list(self.server.reports)}
        self._first_request = len(self.server.requests)
        args = [address] if address else []
        full_env = {"TOLVO_SHARED_SIGNIN": "0", **(env or {})}
        for key in ("LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE"):
            full_env.setdefault(key, "")
        return th.Program(th.settings.binary, args, env=full_env, name=name)

    def wait_load(self, pred=None, timeout=40.0):
        """The first document load since the last start for which pred(its first report)."""
        earlier = self._earlier
        report = self.server.wait_report(
            lambda r: id(r) not in earlier
            and isinstance(r.data, dict)
            and r.data.get("event") == "load"
            and (pred is None or pred(r.data)),
            timeout,
        )
        return Page(self, report)

    def load_at(self, fragment, timeout=40.0):
        """The first load since the last start whose address contains `fragment`."""
        return self.wait_load(lambda d: fragment in d["href"], timeout)

    def requests(self, pred):
        """The requests since the last start for which pred(request) holds."""
        return [r for r in list(self.server.requests)[self._first_request :] if pred(r)]
