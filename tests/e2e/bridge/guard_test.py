"""The launcher guard in the real program: scopeTarget in the web view, the bounce back from
the launcher entry page (by session storage, and by the "tlb" count where storage is
unusable), and a sub-frame that never navigates."""

import json
import unittest
import urllib.parse
from pathlib import Path

import tolvo_harness as th
from bridge_env import PANEL, PANEL_PATH, BridgeCase, bounce_record

CASES_FILE = Path(th.settings.source_dir) / "tests" / "unit" / "page" / "scope_target_cases.json"


def scope_cases():
    """The shared scopeTarget table with its placeholders filled in for this build."""
    host = th.settings.panel_host

    def fill(text):
        if text is None:
            return None
        return (
            text.replace("{panel}", PANEL)
            .replace("{panel_host}", host)
            .replace("{PANEL_HOST}", host.upper())
            .replace("{domain}", th.settings.domain)
        )

    def serialised(address):
        # The cases' start addresses differ from their serialisation only in letter case.
        parts = urllib.parse.urlsplit(address)
        return parts._replace(scheme=parts.scheme.lower(), netloc=parts.netloc.lower()).geturl()

    table = json.loads(CASES_FILE.read_text())
    for group in table["groups"]:
        for start, here, referrer, expected in group["cases"]:
            start, here, referrer = fill(start), fill(here), fill(referrer)
            expected = serialised(start) if expected == "{start}" else fill(expected)
            yield group["what"], [start, here, referrer], expected


class LauncherGuard(BridgeCase):
    def panel_queries(self):
        return [r.query for r in self.env.requests(PANEL_PATH)]

    def test_scope_target_table_in_the_web_view(self):
        self.start()
        panel = self.env.wait_load("panel")
        cases = list(scope_cases())
        answers = panel.do("scope", cases=[args for _, args, _ in cases])["answers"]
        for (what, args, expected), answer in zip(cases, answers):
            with self.subTest(what=what, args=args):
                self.assertEqual(answer, expected)

    def test_four_launcher_loads_bounce_three_times_then_stay(self):
        self.start("case=bounce")
        # The panel page goes to the launcher on every load; the guard sends it back.
        fourth = self.env.wait_load("launcher-4")
        state = fourth.do("state")
        self.assertEqual(state["href"], PANEL + "/")
        record = bounce_record(state)
        self.assertEqual(list(record), ["n", "t"])
        self.assertEqual(record["n"], 3)
        self.assertEqual(len(self.env.requests(PANEL_PATH)), 4, "the start and three bounces")
        self.assertEqual(len(self.env.requests("/")), 4)
        # Still on the launcher after another round trip with it.
        self.assertEqual(fourth.do("state")["href"], PANEL + "/")
        self.assertEqual(len(self.env.requests(PANEL_PATH)), 4)

    def test_without_storage_the_count_travels_in_tlb(self):
        self.start("case=tlb")
        third = self.env.wait_load("launcher-3")
        state = third.do("state")
        self.assertEqual(state["bounce"], "unusable", "the sandboxed page has no storage")
        self.assertEqual(state["href"], PANEL + "/?storage=off&tlb=2")
        self.assertEqual(
            [q.get("tlb") for q in self.panel_queries()], [None, ["1"], ["2"]]
        )
        self.assertEqual(
            [q.get("case") for q in self.panel_queries()], [["tlb"]] * 3
        )
        self.assertEqual(third.do("state")["href"], PANEL + "/?storage=off&tlb=2")
        self.assertEqual(len(self.env.requests(PANEL_PATH)), 3)

    def test_a_sub_frame_never_navigates_but_has_scope_target(self):
        self.start()
        panel = self.env.wait_load("panel")
        panel.do("frame", src="/?frame=1")
        frame = self.env.wait_load("subframe-")
        state = frame.do("state")
        self.assertEqual(
            {k: state[k] for k in ("top", "scopeTarget", "guardInstalled", "href", "bounce")},
            {
                "top": False,
                "scopeTarget": "function",
                "guardInstalled": True,
                "href": PANEL + "/?frame=1",
                "bounce": None,
            },
        )
        self.assertEqual(
            frame.do("scope", cases=[[PANEL + PANEL_PATH, PANEL + "/", ""]])["answers"],
            [PANEL + PANEL_PATH],
        )
        self.assertEqual(len(self.env.requests(PANEL_PATH)), 1)
        self.assertEqual(panel.do("state")["href"], PANEL + PANEL_PATH)


if __name__ == "__main__":
    unittest.main(verbosity=2)
