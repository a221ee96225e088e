"""The speech bridge in the real program: a message posted in the panel page travels through
the bridge, the command channel and the speech commands to a recording spd-say."""

import unittest

import tolvo_harness as th
from bridge_env import PANEL, BridgeCase

DOMAIN = th.settings.domain
SPEAK = "tolvo.tts.speak"


def spd_calls():
    return th.stub_calls("spd-say")


class SpeechCase(BridgeCase):
    def setUp(self):
        th.stub("spd-say")
        self.mark = len(spd_calls())

    def start_panel(self):
        self.start()
        return self.env.wait_load("panel")

    def calls_since_mark(self):
        return spd_calls()[self.mark :]

    def expect_utterance(self, args, what):
        """The calls since the last check are exactly one cancel and then `args`."""
        want = [["-C"], args]
        th.wait_until(lambda: len(self.calls_since_mark()) >= 2, 20, what=f"spd-say for {what}")
        self.assertEqual(self.calls_since_mark(), want, what)
        self.mark += 2

    def expect_ignored(self, page, what):
        """Nothing reached spd-say: a trusted utterance sent afterwards is the only one."""
        sentinel = f"after {what}"
        page.do("post", data={"type": SPEAK, "text": sentinel})
        self.expect_utterance(["-r", "0", "-l", "fa", "--", sentinel], what)


class SpeechAvailable(SpeechCase):
    def test_messages_reach_spd_say(self):
        panel = self.start_panel()
        self.assertTrue(panel.first["desktop"], "__TOLVO_DESKTOP__ is set")

        # Stop before any probe does nothing; after a probe it reaches spd-say -C.
        panel.do("post", data={"type": "tolvo.tts.stop"})
        panel.do("barrier")
        self.assertEqual(self.calls_since_mark(), [], "stop before the probe")
        self.assertEqual(panel.do("ping", expect=True)["pongs"], 1, "one pong per ping")
        panel.do("post", data={"type": "tolvo.tts.stop"})
        th.wait_until(lambda: self.calls_since_mark() == [["-C"]], 20, what="spd-say -C")
        self.mark += 1

        long_text = "   " + "a" * 394 + "   " + "b" * 100
        self.assertEqual(len(long_text), 500)
        # [message fields, spd-say arguments, or None when the message must be ignored]
        cases = [
            ({"text": long_text}, ["-r", "0", "-l", "fa", "--", "a" * 394]),
            ({"text": " \n\t  "}, None),
            ({"text": 42}, None),
            ({}, None),
            ({"text": "rate zero", "rate": 0}, ["-r", "0", "-l", "fa", "--", "rate zero"]),
            ({"text": "rate high", "rate": 2.5}, ["-r", "0", "-l", "fa", "--", "rate high"]),
            ({"text": "rate text", "rate": "x"}, ["-r", "0", "-l", "fa", "--", "rate text"]),
            ({"text": "rate two", "rate": 2}, ["-r", "100", "-l", "fa", "--", "rate two"]),
            ({"text": "english", "lang": "en-US"}, ["-r", "0", "-l", "en", "--", "english"]),
        ]
        for fields, args in cases:
            with self.subTest(fields=fields):
                panel.do("post", data={"type": SPEAK, **fields})
                if args is None:
                    self.expect_ignored(panel, repr(fields))
                else:
                    self.expect_utterance(args, repr(fields))

        # Frames on other hosts post to the top: only trusted origins are heard.
        frames = [
            ("evil.example", False),
            (f"sub.{DOMAIN}", True),
            ("localhost", True),
            ("127.0.0.1", True),
        ]
        for host, heard in frames:
            with self.subTest(frame=host):
                text = f"from {host}"
                panel.do("frame", src=f"https://{host}/post.html?text={text}")
                self.env.wait_report(
                    lambda r: r.host == host and r.data.get("frame") == "posted", 20
                )
                if heard:
                    self.expect_utterance(["-r", "0", "-l", "fa", "--", text], host)
                else:
                    self.expect_ignored(panel, f"a message from {host}")

        # A ping from a frame is answered once, to that frame, by the panel's origin.
        host = f"sub.{DOMAIN}"
        panel.do("frame", src=f"https://{host}/post.html?op=ping")
        answer = self.env.wait_report(
            lambda r: r.host == host and r.data.get("frame") == "ping", 20
        )
        self.assertEqual((answer.data["pongs"], answer.data["pongOrigin"]), (1, PANEL))

        panel.do("barrier")
        self.assertEqual(self.calls_since_mark(), [], "no call beyond those expected")

    def test_injecting_twice_installs_once(self):
        panel = self.start_panel()
        # The launcher page with a kept query key stays; once its address is "/" a second
        # run of the guard would send it back.
        panel.do("go", url="/?next=stay")
        page = self.env.wait_load("launcher-", lambda d: d["href"] == PANEL + "/?next=stay")
        self.assertEqual(page.do("replaceState", url="/")["href"], PANEL + "/")
        injected = page.do("inject")
        self.assertEqual(injected, {**injected, "loaded": True, "sameScopeTarget": True})

        state = page.do("state")
        self.assertEqual((state["href"], state["bounce"]), (PANEL + "/", None))
        self.assertEqual(len(self.env.requests("/app/ormelith")), 1, "no bounce")
        self.assertEqual(page.do("ping", expect=True)["pongs"], 1)
        page.do("post", data={"type": SPEAK, "text": "once"})
        self.expect_utterance(["-r", "0", "-l", "fa", "--", "once"], "one speak")
        page.do("barrier")
        self.assertEqual(self.calls_since_mark(), [])


class SpeechMissing(SpeechCase):
    def setUp(self):
        th.unstub("spd-say")
        self.mark = len(spd_calls())

    def test_no_pong_without_speech(self):
        panel = self.start_panel()
        self.assertEqual(panel.do("ping", expect=False)["pongs"], 0)
        panel.do("post", data={"type": SPEAK, "text": "unheard"})
        self.assertEqual(panel.do("ping", expect=False)["pongs"], 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
