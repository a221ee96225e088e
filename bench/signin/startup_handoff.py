"""Start-up with a stored shared record beside start-up without one: the time from process
start to the main window's first finished load (the panel page's load event), against the
loopback server of the test sandbox playing the panel and the platform's auth API.

With a record the program rotates the refresh token and mints a ticket (two round trips,
under device.lock, with a keyring read and write) and opens the hand-off address, which
the server answers with a redirect to the panel, as the platform does. Fresh processes,
the two kinds alternating; medians.

Run inside the sandbox (bench/run does, with the build's settings):
    tests/sandbox env PYTHONPATH=tests/harness TOLVO_BIN=build/tolvo-ormelith \\
        python3 bench/signin/startup_handoff.py [runs]
"""

import statistics
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "integration" / "signin"))

import keyring  # noqa: E402
import tolvo_harness as th  # noqa: E402

PANEL_HOST = th.settings.panel_host
API = th.settings.signin_api_host
PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>panel</title></head><body>
<script>
window.addEventListener("load", function () {
    fetch("/__loaded", { method: "POST", body: location.href });
});
</script></body></html>
"""
HTML = {"Content-Type": "text/html; charset=utf-8"}


class LoadClock:
    """Notes when the panel page's load event reached the server, and when each request of
    the hand-off arrived."""

    def __init__(self):
        self._cond = threading.Condition()
        self._loads = []
        self.arrivals = {}

    def loaded(self, req):
        with self._cond:
            self._loads.append((time.monotonic(), req.body.decode()))
            self._cond.notify_all()
        return 204, {}, b""

    def noted(self, name, handler):
        def note(req):
            self.arrivals.setdefault(name, time.monotonic())
            return handler(req)

        return note

    def reset(self):
        with self._cond:
            self._loads.clear()
            self.arrivals = {}

    def wait(self, timeout=60.0):
        with self._cond:
            if not self._cond.wait_for(lambda: self._loads, timeout):
                raise TimeoutError("the panel did not finish loading")
            return self._loads[0]


def hand_off(req):
    """The platform's hand-off: a redirect to the `next` path on the panel host."""
    return 302, {"Location": f"https://{PANEL_HOST}{req.query['next'][0]}"}, b""


def serve(clock):
    rotated = {"token": "access-token", "refreshToken": "rotated-refresh-token-0123456789"}
    server = th.Server()
    server.route("*", "/__loaded", clock.loaded)
    routes = [
        ("*", "/app/ormelith", "panel", lambda req: (200, dict(HTML), PAGE)),
        (API, "/api/auth/refresh", "refresh", lambda req: (200, {}, rotated)),
        (API, "/api/sso/ticket", "ticket", lambda req: (200, {}, {"ticket": "ticket-0123456789"})),
        (API, "/api/sso/session", "hand-off page", hand_off),
    ]
    for host, path, name, handler in routes:
        server.route(host, path, clock.noted(name, handler))
    return server.start()


def one_start(clock, with_record, expected_line):
    keyring.clear_all()
    if with_record:
        keyring.plant(keyring.record_text("user-1", "stored-refresh-token-0123456789"))
    clock.reset()
    with tempfile.TemporaryDirectory(prefix="bench-signin-") as folder:
        env = {"TOLVO_SHARED_SIGNIN": "1", "TOLVO_SIGNIN_DIR": str(Path(folder) / "signin")}
        started = time.monotonic()
        program = th.Program(th.settings.binary, [], env=env, name="bench-startup")
        try:
            at, href = clock.wait()
        finally:
            program.kill()
    line = f"[tolvo-signin] {expected_line}"
    if line not in program.stderr_text() or "/app/ormelith" not in href:
        raise RuntimeError(f"unexpected start: {href}\n{program.stderr_text()}")
    return at - started, {name: t - started for name, t in clock.arrivals.items()}


def main():
    th.require_program()
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 9
    clock = LoadClock()
    server = serve(clock)
    kinds = [
        ("stored record", True, "start: shared session → ticket hand-off"),
        ("no record", False, "start: own sign-in (no-record)"),
    ]
    try:
        for _, with_record, line in kinds:  # warm-up, not counted
            one_start(clock, with_record, line)
        times = {name: [] for name, _, _ in kinds}
        arrivals = {name: {} for name, _, _ in kinds}
        for _ in range(runs):
            for name, with_record, line in kinds:
                took, seen = one_start(clock, with_record, line)
                times[name].append(took)
                for request, at in seen.items():
                    arrivals[name].setdefault(request, []).append(at)
    finally:
        server.stop()
        keyring.clear_all()
    medians = {name: statistics.median(values) for name, values in times.items()}
    print(f"start to first finished load of the main window, {runs} alternating runs each")
    for name, values in times.items():
        shown = " ".join(f"{v * 1000:.0f}" for v in values)
        print(f"  {name:14} median {medians[name] * 1000:7.1f} ms   runs (ms): {shown}")
        seen = ", ".join(
            f"{request} {statistics.median(at) * 1000:.0f}" for request, at in arrivals[name].items()
        )
        print(f"  {'':14} requests arrive after (median ms): {seen}")
    added = medians["stored record"] - medians["no record"]
    ratio = medians["stored record"] / medians["no record"]
    print(f"  hand-off adds {added * 1000:.1f} ms (ratio {ratio:.2f})")


if __name__ == "__main__":
    main()
