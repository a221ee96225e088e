"""The Vesket package install in the real program: the completeness check that deletes an
incomplete download, the AppImage route into $HOME/Applications (also over an installed
file), failures that keep the download, no home, and the Debian route through a recording
pkexec: its exact arguments, its exit status or -1 after a signal, the download deleted each
time, the download commands answering while it waits, and a pkexec that cannot start."""

import os
import shutil
import signal
import stat
import unittest

import tolvo_harness as th
from vesket_env import FOLDER, TMPDIR, VesketCase

APPIMAGE = b"\x7fELF" + os.urandom(3 * 1024 * 1024)  # sent in two chunks


def pkexec_calls():
    return th.stub_calls("pkexec")


class Install(VesketCase):
    def install(self, page, kind=None):
        return page.invoke("tolvo_vesket_install", {} if kind is None else {"kind": kind})

    def assert_slot_empty(self, page):
        self.assertEqual(self.install(page), (False, "no download in progress"))
        self.assertEqual(
            page.invoke("tolvo_vesket_chunk", {"data": "aGk="}), (False, "no download in progress")
        )

    def test_an_incomplete_download_is_deleted(self):
        page = self.start()
        self.assertEqual(self.install(page), (False, "no download in progress"))
        self.assertFalse(FOLDER.exists(), "no file touched")

        outside = TMPDIR / "vesket-outside.AppImage"
        outside.write_bytes(b"abc")

        def grown(path):
            with path.open("ab") as f:
                f.write(b"more")

        def linked(path):
            path.unlink()
            path.symlink_to(outside)

        cases = [
            ("10 bytes announced as 12", b"x" * 10, 12, None),
            ("nothing received", b"", None, None),
            ("nothing received, 0 announced", b"", 0, None),
            ("a file grown on disk", b"abc", None, grown),
            # Only the plain file the chunks went to is installed, never a link's target.
            ("a file replaced by a link", b"abc", None, linked),
        ]
        for what, data, total, change in cases:
            with self.subTest(what):
                path = self.download(page, "Tool.AppImage", data, total)
                if change:
                    change(path)
                self.assertEqual(self.install(page), (False, "incomplete download"))
                self.assertFalse(path.exists() or path.is_symlink())
                self.assert_slot_empty(page)
        self.assertEqual(outside.read_bytes(), b"abc")
        self.assertFalse(self.apps.exists())

        # 10 bytes with nothing announced pass.
        self.download(page, "Tool.AppImage", b"x" * 10, None)
        self.assertEqual(self.install(page)[0], True)

    def test_appimages_are_copied_into_applications(self):
        th.stub("pkexec")
        before = len(pkexec_calls())
        page = self.start()
        for name, kind in [("Tool.APPIMAGE", None), ("tool.deb", "AppImage")]:
            with self.subTest(name=name, kind=kind):
                path = self.download(page, name, APPIMAGE, len(APPIMAGE), chunks=2)
                done, answer = self.install(page, kind)
                installed = self.apps / name
                self.assertEqual((done, answer), (True, {"exit": 0, "path": str(installed)}))
                self.assertEqual(list(answer), ["exit", "path"])
                self.assertEqual(installed.read_bytes(), APPIMAGE)
                self.assertEqual(stat.S_IMODE(installed.stat().st_mode), 0o755)
                self.assertFalse(path.exists(), "the download is deleted")
                self.assert_slot_empty(page)
        self.assertEqual(pkexec_calls()[before:], [], "no AppImage reaches pkexec")

        # Over an installed one: its contents and mode are replaced.
        installed = self.apps / "Tool.APPIMAGE"
        installed.chmod(0o600)
        self.download(page, "Tool.APPIMAGE", b"new", 3)
        self.assertEqual(self.install(page), (True, {"exit": 0, "path": str(installed)}))
        self.assertEqual(installed.read_bytes(), b"new")
        self.assertEqual(stat.S_IMODE(installed.stat().st_mode), 0o755)

    def test_failures_before_the_copy_keep_the_download(self):
        page = self.start()

        def applications_is_a_file():
            self.apps.write_bytes(b"")

        def target_is_a_folder():
            (self.apps / "Tool.AppImage").mkdir(parents=True)

        cases = [
            ("setup.exe", None, None, "unknown package kind"),
            ("Setup.msi", "deb", None, "unknown package kind"),
            ("Tool.AppImage", None, applications_is_a_file, "File exists (os error 17)"),
            ("Tool.AppImage", None, target_is_a_folder, "Is a directory (os error 21)"),
        ]
        for name, kind, plant, error in cases:
            with self.subTest(name=name, kind=kind, error=error):
                shutil.rmtree(self.apps, ignore_errors=True)
                self.apps.unlink(missing_ok=True)
                if plant:
                    plant()
                path = self.download(page, name, b"package")
                self.assertEqual(self.install(page, kind), (False, error))
                self.assertEqual(path.read_bytes(), b"package", "the download stays")
                self.assert_slot_empty(page)

    def test_without_a_home(self):
        page = self.start(env={"HOME": None})
        path = self.download(page, "Tool.AppImage", b"abc")
        self.assertEqual(self.install(page), (False, "no home"))
        self.assertEqual(path.read_bytes(), b"abc", "the download stays")
        self.assertEqual(page.invoke("tolvo_vesket_installed"), (True, []))


class Debian(VesketCase):
    def setUp(self):
        super().setUp()
        self.addCleanup(th.unstub, "pkexec")

    def test_pkexec_installs_the_package_with_apt_get(self):
        page = self.start()
        cases = [
            ("installed", {}, 0),
            ("refused at the prompt", {"exit_code": 100}, 100),
            ("ended by a signal", {"signal": signal.SIGTERM}, -1),
        ]
        for what, stub, status in cases:
            with self.subTest(what):
                th.stub("pkexec", **stub)
                before = len(pkexec_calls())
                path = self.download(page, "tolvo_1.0_amd64.deb", b"!<arch>\n", 8)
                done, answer = page.invoke("tolvo_vesket_install")
                self.assertEqual((done, answer), (True, {"exit": status}))
                self.assertEqual(pkexec_calls()[before:], [["apt-get", "install", "-y", str(path)]])
                self.assertFalse(path.exists(), "deleted once pkexec ran")

        # While pkexec waits (for the user, say), the download commands still answer.
        release = TMPDIR / "vesket-release"
        release.unlink(missing_ok=True)
        th.stub("pkexec", hold=release)
        before = len(pkexec_calls())
        self.download(page, "Tool.DEB", b"!<arch>\n")
        call = page.invoke_later("tolvo_vesket_install")
        th.wait_until(lambda: len(pkexec_calls()) > before, 20, what="pkexec started")
        other = self.download(page, "Other.AppImage", b"xyz")
        self.assertEqual(other.read_bytes(), b"xyz")
        self.assertEqual(page.invoke("tolvo_vesket_installed"), (True, []))
        release.touch()
        self.assertEqual(page.settle(call), (True, {"exit": 0}))
        self.assertEqual(page.invoke("tolvo_vesket_cancel"), (True, None))

        # A pkexec that cannot start keeps the download.
        th.unstub("pkexec")
        self.assertIsNone(shutil.which("pkexec", path=th.program_path()))
        path = self.download(page, "tool.deb", b"!<arch>\n")
        self.assertEqual(
            page.invoke("tolvo_vesket_install"), (False, "No such file or directory (os error 2)")
        )
        self.assertEqual(path.read_bytes(), b"!<arch>\n")
        self.assertEqual(page.invoke("tolvo_vesket_install"), (False, "no download in progress"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
