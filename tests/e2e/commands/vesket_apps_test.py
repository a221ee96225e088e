"""The Vesket installed-apps listing and launch in the real program: the AppImages of
$HOME/Applications with their keys, names and versions, and the launch's name test, existence
test and start (quoted paths, the Latin name in any case, the Persian name), with the started
program reaped once it ends."""

import os
import stat
import unittest

import tolvo_harness as th
from vesket_env import TMPDIR, VesketCase

PERSIAN = os.environ["TOLVO_PLATFORM_NAME_FA"]
# Records the process id, the argument count and the working directory of each run.
SCRIPT = '#!/bin/sh\necho "$$ $# $(pwd)" >> "{marker}"\n'


class Listing(VesketCase):
    def test_the_appimages_of_the_install_folder(self):
        page = self.start()
        self.assertEqual(page.invoke("tolvo_vesket_installed"), (True, []), "no folder yet")

        self.apps.mkdir()
        names = [
            "Tool.AppImage",
            "notes.txt",
            "OTHER.APPIMAGE",
            "Foo-1.2.3-x86_64.AppImage",
            "Twice.AppImage.AppImage",
            "Tool-beta2.0.AppImage",
        ]
        for name in names:
            (self.apps / name).write_bytes(b"")
        (self.apps / "Folder.appimage").mkdir()
        os.close(os.open(os.fsencode(self.apps) + b"/bad\xff.AppImage", os.O_CREAT, 0o644))

        listed = page.ok("tolvo_vesket_installed")
        for app in listed:
            self.assertEqual(list(app), ["key", "location", "name", "version"])
        bad = "bad\ufffd.AppImage"
        expected = [
            ("Folder.appimage", "Folder.appimage", ""),
            ("Foo-1.2.3-x86_64.AppImage", "Foo-1.2.3-x86_64", "1.2.3"),
            ("OTHER.APPIMAGE", "OTHER.APPIMAGE", ""),
            ("Tool-beta2.0.AppImage", "Tool-beta2.0", "2.0"),
            ("Tool.AppImage", "Tool", ""),
            ("Twice.AppImage.AppImage", "Twice", ""),
            (bad, "bad\ufffd", ""),
        ]
        self.assertEqual(
            sorted(listed, key=lambda app: app["key"]),
            [
                {"key": key, "location": str(self.apps / key), "name": name, "version": version}
                for key, name, version in expected
            ],
        )


class Launch(VesketCase):
    def setUp(self):
        super().setUp()
        self.marker = TMPDIR / "vesket-launched"
        self.marker.unlink(missing_ok=True)

    def program(self, folder, name="run.sh", mode=0o755):
        path = TMPDIR / folder / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(SCRIPT.format(marker=self.marker))
        path.chmod(mode)
        return path

    def test_programs_named_for_the_platform_start(self):
        latin = self.program("My ToLvO Apps")
        persian = self.program(f"apps-{PERSIAN}")
        page = self.start()
        for sent, started in [
            (str(latin), latin),
            (f'"{latin}"', latin),
            (f'""{persian}"', persian),
        ]:
            with self.subTest(sent=sent):
                self.marker.unlink(missing_ok=True)
                self.assertEqual(page.invoke("tolvo_vesket_launch", {"path": sent}), (True, None))
                line = th.wait_until(
                    lambda: self.marker.exists() and self.marker.read_text(), 20, what="it ran"
                )
                pid, argc, cwd = line.rstrip("\n").split(" ", 2)
                self.assertEqual((argc, cwd), ("0", os.getcwd()))
                # Ended, it is reaped: no zombie stays behind.
                th.wait_until(lambda: not os.path.exists(f"/proc/{pid}"), 20, what="reaped")
        self.assertTrue(latin.exists())

    def test_refusals(self):
        other = self.program("other-apps")
        plain = self.program("tolvo-plain", "notes.txt", mode=0o644)
        page = self.start()
        cases = [
            (str(other), "not a Tolvo program"),
            (str(TMPDIR / "tolvo-apps" / "missing.sh"), "not installed"),
            (str(plain), "Permission denied (os error 13)"),
        ]
        for path, error in cases:
            with self.subTest(path=path):
                self.assertEqual(page.invoke("tolvo_vesket_launch", {"path": path}), (False, error))
        self.assertFalse(self.marker.exists(), "nothing ran")
        self.assertEqual(stat.S_IMODE(plain.stat().st_mode), 0o644)


if __name__ == "__main__":
    unittest.main(verbosity=2)
