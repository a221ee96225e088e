"""The speech commands in the real program with a recording spd-say on PATH: the exact
argument vectors of the speaking process, the cancel before each utterance, the blank text,
the once-per-process answer of tts_available, and no finished speaker left as a zombie."""

import unittest

import tolvo_harness as th
from commands_env import CommandCase, children


def spd_calls():
    return th.stub_calls("spd-say")


def zombie_children(pid):
    return [child for child, state in children(pid) if state == "Z"]


class SpeechCase(CommandCase):
    def start(self):
        self.mark = len(spd_calls())
        return super().start()

    def new_calls(self):
        return spd_calls()[self.mark :]

    def speak(self, page, args, want, what):
        """tts_speak answers null, and spd-say was called exactly with ["-C"] and then `want`
        (None: not at all)."""
        self.assertEqual(page.invoke("tts_speak", args), (True, None), what)
        if want is None:
            page.do("state")
            self.assertEqual(self.new_calls(), [], what)
            return
        th.wait_until(lambda: len(self.new_calls()) >= 2, 20, what=f"spd-say for {what}")
        self.assertEqual(self.new_calls(), [["-C"], want], what)
        self.mark += 2


class WithSpeechTool(SpeechCase):
    def setUp(self):
        th.stub("spd-say")

    def test_argument_vectors(self):
        page = self.start()
        self.assertEqual(page.invoke("tts_available"), (True, True))

        fa = "\u0634"  # a two-byte letter
        cases = [
            # rate
            ({"text": "t", "rate": 1.125}, ["-r", "13", "--", "t"]),
            ({"text": "t", "rate": 0.875}, ["-r", "-13", "--", "t"]),
            ({"text": "t", "rate": 0}, ["-r", "-90", "--", "t"]),
            ({"text": "t", "rate": -5}, ["-r", "-90", "--", "t"]),
            ({"text": "t", "rate": 7}, ["-r", "100", "--", "t"]),
            ({"text": "t", "rate": 2}, ["-r", "100", "--", "t"]),
            ({"text": "t"}, ["-r", "0", "--", "t"]),
            ({"text": "t", "rate": None}, ["-r", "0", "--", "t"]),
            # language
            ({"text": "t", "lang": "en_US"}, ["-r", "0", "-l", "en", "--", "t"]),
            ({"text": "t", "lang": "fa-IR"}, ["-r", "0", "-l", "fa", "--", "t"]),
            ({"text": "t", "lang": "de"}, ["-r", "0", "-l", "de", "--", "t"]),
            ({"text": "t", "lang": "-x"}, ["-r", "0", "-l", "", "--", "t"]),
            ({"text": "t", "lang": None}, ["-r", "0", "--", "t"]),
            # text: cut to 400 characters, blanks kept, passed as one argument after "--" (so
            # never taken as an option), never run
            ({"text": "a" * 500}, ["-r", "0", "--", "a" * 400]),
            ({"text": fa * 401}, ["-r", "0", "--", fa * 400]),
            ({"text": "  \n leading"}, ["-r", "0", "--", "  \n leading"]),
            ({"text": "$(touch x); 'q' \"d\" -C"}, ["-r", "0", "--", "$(touch x); 'q' \"d\" -C"]),
            ({"text": "-C"}, ["-r", "0", "--", "-C"]),
            ({"text": "--help"}, ["-r", "0", "--", "--help"]),
            ({"text": " \n\t \u3000"}, None),
            ({"text": ""}, None),
            ({"text": "a", "slot": 1, "extra": True}, ["-r", "0", "--", "a"]),
        ]
        for args, want in cases:
            with self.subTest(args=args):
                self.speak(page, args, want, repr(args)[:80])

        # Argument errors: nothing runs.
        errors = [
            ({}, "invalid args `text` for command `tts_speak`: command tts_speak missing "
             "required key text"),
            ({"text": "t", "rate": "fast"}, "invalid args `rate` for command `tts_speak`: "),
            ({"text": "t", "lang": 5}, "invalid args `lang` for command `tts_speak`: "),
        ]
        for args, text in errors:
            with self.subTest(args=args):
                done, error = page.invoke("tts_speak", args)
                self.assertFalse(done)
                self.assertTrue(error.startswith(text), error)
        page.do("state")
        self.assertEqual(self.new_calls(), [])

        self.assertEqual(page.invoke("tts_stop"), (True, None))
        self.assertEqual(self.new_calls(), [["-C"]], "tts_stop waits for spd-say -C")
        self.mark += 1

        # A text holding U+0000 cannot be passed as one argument: the cancel runs, then the
        # start fails, rather than speaking the text cut at that character.
        self.assertEqual(
            page.invoke("tts_speak", {"text": "a\u0000b"}), (False, "Invalid argument (os error 22)")
        )
        self.assertEqual(self.new_calls(), [["-C"]])
        self.mark += 1

        # Finished speakers are reaped.
        th.wait_until(lambda: not zombie_children(self.program.pid), 20, what="no zombies")

        # The first answer of tts_available stays; speaking looks again every time.
        th.unstub("spd-say")
        self.assertEqual(page.invoke("tts_available"), (True, True))
        self.assertEqual(page.invoke("tts_speak", {"text": "gone"}), (False, "no tts backend"))
        self.assertEqual(page.invoke("tts_speak", {"text": "   "}), (False, "no tts backend"))
        self.assertEqual(page.invoke("tts_stop"), (True, None))
        self.assertEqual(self.new_calls(), [])


class WithoutSpeechTool(SpeechCase):
    def setUp(self):
        th.unstub("spd-say")

    def test_unavailable_is_kept_while_speaking_finds_the_tool(self):
        page = self.start()
        self.assertEqual(page.invoke("tts_available"), (True, False))
        self.assertEqual(page.invoke("tts_stop"), (True, None))
        self.assertEqual(page.invoke("tts_speak", {"text": "x"}), (False, "no tts backend"))

        th.stub("spd-say")
        self.addCleanup(th.unstub, "spd-say")
        self.assertEqual(page.invoke("tts_available"), (True, False))
        self.speak(
            page, {"text": "found", "lang": "en"}, ["-r", "0", "-l", "en", "--", "found"], "now"
        )


if __name__ == "__main__":
    unittest.main(verbosity=2)
