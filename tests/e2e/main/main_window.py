"""The program opens the panel in its maximised main window with the page globals set before
the page's own scripts, chooses its panel address from the first argument, reads command
arguments before a command runs, answers names it does not have as not found, and allows
location only on the panel host."""

import json
import os
import tempfile
import unittest
import urllib.parse
from pathlib import Path

import tolvo_harness as th

FIXTURES = Path(__file__).parent / "fixtures"
PANEL_HOST = th.settings.panel_host
PANEL_PATH = "/app/ormelith"
BUILTIN = f"https://{PANEL_HOST}{PANEL_PATH}?standalone=1&sv=1.0.0.13"
TITLE_FA = os.environ.get("TOLVO_PANEL_TITLE_FA", "")
TITLE_EN = os.environ.get("TOLVO_PANEL_TITLE_EN", "Ormelith")

# A desktop with a Persian locale: LANG decides, LC_ALL and LC_MESSAGES are blank.
PERSIAN = {"LC_ALL": "", "LC_MESSAGES": "", "LANG": "fa_IR.UTF-8", "LANGUAGE": "",
           "TOLVO_SHARED_SIGNIN": "0", "GSETTINGS_BACKEND": "memory"}
ENGLISH = dict(PERSIAN, LANG="en_US.UTF-8")


def panel_page(req):
    page = (FIXTURES / "panel.html").read_bytes()
    return 200, {"Content-Type": "text/html; charset=utf-8"}, page


def child_environments(pid):
    """The environments of the running child processes of `pid`."""
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            status = (entry / "status").read_text()
            parent = int(next(line.split()[1] for line in status.splitlines()
                              if line.startswith("PPid:")))
            if parent != pid:
                continue
            pairs = (entry / "environ").read_bytes().split(b"\0")
        except (OSError, StopIteration):
            continue
        found.append(dict(p.decode(errors="replace").split("=", 1) for p in pairs if b"=" in p))
    return found


