"""Test harness for integration and end-to-end tests run inside tests/sandbox.

Pieces (the server in tolvo_server.py, the step driver in tolvo_steps.py, the X helpers in
tolvo_x.py, all reached from here):
  Server   HTTPS on 127.0.0.1:443 and HTTP on 127.0.0.1:80: fixture files per host,
           programmable routes, a report endpoint pages post results to, a request log.
  Program  a started binary with captured output, always killed at the end of the test.
  stub     recording stand-ins for external programs, early on the PATH of every Program.
  X        screenshots and window look-ups under the sandbox's Xvfb.
  StepDriver  steps that a test runs inside the document loads of fixture pages.

Every wait is bounded by a time-out. The settings of the build come from the environment
that the CMake registration passes: see `settings`.
"""

import atexit
import json
import os
import shutil
import signal
import subprocess
import sys
import time
import urllib.parse
from pathlib import Path

from tolvo_server import Report, Request, Server, Streamed, delayed, never  # noqa: F401
from tolvo_steps import StepDriver, StepPage  # noqa: F401
from tolvo_x import (  # noqa: F401
    Geometry,
    active_window,
    find_windows,
    is_fullscreen,
    is_maximized,
    screen_pixel,
    screenshot,
    wait_window,
    window_geometry,
    window_property,
    window_state,
    window_title,
    xdotool,
)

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


def require_program():
    """Skips the test outside the sandbox or when the program (TOLVO_BIN) is not built."""
    require_sandbox()
    if not settings.binary or not os.access(settings.binary, os.X_OK):
        skip(f"the program {settings.binary or '(TOLVO_BIN unset)'} is not built")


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
# Stubs: recording stand-ins for external programs

_STUB_SCRIPT = """#!{python}
import json, os, sys, time
line = json.dumps(sys.argv[1:]) + "\\n"
fd = os.open({log!r}, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o644)
os.write(fd, line.encode())
os.close(fd)
hold, deadline = {hold!r}, time.monotonic() + 60
while hold and not os.path.exists(hold) and time.monotonic() < deadline:
    time.sleep(0.05)
sys.stdout.write({stdout!r})
sys.stdout.flush()
if {signal!r}:
    os.kill(os.getpid(), {signal!r})
sys.exit({code!r})
"""


def stub_dir():
    return settings.sandbox_dir / "stubs"


# The programs a started binary may find on its PATH besides the stubs: what the program runs
# by name and the machine must have (the speech probe runs `which`). Nothing else of the
# machine's PATH reaches it, so a tool that happens to be installed here (spd-say, pkexec,
# xdg-open) never stands in for a stub a test has not put there.
PROGRAM_TOOLS = ("which",)


def tool_dir():
    """The folder of links to PROGRAM_TOOLS, second on the PATH of every Program."""
    folder = settings.sandbox_dir / "program-tools"
    if not folder.is_dir():
        folder.mkdir(parents=True, exist_ok=True)
        for name in PROGRAM_TOOLS:
            found = shutil.which(name)
            if found:
                (folder / name).symlink_to(found)
    return folder


def program_path():
    """The PATH every Program gets: the stubs, then the tool links."""
    return f"{stub_dir()}:{tool_dir()}"


def _stub_log(name):
    return settings.sandbox_dir / "stub-calls" / f"{name}.jsonl"


def stub(name, exit_code=0, stdout="", signal=None, hold=None):
    """Puts a recording program `name` on the PATH of every Program: it appends its
    arguments (argv without the program name) as one JSON array line, waits (up to 60 s)
    until the file `hold` exists when one is given, prints stdout and exits with exit_code,
    or ends itself with the signal `signal` when one is given. Calling it again replaces the
    stub and keeps its log."""
    stub_dir().mkdir(parents=True, exist_ok=True)
    _stub_log(name).parent.mkdir(parents=True, exist_ok=True)
    path = stub_dir() / name
    path.write_text(
        _STUB_SCRIPT.format(
            python=sys.executable,
            log=str(_stub_log(name)),
            stdout=stdout,
            code=exit_code,
            signal=int(signal) if signal else None,
            hold=str(hold) if hold else None,
        )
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
    """A started binary. Output goes to files under $SANDBOX_DIR/logs; its PATH is
    program_path() (the stubs and the tool links) unless `env` gives one. `env` adds to the
    test's environment; a value None there removes that variable. Every Program still running
    at exit is killed."""

    _count = 0

    def __init__(self, binary, args=(), env=None, name=None, cwd=None):
        Program._count += 1
        name = name or Path(binary).name
        logs = settings.sandbox_dir / "logs"
        logs.mkdir(parents=True, exist_ok=True)
        self.stdout_path = logs / f"{name}.{Program._count}.out"
        self.stderr_path = logs / f"{name}.{Program._count}.err"
        full_env = dict(os.environ)
        full_env["PATH"] = program_path()
        full_env.update(env or {})
        full_env = {key: value for key, value in full_env.items() if value is not None}
        # A bare name is found on the test's own PATH; the program then gets program_path().
        binary = str(binary)
        if "/" not in binary:
            binary = shutil.which(binary) or binary
        self.argv = [binary, *map(str, args)]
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
