"""What the store page tests share: the loopback server with the store fixture page on a
sub-domain of the platform domain ("store." + the domain, at every path under "/app/"), the
packages a test serves there, the program started on the panel page and sent on to the store
page, and the bridge's replies as the store page receives them (see fixtures/store_record.js
and fixtures/store_steps.js)."""

import os
import threading
import unittest
from pathlib import Path

import tolvo_harness as th
from bridge_env import require_program

FIXTURES = Path(__file__).parent / "fixtures"
DOMAIN = th.settings.domain
STORE_HOST = f"store.{DOMAIN}"
STORE = f"https://{STORE_HOST}"
STORE_PATH = "/app/vesket-desktop"
PANEL = f"https://{th.settings.panel_host}"
PANEL_PATH = "/app/ormelith"
# Where the program keeps a download and installs an AppImage.
DOWNLOADS = Path(os.environ.get("TMPDIR") or "/tmp") / "tolvo-vesket"
APPLICATIONS = Path.home() / "Applications"
ENDS = ("installed", "failed", "cancelled")
MIB = 1 << 20

_HTML = {"Content-Type": "text/html; charset=utf-8"}
# Package answers may be read by the store page from another of the platform's hosts.
PACKAGE_HEADERS = {
    "Content-Type": "application/octet-stream",
    "Access-Control-Allow-Origin": STORE,
    "Access-Control-Allow-Credentials": "true",
}


def request(op, **fields):
    """A store request as the store page posts it."""
    return {"tolvoVesket": 1, "op": op, **fields}


def package_url(name, host=STORE_HOST):
    return f"https://{host}/pkg/{name}"


class Reply(dict):
    """One reply as the store page received it: the message's fields, with `keys` (their
    order), `origin` (the event's origin), `own` (sent by the store page's own window) and `at`
    (when it came, in ms of the page's clock)."""

    def __init__(self, recorded):
        super().__init__(recorded["data"])
        self.keys_in_order = recorded["keys"]
        self.origin = recorded["origin"]
        self.own = recorded["own"]
        self.at = recorded["at"]


def of_key(replies, key):
    return [r for r in replies if r.get("key") == key]


def states(replies, key):
    return [r["state"] for r in of_key(replies, key) if r["op"] == "state"]


def progress(replies, key):
    return [r for r in of_key(replies, key) if r["op"] == "progress"]


def end_of(replies, key):
    """The last state reply of job `key`."""
    return [r for r in of_key(replies, key) if r["op"] == "state"][-1]


class StorePage(th.StepPage):
    """One document load of the store fixture page (or the panel page, which runs the same
    steps)."""

    def post(self, *requests):
        """Posts the requests to the page's own window; the replies they cause at once have
        arrived when this returns."""
        self.do("send", requests=list(requests))

    def replies(self, timeout=60.0, **until):
        """Every reply of this load so far, once `until` holds in the page (ends=<job key>,
        or of=<op> and count=<n>); every one checked to come from the page's own window and
        to have been posted to the page's own origin."""
        limit_ms = int(timeout * 1000)
        result = self.do("replies", timeout + 30, limitMs=limit_ms, **until)
        replies = [Reply(r) for r in result["replies"]]
        origin = self.first["origin"]
        for reply in replies:
            if (reply.origin, reply.own) != (origin, True):
                raise AssertionError(f"reply {dict(reply)} from {reply.origin}, own {reply.own}")
        return replies

    def run_job(self, key, timeout=60.0, **fields):
        """Posts an install for `key` and answers the replies once the job has ended."""
        self.post(request("install", key=key, **fields))
        replies = self.replies(timeout, ends=key)
        if not any(r["op"] == "state" and r["state"] in ENDS for r in of_key(replies, key)):
            raise AssertionError(f"job {key} did not end: {of_key(replies, key)}")
        return replies

    def invoke(self, name, args=None):
        """(True, value) or (False, error text) of a command called by the page itself."""
        result = self.do("invoke", name=name, args={} if args is None else args)
        return (True, result["value"]) if result["ok"] else (False, result["rejection"])

    def open(self, env, path):
        """Goes to the store host's `path` and answers that load."""
        url = STORE + path
        self.send("go", url=url)
        return env.wait_load(lambda d: d["href"] == url)


