"""Test harness for integration and end-to-end tests run inside tests/sandbox.

Pieces:
  Server   HTTPS on 127.0.0.1:443 and HTTP on 127.0.0.1:80: fixture files per host,
           programmable routes, a report endpoint pages post results to, a request log.
  Program  a started binary with captured output, always killed at the end of the test.
  stub     recording stand-ins for external programs, early on the PATH of every Program.
  X        screenshots and window look-ups under the sandbox's Xvfb.

Every wait is bounded by a time-out. The settings of the build come from the environment
that the CMake registration passes: see `settings`.
"""

import atexit
import collections
import http.server
import json
import mimetypes
import os
import re
import signal
import socketserver
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse
from pathlib import Path

# ---------------------------------------------------------------------------------------
# Settings and folders


def _env(name, default=""):
    return os.environ.get(name, default)


def _url_host(url):
    return urllib.parse.urlsplit(url).hostname or ""


class settings:
    """The build's settings and the sandbox's folders."""

    panel_host = _env("TOLVO_PANEL_HOST", "panel.tolvo.example")
    second_host = _env("TOLVO_SECOND_HOST", "app.tolvo.example")
    domain = _env("TOLVO_PLATFORM_DOMAIN", "tolvo.example")
    signin_api_base = _env("TOLVO_SIGNIN_API_BASE", "https://api.tolvo.example")
    signin_api_host = _url_host(signin_api_base)
    binary = _env("TOLVO_BIN")
    build_dir = _env("TOLVO_BUILD_DIR")
    source_dir = _env("TOLVO_SOURCE_DIR")
    sandbox_dir = Path(_env("SANDBOX_DIR", "/tmp/sandbox"))


def in_sandbox():
    return bool(os.environ.get("SANDBOX_DIR")) and bool(os.environ.get("SANDBOX_CERT"))


def skip(reason):
    """Ends the test as skipped (ctest's SKIP_RETURN_CODE)."""
    print(f"SKIP: {reason}", flush=True)
    sys.exit(77)


def require_sandbox():
    if not in_sandbox():
        skip("run this test through tests/sandbox")


def wait_until(fn, timeout=10.0, interval=0.05, what="condition"):
    """Calls fn until it returns a truthy value, which it returns; raises TimeoutError."""
    deadline = time.monotonic() + timeout
    while True:
        value = fn()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise TimeoutError(f"timed out after {timeout}s waiting for {what}")
        time.sleep(interval)


# ---------------------------------------------------------------------------------------
# Server

Request = collections.namedtuple(
    "Request", "scheme method host path query headers body"
)
Request.__doc__ = """One request the server received. `headers` is a dict with lower-case
names; `query` maps each name to its list of values (urllib.parse.parse_qs); `body` is bytes."""

Report = collections.namedtuple("Report", "host data")
Report.__doc__ = """One POST to /__report: the page's host and its parsed JSON body (the raw
text where it was not JSON)."""


def delayed(seconds, fn):
    """A route handler that answers like fn, but only after `seconds` (for time-out tests).
    The wait ends early when the server stops."""

    def handler(req):
        return fn(req)

    handler.delay = seconds
    return handler


def never():
    """A route handler that never answers while the server runs."""
    return delayed(10**6, lambda req: (504, {}, b""))


_CORS = {
    "Access-Control-Allow-Origin": "*",
    "Access-Control-Allow-Methods": "GET, POST, PUT, DELETE, OPTIONS",
    "Access-Control-Allow-Headers": "*",
    "Access-Control-Max-Age": "600",
}
_TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".mjs": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".json": "application/json",
    ".svg": "image/svg+xml",
    ".png": "image/png",
    ".txt": "text/plain; charset=utf-8",
    ".wasm": "application/wasm",
}


def _as_bytes(body):
    if body is None:
        return b"", None
    if isinstance(body, bytes):
        return body, None
    if isinstance(body, str):
        return body.encode(), None
    return json.dumps(body).encode(), "application/json"


