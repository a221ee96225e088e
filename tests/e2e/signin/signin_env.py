"""What the shared sign-in tests share: the command tests' server and driver page (every page
on every host is the driver page), the platform's auth API played by routes on the sign-in API
host, the real keyring seen as another app sees it (secret-tool), a sign-in directory of the
test's own, and the program's "[tolvo-signin] " lines."""

import array
import fcntl
import json
import os
import stat
import sys
import tempfile
import termios
import time
from contextlib import contextmanager
from pathlib import Path

_HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(_HERE.parent / "commands"))
sys.path.insert(0, str(_HERE.parents[1] / "integration" / "signin"))

import keyring  # noqa: E402
import tolvo_harness as th  # noqa: E402
from commands_env import (  # noqa: E402,F401
    BUILTIN_PANEL,
    MAIN_TITLE,
    PANEL,
    PANEL_HOST,
    CommandCase,
    windows_of,
)

API = th.settings.signin_api_host
API_BASE = th.settings.signin_api_base
USER = "user-1"
TOKEN = "stored-refresh-token-0123456789"
ROTATED = "rotated-refresh-token-0123456789"
TICKET = "ticket-0123456789abcdef"
PATHS = {
    "refresh": "/api/auth/refresh",
    "ticket": "/api/sso/ticket",
    "exchange": "/api/sso/client-session",
    "logout": "/api/auth/logout",
}
RESET_LINE = "signed out elsewhere: clearing this app's cookies and showing the sign-in wall"
_PREFIX = "[tolvo-signin] "


def answer(status, body=None):
    return lambda req: (status, {}, body)


def stored():
    """The records in the keyring, parsed, as another app of the platform would read them."""
    return [json.loads(item["secret"]) for item in keyring.items()]


def plant_record(user=USER, token=TOKEN):
    keyring.plant(keyring.record_text(user, token))


def signin_lines(program):
    """The program's shared sign-in lines, without their prefix."""
    return [
        line[len(_PREFIX) :] for line in program.stderr_text().splitlines() if line.startswith(_PREFIX)
    ]


def now_ms():
    return int(time.time() * 1000)


