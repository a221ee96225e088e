"""A page's call runs at most once, whatever happens to the page's requests: calls left pending
by a navigation or by the window closing itself are never sent a second time by another
route, and a page whose policy blocks the ipc scheme is served once per call over the message
route. Seen in the real program through the self-update download (one byte per call) and the
speech tool's cancel runs (a recording spd-say)."""

import base64
import os
import string
import subprocess
import time
import unittest
from pathlib import Path

import tolvo_harness as th
from commands_env import _HTML, PANEL, PANEL_PATH, CommandCase, windows_of

LETTERS = string.ascii_uppercase[:25]  # "A" … "Y"
FOLDER = Path(os.environ.get("TMPDIR", "/tmp")) / "tolvo-update"


def chunk_calls():
    return [
        {"name": "tolvo_update_chunk", "args": {"data": base64.b64encode(c.encode()).decode()}}
        for c in LETTERS
    ]


def stop_calls():
    return [{"name": "tts_stop", "args": {}} for _ in LETTERS]


def cancel_runs():
    return [call for call in th.stub_calls("spd-say") if call == ["-C"]]


class AtMostOnce(CommandCase):
    def setUp(self):
        subprocess.run(["rm", "-rf", str(FOLDER)], check=True)
        th.stub("spd-say")
        self.cancels_before = len(cancel_runs())

    def begin(self, page, name):
        return Path(page.ok("tolvo_update_begin", {"filename": name}))

    def settled(self, file):
        """The download's bytes once no call has changed it for a second."""
        last, since = None, time.monotonic()
        while time.monotonic() - since < 1.0:
            now = file.read_bytes()
            if now != last:
                last, since = now, time.monotonic()
            time.sleep(0.1)
        return last.decode()

    def outcomes(self, burst):
        """index -> outcome of every call of the burst that reported one."""
        reports = self.env.steps.server.reports
        return {r.data["index"]: r.data for r in list(reports)
                if isinstance(r.data, dict) and r.data.get("burst") == burst}

    def check_at_most_once(self, written, burst):
        self.assertEqual(len(written), len(set(written)), f"a call ran twice: {written!r}")
        self.assertTrue(set(written) <= set(LETTERS), written)
        outcomes = self.outcomes(burst)
        for index, letter in enumerate(LETTERS):
            if letter not in written:
                self.assertIn(index, outcomes, f"{letter} neither ran nor was answered")
                self.assertFalse(outcomes[index]["ok"], outcomes[index])
        cancels = len(cancel_runs()) - self.cancels_before
        self.assertLessEqual(cancels, len(LETTERS), "a tts_stop ran twice")

    def burst_and_leave(self, burst, warm):
        self.cancels_before = len(cancel_runs())
        page = self.start()
        file = self.begin(page, f"{burst}.deb")
        if warm:
            # The document has used the scheme route already: its route is known.
            self.assertEqual(page.invoke("tts_available"), (True, True))
        page.send("burst", burst=burst, calls=chunk_calls() + stop_calls(),
                  url=f"{PANEL}{PANEL_PATH}?after={burst}")
        self.env.load_at(f"after={burst}")
        written = self.settled(file)
        self.check_at_most_once(written, burst)
        return written

    def test_a_navigation_with_calls_pending_runs_none_twice(self):
        for warm in (True, False):
            with self.subTest(warm=warm):
                self.burst_and_leave("warm" if warm else "cold", warm)

    def test_a_window_that_closes_itself_with_calls_pending_runs_none_twice(self):
        main = self.start()
        label = "tolvo-battle-closing"
        self.assertEqual(
            main.invoke("tolvo_open_window", {"url": f"{PANEL}/extra?w=closing", "label": label}),
            (True, None))
        extra = self.env.load_at("w=closing")
        file = self.begin(extra, "closing.deb")
        extra.send("burst", burst="closing", calls=chunk_calls() + stop_calls(), close=True)
        th.wait_until(lambda: len(windows_of(self.pid)) == 1, 20, what="the window to close")
        written = self.settled(file)
        self.assertEqual(len(written), len(set(written)), f"a call ran twice: {written!r}")
        self.assertLessEqual(len(cancel_runs()) - self.cancels_before, len(LETTERS))
        # The program goes on serving its main window.
        self.assertEqual(main.invoke("tolvo_app_ready"), (True, None))

    def test_a_page_whose_policy_blocks_the_scheme_is_served_once_per_call(self):
        page_html = self.env.steps.page("blocked driver", "driver", "policy blocks ipc")
        self.env.server.route(th.settings.panel_host, "/blocked/*", lambda req: (
            200, {**_HTML, "Content-Security-Policy": "connect-src 'self'"}, page_html))
        page = self.start(f"{PANEL}/blocked/page")
        file = self.begin(page, "blocked.deb")
        results = page.do("invokeAll", calls=chunk_calls() + stop_calls())["results"]
        self.assertTrue(all(r["ok"] for r in results), results)
        self.assertEqual([r["value"] for r in results[:25]], list(range(1, 26)))
        self.assertEqual(file.read_text(), LETTERS, "each call ran once, in order")
        th.wait_until(lambda: len(cancel_runs()) - self.cancels_before >= 25, 20,
                      what="25 cancel runs")
        self.assertEqual(len(cancel_runs()) - self.cancels_before, 25)
        violations = page.do("violations")["violations"]
        self.assertTrue(any(v.startswith("ipc") for v in violations), violations)


if __name__ == "__main__":
    unittest.main(verbosity=2)