class Server:
    """Loopback web server for the sandbox's hosts.

    fixtures: a dict host -> folder of static files, and/or default_dir for other hosts.
    A route (server.route) wins over a file; /__report wins over both.
    """

    def __init__(self, fixtures=None, default_dir=None, https_port=443, http_port=80):
        self.fixtures = {h.lower(): Path(d) for h, d in (fixtures or {}).items()}
        self.default_dir = Path(default_dir) if default_dir else None
        self.https_port, self.http_port = https_port, http_port
        self.requests = []  # every Request, in order of arrival
        self.reports = []  # every Report, in order of arrival
        self._routes = {}
        self._cond = threading.Condition()
        self._stop = threading.Event()
        self._servers = []
        atexit.register(self.stop)

    # -- configuration -------------------------------------------------------------------

    def route(self, host, path, fn):
        """fn(req: Request) -> (status, headers dict, body) answers `path` on `host`.

        host "*" matches every host; a path ending in "*" matches by prefix. body is bytes,
        str, or any other value sent as JSON. Wrap fn in delayed()/never() to answer late."""
        self._routes[(host.lower(), path)] = fn

    def unroute(self, host, path):
        self._routes.pop((host.lower(), path), None)

    def url(self, host=None, path="/", scheme="https"):
        return f"{scheme}://{host or settings.panel_host}{path}"

    # -- life ------------------------------------------------------------------------------

    def start(self):
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(os.environ["SANDBOX_CERT"], os.environ["SANDBOX_KEY"])
        context.set_alpn_protocols(["http/1.1"])
        self._servers = [
            _HTTPServer(("127.0.0.1", self.https_port), self, "https", context),
            _HTTPServer(("127.0.0.1", self.http_port), self, "http", None),
        ]
        for srv in self._servers:
            threading.Thread(target=srv.serve_forever, args=(0.05,), daemon=True).start()
        return self

    def stop(self):
        self._stop.set()
        for srv in self._servers:
            srv.shutdown()
            srv.server_close()
        self._servers = []

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    # -- waiting ---------------------------------------------------------------------------

    def wait_report(self, pred=None, timeout=30.0):
        """The first Report (in arrival order) for which pred(report) is true."""
        return self._wait(self.reports, pred, timeout, "report")

    def wait_request(self, pred=None, timeout=30.0):
        """The first Request (in arrival order) for which pred(request) is true."""
        return self._wait(self.requests, pred, timeout, "request")

    def _wait(self, items, pred, timeout, kind):
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                for item in items:
                    if pred is None or pred(item):
                        return item
                left = deadline - time.monotonic()
                if left <= 0:
                    seen = "\n  ".join(repr(i) for i in items) or "(none)"
                    raise TimeoutError(
                        f"no matching {kind} within {timeout}s; seen:\n  {seen}"
                    )
                self._cond.wait(left)

    # -- answering (called from the servers' threads) ----------------------------------------

    def _record(self, items, item):
        with self._cond:
            items.append(item)
            self._cond.notify_all()

    def _find_route(self, host, path):
        for key in ((host, path), ("*", path)):
            if key in self._routes:
                return self._routes[key]
        best = None
        for (h, p), fn in self._routes.items():
            if p.endswith("*") and h in (host, "*") and path.startswith(p[:-1]):
                if best is None or len(p) > len(best[0]):
                    best = (p, fn)
        return best[1] if best else None

    def _answer(self, req):
        if req.path == "/__report":
            if req.method == "OPTIONS":
                return 204, dict(_CORS), b""
            text = req.body.decode("utf-8", "replace")
            try:
                data = json.loads(text)
            except ValueError:
                data = text
            self._record(self.reports, Report(req.host, data))
            return 204, dict(_CORS), b""
        fn = self._find_route(req.host, req.path)
        if fn is not None:
            if self._stop.wait(getattr(fn, "delay", 0)):
                return 503, {}, b""
            status, headers, body = fn(req)
            return status, dict(headers or {}), body
        return self._file(req)

    def _file(self, req):
        root = self.fixtures.get(req.host, self.default_dir)
        if root is None or req.method not in ("GET", "HEAD"):
            return 404, {"Content-Type": "text/plain"}, b"not found"
        rel = req.path.lstrip("/")
        if rel == "" or rel.endswith("/"):
            rel += "index.html"
        file = (root / rel).resolve()
        if root.resolve() not in file.parents or not file.is_file():
            return 404, {"Content-Type": "text/plain"}, b"not found"
        kind = _TYPES.get(file.suffix) or mimetypes.guess_type(file.name)[0]
        return 200, {"Content-Type": kind or "application/octet-stream"}, file.read_bytes()


