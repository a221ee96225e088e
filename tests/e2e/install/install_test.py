"""`cmake --install` into a fresh prefix whose path needs quoting in a desktop entry: the
program, the bundle icons in the hicolor theme and a desktop entry that desktop-file-validate
accepts, named from the build's titles; launched as a desktop launches it (gio launch), the
entry starts the installed program with its argument, in a window whose WM_CLASS is the entry's
StartupWMClass."""

import os
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import unittest
from pathlib import Path

import tolvo_harness as th

APP_ID = "io.tolvo.desktop.ormelith"
PANEL_PATH = "/app/ormelith"
TITLE_EN = os.environ.get("TOLVO_PANEL_TITLE_EN", "Ormelith")
TITLE_FA = os.environ.get("TOLVO_PANEL_TITLE_FA", "")
ICONS = {"32x32": 32, "128x128": 128, "128x128@2": 256, "512x512": 512}
REPORTING_PAGE = b"""<!doctype html><title>installed</title><script>
fetch('/__report', {method: 'POST', body: JSON.stringify({page: 'installed', href: location.href})});
</script>"""


def png_size(path):
    """(width, height) from a PNG's header."""
    data = path.read_bytes()[:24]
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise AssertionError(f"{path} is not a PNG")
    return struct.unpack(">II", data[16:24])


def desktop_entry(path):
    """The keys of the [Desktop Entry] group, exactly as written."""
    keys, group = {}, None
    for line in path.read_text(encoding="utf-8").splitlines():
        if line.startswith("["):
            group = line
        elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
            key, value = line.split("=", 1)
            keys[key] = value
    return keys


def processes_of(binary):
    """Pids of the running processes whose executable is `binary`."""
    found = []
    for entry in os.listdir("/proc"):
        try:
            if entry.isdigit() and os.readlink(f"/proc/{entry}/exe") == str(binary):
                found.append(int(entry))
        except OSError:
            pass
    return found


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        th.require_program()
        if not shutil.which("desktop-file-validate") or not shutil.which("gio"):
            raise AssertionError("desktop-file-validate and gio are needed (scripts/setup)")
        cls.prefix = Path(tempfile.mkdtemp(prefix="tolvo-install-")) / "Tolvo Apps $1 \"quoted\""
        done = th.run([os.environ.get("CMAKE_COMMAND", "cmake"), "--install",
                       th.settings.build_dir, "--prefix", cls.prefix], timeout=120)
        if done.returncode != 0:
            raise AssertionError(f"cmake --install failed:\n{done.stdout}{done.stderr}")
        cls.entry = cls.prefix / "share" / "applications" / f"{APP_ID}.desktop"
        cls.binary = cls.prefix / "bin" / "tolvo-ormelith"

    def test_the_installed_files(self):
        icons = {f"share/icons/hicolor/{folder}/apps/{APP_ID}.png": side
                 for folder, side in ICONS.items()}
        files = {str(p.relative_to(self.prefix)) for p in self.prefix.rglob("*") if p.is_file()}
        self.assertEqual(files, {"bin/tolvo-ormelith", f"share/applications/{APP_ID}.desktop",
                                 *icons})
        self.assertTrue(os.access(self.binary, os.X_OK))
        for name, side in icons.items():
            with self.subTest(name):
                self.assertEqual(png_size(self.prefix / name), (side, side))

    def test_the_entry_is_valid_and_named_from_the_titles(self):
        checked = th.run(["desktop-file-validate", self.entry])
        self.assertEqual((checked.returncode, checked.stdout + checked.stderr), (0, ""))
        keys = desktop_entry(self.entry)
        self.assertEqual(keys["Name"], TITLE_EN)
        self.assertEqual(keys["Name[fa]"], TITLE_FA)
        self.assertEqual(keys["Icon"], APP_ID)
        self.assertEqual(keys["Type"], "Application")
        self.assertTrue(keys["Exec"].endswith(" %u"), keys["Exec"])
        self.assertTrue(keys["Categories"])

    def test_launched_from_its_entry_it_runs_the_installed_program(self):
        server = th.Server().start()
        self.addCleanup(server.stop)
        server.route("*", PANEL_PATH, lambda req: (200, {"Content-Type": "text/html"},
                                                   REPORTING_PAGE))
        address = f"https://{th.settings.panel_host}{PANEL_PATH}?standalone=1&from=entry"
        env = {**os.environ, "TOLVO_SHARED_SIGNIN": "0", "LANG": "", "LC_ALL": "",
               "LC_MESSAGES": "", "LANGUAGE": ""}
        launcher = subprocess.Popen(["gio", "launch", str(self.entry), address], env=env,
                                    start_new_session=True, stdout=subprocess.DEVNULL)
        self.addCleanup(self.kill_group, launcher)

        report = server.wait_report(lambda r: r.data.get("page") == "installed", timeout=60)
        self.assertEqual(report.data["href"], address, "%u carried the argument")
        pids = processes_of(self.binary)
        self.assertEqual(len(pids), 1, "the installed program runs")
        windows = th.wait_until(
            lambda: th.xdotool("search", "--onlyvisible", "--pid", str(pids[0])).split(),
            30, what="the program's window")
        wm_class = th.window_property(int(windows[0]), "WM_CLASS")
        names = re.findall(r'"([^"]*)"', wm_class)
        self.assertEqual(len(names), 2, wm_class)
        self.assertEqual(names[1], desktop_entry(self.entry)["StartupWMClass"])

    def kill_group(self, launcher):
        try:
            os.killpg(launcher.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        launcher.wait(timeout=10)


if __name__ == "__main__":
    unittest.main(verbosity=2)
