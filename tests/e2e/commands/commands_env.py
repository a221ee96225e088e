"""What the command tests share: a loopback server whose every page (on every host) is the
driver page, the program started on a panel address, the harness's step driver through which
a test runs commands inside one document load of a window (see fixtures/command_steps.js),
the test case base that runs the server for a test file, and the download folders that are
not this user's own."""

import os
import unittest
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


def children(pid):
    """(pid, state letter) of every process whose parent is process `pid`."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            found.append((int(entry), fields[0]))
    return found


def unsafe_folder_plants(case, folder, elsewhere):
    """The ways a download folder in the shared temporary directory can be another user's:
    functions that each put such a folder at `folder` (a link to the directory `elsewhere`,
    a folder open to all, a folder of another owner). The last skips `case` where a folder
    cannot be given away."""

    def planted_link():
        folder.symlink_to(elsewhere)

    def open_to_all():
        folder.mkdir()
        folder.chmod(0o777)

    def foreign_owner():
        folder.mkdir(mode=0o755)
        try:
            os.chown(folder, 65534, 65534)
        except OSError as error:
            case.skipTest(f"cannot give a folder away here: {error}")

    return [planted_link, open_to_all, foreign_owner]


class Page(th.StepPage):
    """One document load of the driver page, with the command calls of its steps."""

    def invoke(self, name, args=None, timeout=30.0):
        """(True, value) or (False, error text) of one command call."""
        result = self.do("invoke", timeout, name=name, args={} if args is None else args)
        return (True, result["value"]) if result["ok"] else (False, result["rejection"])

    def invoke_later(self, name, args=None):
        """Starts a command call without waiting for its answer; answers its number for
        `settle`."""
        return self.do("invokeLater", name=name, args={} if args is None else args)["call"]

    def settle(self, call, timeout=30.0):
        """(True, value) or (False, error text) of a call started by `invoke_later`."""
        result = self.do("settle", timeout, call=call)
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
        self.steps = th.StepDriver(self.server, FIXTURES / "command_steps.js")
        page = self.steps.page("command driver", "driver", "command driver page")
        self.server.route("*", "/*", lambda req: (200, dict(_HTML), page))

    def start_server(self):
        self.server.start()
        return self

    def stop(self):
        self.server.stop()

    def start(self, address=None, env=None, name=None):
        """Runs the program (on `address`, when given, as its first argument). Loads reported
        before this call are not looked at any more."""
        self.steps.mark()
        args = [address] if address else []
        full_env = {"TOLVO_SHARED_SIGNIN": "0", **(env or {})}
        for key in ("LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE"):
            full_env.setdefault(key, "")
        return th.Program(th.settings.binary, args, env=full_env, name=name)

    def wait_load(self, pred=None, timeout=40.0):
        """The first document load since the last start for which pred(its first report)."""
        return self.steps.wait_load(pred, timeout, kind=Page)

    def load_at(self, fragment, timeout=40.0):
        """The first load since the last start whose address contains `fragment`."""
        return self.wait_load(lambda d: fragment in d["href"], timeout)

    def requests(self, pred):
        """The requests since the last start for which pred(request) holds."""
        return self.steps.requests(pred)


class CommandCase(unittest.TestCase):
    """Runs one Env for the test case class; `start` runs the program for one test and
    answers the first document load of its main window."""

    @classmethod
    def setUpClass(cls):
        th.require_program()
        cls.env = Env().start_server()

    @classmethod
    def tearDownClass(cls):
        cls.env.stop()

    def start(self, address=None, env=None):
        self.program = self.env.start(address, env)
        self.addCleanup(self.program.kill)
        self.pid = self.program.pid
        return self.env.wait_load()
