"""Loopback web server of the test harness: HTTPS on 127.0.0.1:443 and HTTP on 127.0.0.1:80
with fixture files per host, programmable routes, a report endpoint that pages post results
to, and a log of every request. Use it through tolvo_harness (tolvo_harness.Server)."""

import atexit
import collections
import http.server
import json
import mimetypes
import os
import re
import ssl
import sys
import threading
import time
import urllib.parse
from pathlib import Path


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


class Streamed:
    """A route's body sent piece by piece as `pieces` (an iterable of bytes) yields them, so a
    piece may take its time (a slow body): with Content-Length `length` when given, else in
    chunked transfer coding. An iterable that waits should end once `Server.stopping` is set;
    a client that goes away ends the sending."""

    def __init__(self, pieces, length=None):
        self.pieces, self.length = pieces, length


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

    @property
    def stopping(self):
        """An Event set when the server stops."""
        return self._stop

    def url(self, host=None, path="/", scheme="https"):
        host = host or os.environ.get("TOLVO_PANEL_HOST", "panel.tolvo.example")
        return f"{scheme}://{host}{path}"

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
        if isinstance(payload, Streamed):
            self._send_head(status, headers, payload.length)
            if self.command != "HEAD":
                self._send_pieces(payload)
            return
        data, kind = _as_bytes(payload)
        if kind and not any(k.lower() == "content-type" for k in headers):
            headers["Content-Type"] = kind
        self._send_head(status, headers, len(data))
        if self.command != "HEAD":
            self.wfile.write(data)

    def _send_head(self, status, headers, length):
        self.send_response(status)
        for name, value in headers.items():
            self.send_header(name, value)
        if not any(k.lower() == "cache-control" for k in headers):
            self.send_header("Cache-Control", "no-store")
        if length is None:
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", str(length))
        self.end_headers()

    def _send_pieces(self, body):
        chunked = body.length is None
        try:
            for piece in body.pieces:
                if not piece:
                    continue
                if chunked:
                    piece = b"%x\r\n%s\r\n" % (len(piece), piece)
                self.wfile.write(piece)
                self.wfile.flush()
            if chunked:
                self.wfile.write(b"0\r\n\r\n")
        except (ConnectionError, TimeoutError, ssl.SSLError):
            self.close_connection = True

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_OPTIONS = do_HEAD = _serve