class StoreEnv:
    """The server for one test file; `start` runs the program on the panel page."""

    def __init__(self):
        self.server = th.Server(default_dir=FIXTURES)
        self.steps = th.StepDriver(self.server, FIXTURES / "store_steps.js")
        recorder = (FIXTURES / "store_record.js").read_text()
        head = f"<script>\n{recorder}</script>"
        panel = self.steps.page("panel fixture", "panel", "panel fixture page", head=head)
        store = self.steps.page("store fixture", "store", "store fixture page", head=head)
        self.server.route(th.settings.panel_host, PANEL_PATH, lambda req: (200, _HTML, panel))
        self.server.route(STORE_HOST, "/app/*", lambda req: (200, _HTML, store))
        self._loads_seen = set()

    def start_server(self):
        self.server.start()
        return self

    def stop(self):
        self.server.stop()

    def start(self):
        """Runs the program on the panel page. Reports and requests from earlier runs are not
        looked at any more."""
        self.steps.mark()
        self._loads_seen = set()
        address = PANEL + PANEL_PATH
        return th.Program(th.settings.binary, [address], env={"TOLVO_SHARED_SIGNIN": "0"})

    def wait_load(self, pred=None, timeout=40.0):
        """The first document load of this run, not answered before, for which pred(its load
        report) holds."""
        page = self.steps.wait_load(
            lambda d: d["load"] not in self._loads_seen and (pred is None or pred(d)),
            timeout,
            kind=StorePage,
        )
        self._loads_seen.add(page.load)
        return page

    def serve(self, path, answer, host=STORE_HOST):
        """Serves `answer(req)` -> (status, headers, body) at `path` on `host`."""
        self.server.route(host, path, answer)

    def serve_package(self, name, body, host=STORE_HOST, status=200):
        """Serves package `name` under /pkg/ with `body` (bytes, or a th.Streamed)."""
        self.serve(f"/pkg/{name}", lambda req: (status, dict(PACKAGE_HEADERS), body), host)

    def package_requests(self, name=None):
        """The package requests of this run (all, or those of `name`)."""
        return self.steps.requests(
            lambda r: r.path.startswith("/pkg/") and (name is None or r.path == f"/pkg/{name}")
        )

    def paced(self, data, piece=64 * 1024, interval=0.1, before=None):
        """The pieces of `data`, one every `interval` seconds (a slow body); `before(sent)`,
        when given, runs before each piece with the count of bytes sent so far. Ends early
        when the server stops."""
        stopping = self.server.stopping

        def pieces():
            for offset in range(0, len(data), piece):
                if before is not None:
                    before(offset)
                if offset and stopping.wait(interval):
                    return
                yield data[offset : offset + piece]

        return pieces()


class StoreCase(unittest.TestCase):
    """Runs one StoreEnv for the test case class; `start_store` runs the program for one test
    and answers the store page's first load."""

    @classmethod
    def setUpClass(cls):
        require_program()
        cls.env = StoreEnv().start_server()

    @classmethod
    def tearDownClass(cls):
        cls.env.stop()

    def start_store(self, path=STORE_PATH):
        program = self.env.start()
        self.addCleanup(program.kill)
        panel = self.env.wait_load(lambda d: d["page"] == "panel")
        return panel.open(self.env, path)


def package_bytes(size, seed=1):
    """`size` bytes that differ from piece to piece, so a lost or doubled piece shows."""
    out = bytearray()
    counter = seed
    while len(out) < size:
        out += counter.to_bytes(8, "little") * 512
        counter += 1
    return bytes(out[:size])


class Gate:
    """An event a slow body waits on; released at the latest when the test ends."""

    def __init__(self, case):
        self.event = threading.Event()
        case.addCleanup(self.event.set)

    def wait(self, timeout=60.0):
        return self.event.wait(timeout)

    def open(self):
        self.event.set()
