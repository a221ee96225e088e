"""Windows of the shell layer end to end: the initialisation script, events to page
listeners, window operations from a worker thread, and exit codes."""

import re
import tempfile
import unittest

import tolvo_harness as th
from shell_channel import FIXTURES, HOST, PANEL, ShellCase


class Windows(ShellCase):
    def test_init_script_runs_first_and_only_in_the_main_frame(self):
        prog = self.start(f"https://{PANEL}/initscript.html", "--init-script",
                          FIXTURES / "init_script.js")
        top = self.report("init", prog)
        frame = self.report("frame", prog)
        self.assertEqual(top["mark"], "ran after the page API: object")
        self.assertEqual(top["api"], "object")
        self.assertIsNone(frame["mark"])
        # The page API is in every frame.
        self.assertEqual(frame["api"], "object")

    def test_events_reach_page_listeners(self):
        prog = self.start(f"https://{PANEL}/events.html")
        got = self.report("events", prog)
        self.assertEqual(got["emitted"], {"ok": None})
        self.assertEqual(got["pageEmit"], {"ok": None})
        self.assertTrue(got["gotNative"] and got["gotPage"] and got["gotSecond"], got)
        self.assertEqual(got["first"], [
            {"event": "tolvo://test-event", "payload": {"n": 1}},
            {"event": "tolvo://test-event", "payload": {"n": 2}},
        ])
        self.assertEqual(got["second"], [{"event": "tolvo://test-event", "payload": {"n": 3}}])

    def test_an_iframe_listener_does_not_stand_for_a_top_document_handler(self):
        prog = self.start(f"https://{PANEL}/events_frame.html")
        got = self.report("events_frame", prog)
        self.assertEqual(got["frameEmit"], {"ok": None})
        self.assertEqual(got["topEmit"], {"ok": None})
        self.assertTrue(got["gotTop"], got)
        self.assertEqual(got["heard"], [{"event": "tolvo://top-event", "payload": 2}])

    def test_window_operations_from_a_worker_thread(self):
        prog = self.start(f"https://{PANEL}/winops.html")
        got = self.report("winops", prog)
        self.assertEqual(got["result"], {"ok": None})
        self.assertTrue(got["resized"], got)
        self.assertEqual(got["after"], [640, 480])
        # Centred on the screen (the frame's decorations may shift it a little).
        wid = th.wait_window("^shell test host$")
        window = th.window_geometry(wid)
        root = th.run(["xwininfo", "-root"]).stdout
        screen_w = int(re.search(r"Width:\s+(\d+)", root).group(1))
        self.assertEqual(window.width, 640)
        self.assertLessEqual(abs(window.x + window.width / 2 - screen_w / 2), 40, window)

    def test_web_view_operations_from_a_worker_thread(self):
        prog = self.start(f"https://{PANEL}/webview.html?q=1")
        got = self.report("webview", prog)
        self.assertEqual(got["address"], {"ok": got["href"]})
        self.assertEqual(got["cookieBefore"], "shelltest=1")
        self.assertEqual(got["cleared"], {"ok": None})
        self.assertEqual(got["cookieAfter"], "")

    def test_exit_code_from_a_worker_thread(self):
        prog = self.start(f"https://{PANEL}/exit.html")
        self.report("exit", prog)
        self.assertEqual(prog.wait(30), 3, prog.stderr_text())


    def test_answer_after_the_window_closed_is_dropped(self):
        # Closing the last window ends the loop with status 0; the late answer harms nothing.
        prog = self.start(f"https://{PANEL}/exit.html?late=1")
        self.report("exit", prog)
        self.assertEqual(prog.wait(30), 0, prog.stderr_text())

    def test_web_process_end_is_logged(self):
        prog = self.start(f"https://{PANEL}/exit.html?stay=1")
        self.report("exit", prog)
        th.run(["pkill", "-KILL", "-P", str(prog.pid), "-f", "WebKitWebProcess"])
        th.wait_until(lambda: "the web process of window main crashed" in prog.stderr_text(),
                      20, what="the log line of the ended web process")
        self.assertTrue(prog.running())


class StartFailures(ShellCase):
    def test_no_display_stops_with_one_message(self):
        data = tempfile.mkdtemp(prefix="shell-host-")
        prog = th.Program(HOST, [f"https://{PANEL}/roundtrip.html"],
                          env={"DISPLAY": "", "WAYLAND_DISPLAY": "", "XDG_DATA_HOME": data,
                               "GSETTINGS_BACKEND": "memory"}, name="shell_test_host")
        self.addCleanup(prog.kill)
        self.assertEqual(prog.wait(30), 1)
        self.assertEqual(prog.stderr_text().strip().splitlines(),
                         ["failed to initialise GTK: no display could be opened"])

    def test_failing_set_up_step_stops_with_its_error(self):
        prog = self.start(f"https://{PANEL}/roundtrip.html", "--label", "")
        self.assertEqual(prog.wait(30), 1)
        self.assertIn("error while running the set-up step: a window needs a label",
                      prog.stderr_text())
        self.assertNotIn("roundtrip", [r.data.get("page") for r in self.server.reports
                                       if id(r) not in self.seen and isinstance(r.data, dict)])


if __name__ == "__main__":
    unittest.main(verbosity=2)