class MainWindow(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        th.require_sandbox()
        cls.server = th.Server().start()
        cls.server.route("*", PANEL_PATH, panel_page)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def start(self, args=(), env=ENGLISH):
        program = th.Program(th.settings.binary, args, env=env)
        self.addCleanup(self.stop, program)
        return program

    def stop(self, program):
        status = program.returncode
        program.kill()
        if status not in (None, 0, -9):
            print(f"program ended with {status}; stderr:\n{program.stderr_text()}")

    def report(self, page, timeout=40):
        """The first report of `page` that arrived after the last one this test took."""
        def fresh():
            for index in range(self.taken, len(self.server.reports)):
                report = self.server.reports[index]
                if isinstance(report.data, dict) and report.data.get("page") == page:
                    self.taken = index + 1
                    return report
            return None
        return th.wait_until(fresh, timeout, what=f"a report of the {page} page")

    def setUp(self):
        self.taken = len(self.server.reports)

    def main_window(self, program, timeout=30):
        """The id of the program's visible top-level window. Its title is read with
        getwindowname (_NET_WM_NAME): with a locale that the system does not have, GTK sets
        no WM_NAME for a Persian title, so a search by name would not find it."""
        found = th.wait_until(
            lambda: th.xdotool("search", "--onlyvisible", "--pid", str(program.pid)).split(),
            timeout, what="the main window")
        return int(found[0])

    def test_builtin_address_in_a_maximised_window_with_globals_set_first(self):
        # WebKit's defaults: an empty value stays, an absent one becomes "1".
        os.environ.pop("WEBKIT_DISABLE_COMPOSITING_MODE", None)
        program = self.start(env=dict(PERSIAN, WEBKIT_DISABLE_DMABUF_RENDERER=""))
        seen = self.report("panel").data
        self.assertEqual(seen["panel_url"], BUILTIN)
        self.assertEqual(seen["boot_lang"], "fa")
        self.assertEqual(seen["href"], BUILTIN)
        self.assertEqual(seen["shell_api"], "object")

        wid = self.main_window(program)
        self.assertEqual(th.window_title(wid), TITLE_FA)
        th.wait_until(lambda: th.is_maximized(wid), 15, what="a maximised main window")
        geometry = th.window_geometry(wid)
        self.assertGreater(geometry.width, 1280)
        self.assertGreater(geometry.height, 800)
        # The bundle icon follows the first map.
        th.wait_until(lambda: th.window_property(wid, "_NET_WM_ICON"), 10,
                      what="the window's icon")

        # The web processes that WebKit started inherited the program's environment.
        children = child_environments(program.pid)
        self.assertTrue(children)
        for environment in children:
            self.assertEqual(environment.get("WEBKIT_DISABLE_DMABUF_RENDERER"), "")
            self.assertEqual(environment.get("WEBKIT_DISABLE_COMPOSITING_MODE"), "1")

    def test_same_host_argument_is_used_as_given(self):
        given = f"HTTPS://{PANEL_HOST.upper()}:443{PANEL_PATH}?standalone=1&sv=1.0.0.13&x=%41"
        program = self.start([given])
        seen = self.report("panel").data
        self.assertEqual(seen["panel_url"], given)
        self.assertEqual(seen["boot_lang"], "en")
        # The window opens the parser's form of it.
        self.assertEqual(seen["href"],
                         f"https://{PANEL_HOST}{PANEL_PATH}?standalone=1&sv=1.0.0.13&x=%41")
        self.assertEqual(th.window_title(self.main_window(program)), TITLE_EN)

    def test_other_arguments_leave_the_builtin_address(self):
        cases = {
            "plain http": [f"http://{PANEL_HOST}{PANEL_PATH}?x=1"],
            "other host": [f"https://other.example{PANEL_PATH}?x=1"],
            "address second": ["--verbose", f"https://{PANEL_HOST}{PANEL_PATH}?x=2"],
        }
        for what, args in cases.items():
            with self.subTest(what):
                program = self.start(args)
                seen = self.report("panel").data
                self.assertEqual(seen["panel_url"], BUILTIN)
                self.assertEqual(seen["href"], BUILTIN)
                self.stop(program)

    def test_location_only_on_the_panel_host_and_no_notifications(self):
        query = "standalone=1&sv=1.0.0.13&case=permissions"
        program = self.start([f"https://{PANEL_HOST}{PANEL_PATH}?{query}"])
        seen = self.report("permissions", timeout=60).data
        self.assertEqual(seen["host"], PANEL_HOST)
        self.assertEqual(seen["geolocation"], "allowed")
        self.assertEqual(seen["notification"], "denied")
        self.stop(program)

        # The same request from a page on another host, after the panel navigated there.
        elsewhere = f"https://other.example{PANEL_PATH}?case=permissions"
        query = urllib.parse.urlencode({"standalone": "1", "sv": "1.0.0.13", "case": "go",
                                        "to": elsewhere})
        self.start([f"https://{PANEL_HOST}{PANEL_PATH}?{query}"])
        seen = self.report("permissions", timeout=60).data
        self.assertEqual(seen["host"], "other.example")
        self.assertEqual(seen["geolocation"], "denied")
        self.assertEqual(seen["notification"], "denied")

    def call_commands(self, calls, env=ENGLISH):
        """Starts the program on the panel page, which invokes `calls` ([name, args] each) in
        order; answers their outcomes."""
        query = urllib.parse.urlencode({"standalone": "1", "sv": "1.0.0.13", "case": "commands",
                                        "calls": json.dumps(calls)})
        self.start([f"https://{PANEL_HOST}{PANEL_PATH}?{query}"], env=env)
        return self.report("commands").data["outcomes"]

    def test_names_that_no_command_bears(self):
        outcomes = self.call_commands([
            ["pemi_devtools", {}],
            ["pemi_set_options", {"slot": 1}],
            ["TTS_STOP", {}],
            ["tts_stop ", {}],
        ])
        self.assertEqual(outcomes, [
            {"error": "Command pemi_devtools not found"},
            {"error": "Command pemi_set_options not found"},
            # Names that differ from a command's only in case or by a blank are no command;
            # the permission table has no entry for them either, so it refuses them first.
            {"error": "Command TTS_STOP not allowed by ACL"},
            {"error": "Command tts_stop  not allowed by ACL"},
        ])

    def test_arguments_are_read_before_the_command_runs(self):
        th.stub("spd-say")
        downloads = Path(tempfile.mkdtemp(prefix="tolvo-e2e-"))
        outcomes = self.call_commands([
            ["tts_speak", {}],
            ["tts_speak", {"text": "salam", "rate": "fast"}],
            ["tts_speak", {"text": 5}],
            ["tolvo_update_begin", {"filename": "tool.deb", "total": -1}],
            ["tolvo_update_begin", {"filename": "tool.deb", "total": 1.5}],
            ["tolvo_update_chunk", {"bytes": [1, 2, 3]}],
            ["tolvo_update_chunk", {"data": "QUJD", "slot": {"path": "/etc/passwd"}}],
            ["tts_speak", {"text": "salam", "rate": None, "slot": 1}],
        ], env=dict(ENGLISH, TMPDIR=str(downloads)))
        self.assertEqual(outcomes[0], {"error": "invalid args `text` for command `tts_speak`: "
                                                "command tts_speak missing required key text"})
        self.assertTrue(outcomes[1]["error"].startswith(
            "invalid args `rate` for command `tts_speak`: invalid type: string \"fast\""),
            outcomes[1])
        self.assertTrue(outcomes[2]["error"].startswith(
            "invalid args `text` for command `tts_speak`: invalid type: integer `5`"), outcomes[2])
        self.assertEqual(outcomes[3], {"error": "invalid args `total` for command "
                                                "`tolvo_update_begin`: invalid value: integer "
                                                "`-1`, expected u64"})
        self.assertEqual(outcomes[4], {"error": "invalid args `total` for command "
                                                "`tolvo_update_begin`: invalid type: floating "
                                                "point `1.5`, expected u64"})
        self.assertEqual(outcomes[5], {"error": "invalid args `data` for command "
                                                "`tolvo_update_chunk`: command tolvo_update_chunk "
                                                "expected a value for key data but the IPC call "
                                                "used a bytes payload"})
        # The page's "slot" member is not the download slot: there is no download yet.
        self.assertEqual(outcomes[6], {"error": "no download in progress"})
        self.assertEqual(outcomes[7], {"ok": None})
        # Nothing ran for the refused calls: no download folder, and only the last call spoke
        # (after stopping what was being said), at rate 1.0.
        self.assertFalse((downloads / "tolvo-update").exists())
        # The speaking process is not waited for: give it time to record its call (the
        # program, and with it its process group, is stopped only when the test ends).
        th.wait_until(lambda: len(th.stub_calls("spd-say")) >= 2, 10, what="the speech call")
        self.assertEqual(th.stub_calls("spd-say"), [["-C"], ["-r", "0", "--", "salam"]])


if __name__ == "__main__":
    unittest.main(verbosity=2)