class _HTTPServer(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, owner, scheme, context):
        self.owner, self.scheme, self.context = owner, scheme, context
        super().__init__(address, _Handler)

    def get_request(self):
        sock, address = super().get_request()
        if self.context is not None:
            # The handshake waits for the connection's own thread (finish_request), so one
            # slow client never holds up the accepting loop.
            sock = self.context.wrap_socket(
                sock, server_side=True, do_handshake_on_connect=False
            )
        return sock, address

    def finish_request(self, request, client_address):
        request.settimeout(30)
        if self.context is not None:
            try:
                request.do_handshake()
            except (ssl.SSLError, OSError):
                return
        super().finish_request(request, client_address)

    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], (ConnectionError, TimeoutError, ssl.SSLError)):
            super().handle_error(request, client_address)


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def _serve(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        url = urllib.parse.urlsplit(self.path)
        host = (self.headers.get("Host") or "").lower()
        host = re.sub(r":\d+$", "", host)
        req = Request(
            scheme=self.server.scheme,
            method=self.command,
            host=host,
            path=urllib.parse.unquote(url.path),
            query=urllib.parse.parse_qs(url.query, keep_blank_values=True),
            headers={k.lower(): v for k, v in self.headers.items()},
            body=body,
        )
        owner = self.server.owner
        owner._record(owner.requests, req)
        try:
            status, headers, payload = owner._answer(req)
        except Exception as err:  # a faulty route answers 500 and names the fault
            status, headers, payload = 500, {"Content-Type": "text/plain"}, repr(err)
        data, kind = _as_bytes(payload)
        if kind and not any(k.lower() == "content-type" for k in headers):
            headers["Content-Type"] = kind
        self.send_response(status)
        for name, value in headers.items():
            self.send_header(name, value)
        if not any(k.lower() == "cache-control" for k in headers):
            self.send_header("Cache-Control", "no-store")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_OPTIONS = do_HEAD = _serve


# ---------------------------------------------------------------------------------------
# Stubs: recording stand-ins for external programs

_STUB_SCRIPT = """#!/usr/bin/env python3
import json, os, sys
line = json.dumps(sys.argv[1:]) + "\\n"
fd = os.open({log!r}, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o644)
os.write(fd, line.encode())
os.close(fd)
sys.stdout.write({stdout!r})
sys.exit({code!r})
"""


def stub_dir():
    return settings.sandbox_dir / "stubs"


def _stub_log(name):
    return settings.sandbox_dir / "stub-calls" / f"{name}.jsonl"


def stub(name, exit_code=0, stdout=""):
    """Puts a recording program `name` on the PATH of every Program: it appends its
    arguments (argv without the program name) as one JSON array line, prints stdout and
    exits with exit_code. Calling it again replaces the stub and keeps its log."""
    stub_dir().mkdir(parents=True, exist_ok=True)
    _stub_log(name).parent.mkdir(parents=True, exist_ok=True)
    path = stub_dir() / name
    path.write_text(
        _STUB_SCRIPT.format(log=str(_stub_log(name)), stdout=stdout, code=exit_code)
    )
    path.chmod(0o755)
    return path


def unstub(name):
    """Removes the stub (its recorded calls stay readable)."""
    (stub_dir() / name).unlink(missing_ok=True)


def stub_calls(name):
    """The argument lists of every call of stub `name`, in order."""
    log = _stub_log(name)
    if not log.exists():
        return []
    return [json.loads(line) for line in log.read_text().splitlines() if line]


# ---------------------------------------------------------------------------------------
# Program

_programs = []


class Program:
    """A started binary. Output goes to files under $SANDBOX_DIR/logs; the stub folder is
    first on its PATH. Every Program still running at exit is killed."""

    _count = 0

    def __init__(self, binary, args=(), env=None, name=None, cwd=None):
        Program._count += 1
        name = name or Path(binary).name
        logs = settings.sandbox_dir / "logs"
        logs.mkdir(parents=True, exist_ok=True)
        self.stdout_path = logs / f"{name}.{Program._count}.out"
        self.stderr_path = logs / f"{name}.{Program._count}.err"
        full_env = dict(os.environ)
        full_env["PATH"] = f"{stub_dir()}:{full_env.get('PATH', '/usr/bin:/bin')}"
        full_env.update(env or {})
        self.argv = [str(binary), *map(str, args)]
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.proc = subprocess.Popen(
                self.argv,
                env=full_env,
                cwd=cwd,
                stdin=subprocess.DEVNULL,
                stdout=out,
                stderr=err,
                start_new_session=True,
            )
        self.pid = self.proc.pid
        _programs.append(self)

    @property
    def returncode(self):
        return self.proc.poll()

    def running(self):
        return self.proc.poll() is None

    def wait(self, timeout=30.0):
        """The exit status; raises TimeoutError (with its standard error) when still running."""
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise TimeoutError(
                f"{self.argv[0]} still running after {timeout}s; stderr:\n{self.stderr_text()}"
            ) from None

    def signal(self, sig):
        if self.running():
            self.proc.send_signal(sig)

    def kill(self):
        """Kills the program and every process it started (its process group)."""
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            pass

    def stdout_text(self):
        return self.stdout_path.read_text(errors="replace")

    def stderr_text(self):
        return self.stderr_path.read_text(errors="replace")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.kill()


def run(argv, timeout=30.0, **kwargs):
    """Runs a helper command to its end (bounded) and returns CompletedProcess with text."""
    return subprocess.run(
        list(map(str, argv)), capture_output=True, text=True, timeout=timeout, **kwargs
    )


@atexit.register
def _kill_programs():
    for program in _programs:
        program.kill()


# ---------------------------------------------------------------------------------------
# X: screenshots and windows (a window manager runs in the sandbox)


def screenshot(path):
    """Writes a PNG of the whole screen to path."""
    run(["import", "-window", "root", str(path)], timeout=30).check_returncode()
    return Path(path)


def screen_pixel(x, y):
    """The (red, green, blue) colour of the screen at x, y (0..255 each)."""
    out = run(["import", "-window", "root", "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"]).stdout
    match = re.search(r"#([0-9A-Fa-f]{6})", out)
    if not match:
        raise RuntimeError(f"no pixel in import's answer: {out!r}")
    value = int(match.group(1), 16)
    return (value >> 16, (value >> 8) & 0xFF, value & 0xFF)


def xdotool(*args, timeout=10.0):
    """Runs xdotool with args; returns its standard output."""
    return run(["xdotool", *args], timeout=timeout).stdout


def find_windows(title):
    """Ids of the visible windows whose title matches the regular expression `title`."""
    out = run(["xdotool", "search", "--onlyvisible", "--name", title]).stdout
    return [int(w) for w in out.split()]


def wait_window(title, timeout=20.0):
    """The id of the first visible window whose title matches `title`."""
    return wait_until(
        lambda: (find_windows(title) or [None])[0],
        timeout=timeout,
        what=f"a window titled {title!r}",
    )


def window_title(wid):
    return run(["xdotool", "getwindowname", str(wid)]).stdout.rstrip("\n")


Geometry = collections.namedtuple("Geometry", "x y width height")


def window_geometry(wid):
    """The window's position on the screen and its inner size."""
    out = run(["xwininfo", "-id", str(wid)]).stdout
    field = lambda label: int(re.search(rf"{label}:\s+(-?\d+)", out).group(1))
    return Geometry(
        field("Absolute upper-left X"),
        field("Absolute upper-left Y"),
        field("Width"),
        field("Height"),
    )


def window_property(wid, name):
    """xprop's text for property `name` of the window ('' where it is not set)."""
    out = run(["xprop", "-id", str(wid), name]).stdout.strip()
    return "" if "not found" in out or "no such atom" in out else out


def window_state(wid):
    """The atoms of the window's _NET_WM_STATE, e.g. {'_NET_WM_STATE_FULLSCREEN'}."""
    return set(re.findall(r"_NET_WM_STATE_\w+", window_property(wid, "_NET_WM_STATE")))


def is_maximized(wid):
    state = window_state(wid)
    return {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"} <= state


def is_fullscreen(wid):
    return "_NET_WM_STATE_FULLSCREEN" in window_state(wid)


def active_window():
    out = run(["xdotool", "getactivewindow"]).stdout.strip()
    return int(out) if out else None
