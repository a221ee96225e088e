"""The self-update commands in the real program: progress events as page listeners see them,
the download slot's rules, the install checks, the installer started by its name's ending
(a recording xdg-open, a small AppImage script), the exit with status 0 after the answer, and
a download folder that is not this user's own refused."""

import base64
import os
import stat
import subprocess
import unittest
from pathlib import Path

import tolvo_harness as th
from commands_env import PANEL, CommandCase, unsafe_folder_plants

EVENT = "tolvo://update-progress"
TMPDIR = Path(os.environ.get("TMPDIR", "/tmp"))
FOLDER = TMPDIR / "tolvo-update"


def b64(data):
    return base64.b64encode(data).decode()


class UpdateCase(CommandCase):
    def setUp(self):
        subprocess.run(["rm", "-rf", str(FOLDER)], check=True)

    def download(self, page, name, data, total=None):
        """begin and one chunk; answers the file's path."""
        args = {"filename": name} if total is None else {"filename": name, "total": total}
        path = page.ok("tolvo_update_begin", args)
        self.assertEqual(page.ok("tolvo_update_chunk", {"data": b64(data)}), len(data))
        return path


class Download(UpdateCase):
    def test_progress_events_reach_every_window_in_order(self):
        main = self.start()
        extra_args = {"url": f"{PANEL}/extra?w=listener", "label": "tolvo-battle-listener"}
        self.assertEqual(main.invoke("tolvo_open_window", extra_args), (True, None))
        extra = self.env.load_at("w=listener")
        for page in (main, extra):
            page.do("listen", event=EVENT)

        def sent(chunk_sizes):
            for size in chunk_sizes:
                main.ok("tolvo_update_chunk", {"data": b64(b"x" * size)})
            return [e["payload"]["percent"] for e in main.do("events")["events"]]

        main.ok("tolvo_update_begin", {"filename": "a.deb"})
        self.assertEqual(sent([3, 0]), [-1, -1], "no total: -1")
        main.ok("tolvo_update_begin", {"filename": "b.deb", "total": 1000})
        self.assertEqual(sent([5, 989, 1, 205]), [1, 99, 100, 100])

        events = extra.do("events")["events"]
        self.assertEqual(len(events), 6, "the other window sees every event")
        self.assertEqual(
            events[-1],
            {
                "event": EVENT,
                "payload": {"received": 1200, "total": 1000, "percent": 100},
                "keys": ["received", "total", "percent"],
            },
        )
        self.assertEqual(events[0]["payload"], {"received": 3, "total": 0, "percent": -1})

    def test_slot_rules(self):
        main = self.start()
        self.assertEqual(
            main.invoke("tolvo_update_chunk", {"data": "aGk="}), (False, "no download in progress")
        )
        self.assertEqual(main.invoke("tolvo_update_install"), (False, "no download in progress"))
        self.assertFalse(FOLDER.exists())
        done, error = main.invoke("tolvo_update_begin", {"filename": "a.deb", "total": -1})
        self.assertFalse(done)
        self.assertTrue(error.startswith("invalid args `total` for command `tolvo_update_begin`"))
        self.assertFalse(FOLDER.exists(), "an argument error creates nothing")

        # Begun twice: the first file stays, the count starts again on the second.
        first = self.download(main, "../dir/First Update.deb", b"first")
        self.assertEqual(first, str(FOLDER / "FirstUpdate.deb"))
        second = main.ok("tolvo_update_begin", {"filename": "second.DEB", "total": 3})
        self.assertEqual(main.ok("tolvo_update_chunk", {"data": b64(b"ab")}), 2)
        self.assertEqual(Path(first).read_bytes(), b"first")
        self.assertEqual(Path(second).read_bytes(), b"ab")

        # Deleted under way: the system's text, and the file is not made again.
        os.unlink(second)
        self.assertEqual(
            main.invoke("tolvo_update_chunk", {"data": b64(b"c")}),
            (False, "No such file or directory (os error 2)"),
        )
        self.assertFalse(Path(second).exists())

        # Install checks: a short download, then a file emptied on disk.
        self.download(main, "check.deb", b"x" * 999, total=1000)
        self.assertEqual(main.invoke("tolvo_update_install"), (False, "size mismatch"))
        self.download(main, "empty.deb", b"abc")
        Path(FOLDER / "empty.deb").write_bytes(b"")
        self.assertEqual(main.invoke("tolvo_update_install"), (False, "incomplete download"))

        # An installer that cannot start (created without the execute bit).
        for name in ("Setup.exe", "setup.msi"):
            with self.subTest(name=name):
                self.download(main, name, b"MZ")
                self.assertEqual(
                    main.invoke("tolvo_update_install"),
                    (False, "Failed to start installer: Permission denied (os error 13)"),
                )
        self.assertEqual(main.invoke("tts_available")[0], True, "the program keeps running")
        self.assertTrue(self.program.running())

    def test_a_folder_that_is_not_ours_is_refused(self):
        elsewhere = TMPDIR / "elsewhere"
        subprocess.run(["rm", "-rf", str(elsewhere)], check=True)
        elsewhere.mkdir()
        refused = f"download folder is not safe: {FOLDER}"

        main = self.start()
        for plant in unsafe_folder_plants(self, FOLDER, elsewhere):
            with self.subTest(plant.__name__):
                subprocess.run(["rm", "-rf", str(FOLDER)], check=True)
                plant()
                self.assertEqual(
                    main.invoke("tolvo_update_begin", {"filename": "setup.deb"}), (False, refused)
                )
                self.assertEqual(list(elsewhere.iterdir()), [])
                self.assertEqual([p for p in FOLDER.iterdir()] if FOLDER.is_dir() else [], [])
                self.assertEqual(
                    main.invoke("tolvo_update_chunk", {"data": "aGk="}),
                    (False, "no download in progress"),
                )


class Install(UpdateCase):
    def installed(self, page, name, data, total=None):
        """Downloads and installs; answers the path after checking the program then ends
        with status 0."""
        path = self.download(page, name, data, total)
        self.assertEqual(page.invoke("tolvo_update_install"), (True, path))
        self.assertEqual(self.program.wait(timeout=30), 0)
        return path

    def test_a_package_goes_to_xdg_open(self):
        th.stub("xdg-open")
        self.addCleanup(th.unstub, "xdg-open")
        before = len(th.stub_calls("xdg-open"))
        page = self.start()
        path = self.installed(page, "tolvo-1.2.deb", b"package", total=7)
        th.wait_until(lambda: len(th.stub_calls("xdg-open")) > before, what="xdg-open")
        self.assertEqual(th.stub_calls("xdg-open")[before:], [[path]])

    def test_an_appimage_is_made_executable_and_started(self):
        marker = TMPDIR / "appimage-ran"
        marker.unlink(missing_ok=True)
        script = f'#!/bin/sh\necho "$0" "$#" >> "{marker}"\n'.encode()
        page = self.start()
        path = self.installed(page, "Tolvo-Update.AppImage", script)
        self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o755)
        th.wait_until(marker.exists, what="the AppImage ran")
        self.assertEqual(marker.read_text(), f"{path} 0\n")


if __name__ == "__main__":
    unittest.main(verbosity=2)
