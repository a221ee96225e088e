"""The sign-out watcher in the real program: a sign-out everywhere, by another process or by
this one, clears the main window's browsing data and loads the panel address again, found by
the watcher thread or at once when the main window gains focus. Where a test must see the
watcher's checks happen, the marker is a named pipe that the test feeds one read at a time."""

import os
import time
import unittest

from signin_env import (
    BUILTIN_PANEL,
    MAIN_TITLE,
    PANEL,
    RESET_LINE,
    SigninCase,
    answer,
    has_cookie,
    open_extra_window,
    own_window_cookie,
    plant_record,
    stored,
    th,
    windows_of,
)

ADDRESS = f"{PANEL}/app/ormelith?from=argument"


class Watcher(SigninCase):
    def start_with_cookie(self):
        """The program on ADDRESS, its main window holding a panel-host cookie; loads and
        requests from before this answer are not looked at any more."""
        page = own_window_cookie(self, self.start(ADDRESS))
        self.env.steps.mark()
        return page

    def wait_reset(self, address=ADDRESS):
        """The main window's next load: `address`, asked for without the cookie."""
        page = self.env.wait_load(timeout=20)
        self.assertEqual(page.href, address)
        self.assertFalse(has_cookie(self.panel_request()), "the cookie is gone")
        return page

    def main_window(self):
        return th.wait_until(lambda: windows_of(self.program.pid), what="the main window")

    def resets(self):
        return self.lines().count(RESET_LINE)

    def quiet_checks(self):
        """Lets the watcher check the marker as it is now; answers once a check has ended."""
        value = self.dir.marker.read_text() if self.dir.marker.exists() else ""
        with self.dir.marker_pipe():
            # The second read starts only after the first check ended.
            self.feed(value)
            self.feed(value)

    def feed(self, text):
        self.dir.feed(text, self.program.pid)

    def sign_out_elsewhere(self):
        """--tolvo-signout by a second process of the program."""
        other = th.Program(th.settings.binary, ["--tolvo-signout"], env=self.program_env())
        self.addCleanup(other.kill)
        self.assertEqual(other.wait(), 0, other.stderr_text())
        return other.stdout_text()

    def test_a_sign_out_by_another_process_resets_the_main_window(self):
        self.route("logout", answer(200, {}))
        self.start_with_cookie()
        plant_record()
        self.assertEqual(self.sign_out_elsewhere(), "shared sign-in: signed out (record removed)\n")
        # Nothing changes the focus here: the watcher thread finds the sign-out.
        self.wait_reset()
        self.quiet_checks()
        self.assertEqual(self.resets(), 1)
        self.assertEqual(len(self.panel_requests()), 1, "one load of the panel")
        self.assertEqual(stored(), [])

    def test_focus_gain_checks_at_once(self):
        page = self.start(ADDRESS)
        (main,) = self.main_window()
        page = own_window_cookie(self, page)
        open_extra_window(self, page)
        extra = th.wait_until(
            lambda: [w for w in windows_of(self.program.pid) if w != main], what="the extra window"
        )[0]
        th.xdotool("windowactivate", "--sync", str(extra))
        th.wait_until(lambda: th.active_window() == extra, what="the extra window in front")
        self.env.steps.mark()
        self.stall_watcher()
        self.dir.write_marker(f"{int(time.time() * 1000)}\n")
        th.xdotool("windowactivate", "--sync", str(main))
        self.wait_reset()
        self.assertEqual(self.resets(), 1)
        self.assertEqual(th.window_title(main), MAIN_TITLE)

    def stall_watcher(self):
        """Leaves the watcher thread waiting for good in its next read, on a named pipe that
        nobody will write to; the marker's path is free again afterwards."""
        self.dir.path.mkdir(parents=True, exist_ok=True)
        pipe = self.dir.path / "stall.pipe"
        os.mkfifo(pipe)
        os.replace(pipe, self.dir.marker)
        time.sleep(2.5)  # longer than the watcher's pause between checks
        self.dir.marker.unlink()

    def test_markers_that_are_not_newer_do_nothing(self):
        before = int(time.time() * 1000) - 60_000
        cases = [
            # what, marker written before start, values read after start
            ("written before start", before, [str(before)]),
            ("negative", None, ["-5", "-1"]),
            ("not a number", None, ["soon", "1e3", ""]),
        ]
        for what, at_start, values in cases:
            with self.subTest(what):
                if at_start is not None:
                    self.dir.write_marker(f"{at_start}\n")
                self.start(ADDRESS)
                self.env.steps.mark()
                newer = str((at_start or 0) + 1)
                with self.dir.marker_pipe():
                    for value in [*values, values[-1]]:
                        self.feed(value)
                    self.assertEqual(self.resets(), 0)
                    # One millisecond more resets once; the next check does nothing.
                    self.feed(newer)
                    self.wait_reset()
                    self.feed(newer)
                    self.feed(newer)
                self.assertEqual(self.resets(), 1)
                self.assertEqual(len(self.panel_requests()), 1)
                self.program.kill()
                self.dir.marker.unlink(missing_ok=True)

    def test_own_sign_outs(self):
        cases = [
            # command, the load that follows, resets by the watcher, the command's line
            ("tolvo_signin_forget", ADDRESS, 1, "forget: record removed"),
            ("tolvo_signin_forget_here", BUILTIN_PANEL, 0, "forget: this app clears its cookies now"),
        ]
        self.route("logout", answer(200, {}))
        for name, address, resets, line in cases:
            with self.subTest(name):
                page = self.start_with_cookie()
                plant_record()
                # The window navigates away, so its document may go before the answer arrives.
                page.send("invoke", name=name, args={})
                self.wait_reset(address)
                self.quiet_checks()
                self.assertEqual(self.resets(), resets)
                self.assertEqual(len(self.panel_requests()), 1, "one load of the panel")
                self.assertIn(line, self.lines())
                self.assertEqual(stored(), [])
                self.program.kill()

    def test_switch_off_watches_nothing(self):
        page = self.start(ADDRESS, switch="0")
        (main,) = self.main_window()
        open_extra_window(self, page)
        with self.dir.marker_pipe():
            for window in [w for w in windows_of(self.program.pid) if w != main] + [main]:
                th.xdotool("windowactivate", "--sync", str(window))
                th.wait_until(lambda: th.active_window() == window, what="the window in front")
            # Longer than the watcher's pause between checks.
            self.assertIsNone(self.dir.open_pipe_writer(timeout=4.0), "nobody read the marker")
        self.assertEqual(self.lines(), ["start: off"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
