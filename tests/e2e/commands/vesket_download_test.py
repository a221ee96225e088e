"""The Vesket download commands in the real program: begin, chunk and cancel through the
slot's states, their error texts, argument errors that create nothing, and a download folder
that is not this user's own refused with nothing written."""

import os
import unittest
from pathlib import Path

from commands_env import unsafe_folder_plants
from vesket_env import FOLDER, TMPDIR, VesketCase, b64, remove


class Download(VesketCase):
    def chunk(self, page, data):
        return page.invoke("tolvo_vesket_chunk", {"data": b64(data)})

    def assert_refused(self, page, names):
        """begin refuses each name with its error ("" for "bad installer name")."""
        for name, error in names:
            self.assertEqual(
                page.invoke("tolvo_vesket_begin", {"filename": name}),
                (False, error or "bad installer name"),
            )

    def test_argument_errors_come_first_and_create_nothing(self):
        page = self.start()
        begin, chunk = "tolvo_vesket_begin", "tolvo_vesket_chunk"
        cases = [
            (begin, {}, "filename", f"command {begin} missing required key filename"),
            (begin, {"filename": 7}, "filename", "invalid type: "),
            (begin, {"filename": "a.deb", "total": -1}, "total", ""),
            (begin, {"filename": "a.deb", "total": 1.5}, "total", ""),
            (chunk, {}, "data", f"command {chunk} missing required key data"),
            (chunk, {"data": ["aGk="]}, "data", "invalid type: "),
            ("tolvo_vesket_install", {"kind": 1}, "kind", "invalid type: "),
            ("tolvo_vesket_launch", {"path": None}, "path", ""),
        ]
        for name, args, key, inner in cases:
            with self.subTest(name=name, args=args):
                done, answer = page.invoke(name, args)
                self.assertFalse(done)
                self.assertTrue(
                    answer.startswith(f"invalid args `{key}` for command `{name}`: {inner}"), answer
                )
        self.assertFalse(FOLDER.exists(), "an argument error creates nothing")

    def test_the_slot_through_its_states(self):
        page = self.start()
        # Nothing begun: a bad chunk is judged before the slot is looked at.
        self.assertEqual(
            page.invoke("tolvo_vesket_chunk", {"data": "no base64!"}), (False, "bad base64")
        )
        self.assertEqual(self.chunk(page, b"hi"), (False, "no download in progress"))
        self.assertEqual(page.invoke("tolvo_vesket_cancel"), (True, None))
        self.assert_refused(page, [("setup.zip", "unsupported installer kind"), ("dir/", "")])
        self.assertFalse(FOLDER.exists(), "a refused name creates nothing")

        # Begun: the name's last part in the download folder, empty; chunks of 3, 0, 5 bytes.
        first = page.ok(
            "tolvo_vesket_begin", {"filename": "a/b/Tool_1.0.AppImage", "total": None}
        )
        self.assertEqual(first, str(FOLDER / "Tool_1.0.AppImage"))
        first = Path(first)
        self.assertEqual(first.read_bytes(), b"")
        answers = [self.chunk(page, data) for data in (b"abc", b"", b"defgh")]
        self.assertEqual(answers, [(True, 3), (True, 3), (True, 8)])
        self.assertEqual(page.invoke("tolvo_vesket_chunk", {"data": "a-b"}), (False, "bad base64"))

        # Refused names leave the download in progress alone.
        long_name = "x" * 127 + ".deb"
        self.assert_refused(page, [("tool.rpm", "unsupported installer kind"), (long_name, "")])
        self.assertEqual(self.chunk(page, b"i"), (True, 9))

        # A second begin replaces it: the first file stays, chunks go to the new one.
        second = Path(page.ok("tolvo_vesket_begin", {"filename": "Second.deb", "total": 5}))
        self.assertEqual(self.chunk(page, b"xy"), (True, 2))
        self.assertEqual(first.read_bytes(), b"abcdefghi")
        self.assertEqual(second.read_bytes(), b"xy")
        # The same name again truncates the file, and the count starts over.
        self.assertEqual(page.ok("tolvo_vesket_begin", {"filename": "Second.deb"}), str(second))
        self.assertEqual(second.read_bytes(), b"")
        self.assertEqual(self.chunk(page, b"z"), (True, 1))

        # Deleted by someone else: the system's text, the file is not made again and the
        # count stays (the next chunk into a new file of that name counts on from it).
        second.unlink()
        self.assertEqual(
            self.chunk(page, b"zz"), (False, "No such file or directory (os error 2)")
        )
        self.assertFalse(second.exists())
        second.write_bytes(b"")
        self.assertEqual(self.chunk(page, b"zz"), (True, 3))

        # Cancelled: the file is gone, and so is the download.
        self.assertEqual(page.invoke("tolvo_vesket_cancel"), (True, None))
        self.assertFalse(second.exists())
        self.assertEqual(self.chunk(page, b"z"), (False, "no download in progress"))
        self.assertTrue(first.exists(), "a replaced download's file stays")

        # Installers of other systems pass the shared name check here.
        for name in ("setup.exe", "Setup.MSI"):
            self.assertEqual(
                page.invoke("tolvo_vesket_begin", {"filename": name}), (True, str(FOLDER / name))
            )

    def test_a_folder_that_is_not_ours_is_refused(self):
        elsewhere = TMPDIR / "vesket-elsewhere"
        refused = f"download folder is not safe: {FOLDER}"
        page = self.start()
        for plant in unsafe_folder_plants(self, FOLDER, elsewhere):
            with self.subTest(plant.__name__):
                remove(FOLDER)
                remove(elsewhere)
                elsewhere.mkdir()
                (elsewhere / "tool.deb").write_bytes(b"planted")
                plant()
                if not FOLDER.is_symlink():
                    (FOLDER / "tool.deb").write_bytes(b"planted")
                before = sorted(os.listdir(FOLDER))
                self.assertEqual(
                    page.invoke("tolvo_vesket_begin", {"filename": "tool.deb"}), (False, refused)
                )
                # Nothing written, nothing truncated through the link, nothing recorded.
                self.assertEqual((elsewhere / "tool.deb").read_bytes(), b"planted")
                self.assertEqual((FOLDER / "tool.deb").read_bytes(), b"planted")
                self.assertEqual(sorted(os.listdir(FOLDER)), before)
                self.assertEqual(self.chunk(page, b"hi"), (False, "no download in progress"))
                self.assertEqual(
                    page.invoke("tolvo_vesket_install"), (False, "no download in progress")
                )
                self.assertEqual((FOLDER / "tool.deb").read_bytes(), b"planted")


if __name__ == "__main__":
    unittest.main(verbosity=2)