class SigninDir:
    """The sign-in directory of one test (TOLVO_SIGNIN_DIR), with its two files."""

    def __init__(self, path):
        self.path = Path(path)
        self.marker = self.path / "signed-out-at"
        self.lock = self.path / "device.lock"

    def marker_value(self):
        return int(self.marker.read_text())

    def write_marker(self, text):
        """Replaces the marker at once (never a half-written file for a reader)."""
        self.path.mkdir(parents=True, exist_ok=True)
        fresh = self.path / "signed-out-at.new"
        fresh.write_text(text)
        os.replace(fresh, self.marker)

    @contextmanager
    def held_lock(self):
        """A fresh device.lock of another process, for as long as the block runs."""
        self.path.mkdir(parents=True, exist_ok=True)
        self.lock.write_text("1\n")
        try:
            yield
        finally:
            self.lock.unlink(missing_ok=True)

    @contextmanager
    def marker_pipe(self):
        """Replaces the marker with a named pipe, so that each read of it by the program can be
        seen and fed (see `feed`); the marker is as before afterwards."""
        saved = self.marker.read_text() if self.marker.exists() else None
        self.path.mkdir(parents=True, exist_ok=True)
        pipe = self.path / "signed-out-at.pipe"
        os.mkfifo(pipe)
        os.replace(pipe, self.marker)
        try:
            yield
        finally:
            if stat.S_ISFIFO(os.lstat(self.marker).st_mode):
                if saved is None:
                    self.marker.unlink()
                else:
                    self.write_marker(saved)

    def open_pipe_writer(self, timeout=10.0):
        """The write end of the marker pipe, once a reader of the program opened it; None when
        nobody reads it within `timeout`."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                return os.open(self.marker, os.O_WRONLY | os.O_NONBLOCK)
            except OSError:  # no reader yet
                if time.monotonic() >= deadline:
                    return None
                time.sleep(0.02)

    def feed(self, text, pid, timeout=10.0):
        """Waits for the next read of the marker pipe by process `pid`, hands it `text` and
        answers once that read has ended. A reader that is still finishing would otherwise
        take the next feed too, as one longer text."""
        fd = self.open_pipe_writer(timeout)
        if fd is None:
            raise TimeoutError(f"nobody read the marker within {timeout}s")
        try:
            pipe = os.fstat(fd)
            th.wait_until(lambda: _holds(pid, pipe), timeout, 0.005, "the marker opened")
            os.write(fd, text.encode())
            th.wait_until(lambda: _unread(fd) == 0, timeout, 0.005, "the marker read")
        finally:
            os.close(fd)
        th.wait_until(lambda: not _holds(pid, pipe), timeout, 0.005, "the marker closed")


def _holds(pid, pipe):
    """Whether process `pid` has the pipe `pipe` (an os.stat_result) open."""
    folder = f"/proc/{pid}/fd"
    for name in os.listdir(folder):
        try:
            seen = os.stat(f"{folder}/{name}")
        except OSError:
            continue
        if (seen.st_dev, seen.st_ino) == (pipe.st_dev, pipe.st_ino):
            return True
    return False


def _unread(fd):
    """The bytes waiting in the pipe of `fd`."""
    count = array.array("i", [0])
    fcntl.ioctl(fd, termios.FIONREAD, count)
    return count[0]


class SigninCase(CommandCase):
    """One server for the test file; each test has its own sign-in directory and an empty
    keyring, and `start` runs the program on them."""

    def setUp(self):
        keyring.clear_all()
        tmp = tempfile.TemporaryDirectory(prefix="signin-")
        self.addCleanup(tmp.cleanup)
        self.dir = SigninDir(Path(tmp.name) / "signin")
        self.server = self.env.server
        for path in PATHS.values():
            self.addCleanup(self.server.unroute, API, path)

    def program_env(self, switch="1", env=None):
        return {"TOLVO_SHARED_SIGNIN": switch, "TOLVO_SIGNIN_DIR": str(self.dir.path), **(env or {})}

    def launch(self, address=None, switch="1", env=None):
        """Starts the program; answers it without waiting for a load."""
        program = self.env.start(address, env=self.program_env(switch, env))
        self.addCleanup(program.kill)
        self.program = program
        return program

    def start(self, address=None, switch="1", env=None):
        """Starts the program and answers the first document load of its main window."""
        self.launch(address, switch, env)
        return self.env.wait_load()

    def route(self, name, handler):
        self.server.route(API, PATHS[name], handler)

    def api_requests(self, name=None):
        """The calls of the auth API since the program started (of one kind, when named); the
        hand-off page's own loads are not among them."""
        return self.env.requests(
            lambda r: r.host == API
            and r.method == "POST"
            and r.path.startswith("/api/")
            and (name is None or r.path == PATHS[name])
        )

    def lines(self):
        return signin_lines(self.program)

    def panel_requests(self):
        """The requests of the panel page itself since the program started."""
        return self.env.requests(lambda r: r.path == "/app/ormelith")

    def panel_request(self):
        """The last request of the panel page itself."""
        return self.panel_requests()[-1]

    def wait_line(self, text, timeout=20.0):
        th.wait_until(lambda: text in self.lines(), timeout, what=f"the line {text!r}")
        return self.lines()


def own_window_cookie(case, page):
    """Sends the main window's page to a panel-host page that sets the cookie "sid=panel" and
    answers that load; the cookie then goes with every request to the panel host."""
    case.server.route(PANEL_HOST, "/set-cookie", _cookie_page)
    case.addCleanup(case.server.unroute, PANEL_HOST, "/set-cookie")
    page.do("go", url=f"{PANEL}/set-cookie")
    loaded = case.env.load_at("/set-cookie")
    loaded.do("state")
    steps = case.env.requests(lambda r: r.path == "/__step" and loaded.load in str(r.query))
    case.assertIn("sid=panel", steps[-1].headers.get("cookie", ""), "the cookie is set")
    return loaded


def _cookie_page(req):
    page = th.StepDriver.page("command driver", "driver", "command driver page")
    headers = {"Content-Type": "text/html; charset=utf-8", "Set-Cookie": "sid=panel; Path=/; Secure"}
    return 200, headers, page


def has_cookie(request):
    return "sid=panel" in request.headers.get("cookie", "")


def open_extra_window(case, page, tag="x"):
    """Opens a second window of the program from `page` and answers its first load."""
    args = {"url": f"{PANEL}/extra?w={tag}", "label": f"tolvo-battle-{tag}"}
    case.assertEqual(page.invoke("tolvo_open_window", args), (True, None))
    return case.env.load_at(f"w={tag}")
