"""Windows of the shell layer end to end: the initialisation script, events to page
listeners, window operations from a worker thread, and exit codes."""

import re
import unittest

import tolvo_harness as th
from shell_channel import FIXTURES, PANEL, ShellCase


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


if __name__ == "__main__":
    unittest.main(verbosity=2)
