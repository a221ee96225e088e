"""The sandbox works: names resolve to the loopback server, curl and WebKit trust its CA,
the keyring stores and finds a secret, and Xvfb with its window manager answers."""

import os
import unittest
from pathlib import Path

import tolvo_harness as th

FIXTURES = Path(__file__).parent / "fixtures"
PAGE_COLOUR = (0x2A, 0x7A, 0xB0)  # the background of fixtures/smoke.html


class SandboxSmoke(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        th.require_sandbox()
        cls.server = th.Server(default_dir=FIXTURES).start()
        cls.server.route("*", "/hello", lambda req: (200, {}, {"host": req.host}))

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def curl(self, url, *extra):
        # Without the CA variables of the environment, curl uses libcurl's own default: the
        # system bundle that the sandbox extends.
        clean = {k: v for k, v in os.environ.items()
                 if k not in ("CURL_CA_BUNDLE", "SSL_CERT_FILE", "SSL_CERT_DIR")}
        return th.run(["curl", "--silent", "--show-error", "--max-time", "10", *extra, url],
                      env=clean)

    def test_every_host_is_served_over_verified_https(self):
        for host in os.environ["SANDBOX_HOSTS"].split():
            with self.subTest(host=host):
                got = self.curl(f"https://{host}/hello")
                self.assertEqual(got.returncode, 0, got.stderr)
                self.assertEqual(got.stdout, f'{{"host": "{host}"}}')

    def test_wildcard_names_are_covered_by_the_certificate(self):
        host = f"other.sub.{th.settings.domain}"
        got = self.curl(f"https://{host}/hello", "--resolve", f"{host}:443:127.0.0.1")
        self.assertEqual(got.returncode, 0, got.stderr)

    def test_plain_http_and_fixture_files(self):
        got = self.curl(f"http://{th.settings.panel_host}/smoke.html")
        self.assertEqual(got.returncode, 0, got.stderr)
        self.assertIn("sandbox smoke page", got.stdout)
        missing = self.curl(f"https://{th.settings.panel_host}/nothing", "-o", "/dev/null",
                            "-w", "%{http_code}")
        self.assertEqual(missing.stdout, "404")

    def test_keyring_has_an_unlocked_default_login_collection(self):
        call = ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.secrets"]
        alias = th.run([*call, "/org/freedesktop/secrets",
                        "org.freedesktop.Secret.Service.ReadAlias", "string:default"])
        self.assertIn('"/org/freedesktop/secrets/collection/login"', alias.stdout, alias.stderr)
        locked = th.run([*call, "/org/freedesktop/secrets/collection/login",
                         "org.freedesktop.DBus.Properties.Get",
                         "string:org.freedesktop.Secret.Collection", "string:Locked"])
        self.assertIn("boolean false", locked.stdout, locked.stderr)

    def test_keyring_round_trip(self):
        attrs = ["service", "sandbox-smoke", "username", "u1"]
        stored = th.run(["secret-tool", "store", "--label=smoke", *attrs], input="s3cret")
        self.assertEqual(stored.returncode, 0, stored.stderr)
        found = th.run(["secret-tool", "lookup", *attrs])
        self.assertEqual((found.returncode, found.stdout), (0, "s3cret"), found.stderr)

    def test_stub_records_its_calls(self):
        th.stub("xdg-open", exit_code=3, stdout="opened\n")
        with th.Program("sh", ["-c", 'xdg-open "a b" c'], name="stub-user") as prog:
            self.assertEqual(prog.wait(10), 3)
            self.assertEqual(prog.stdout_text(), "opened\n")
        self.assertEqual(th.stub_calls("xdg-open"), [["a b", "c"]])
        th.unstub("xdg-open")
        self.assertFalse((th.stub_dir() / "xdg-open").exists())

    def test_webkit_loads_a_trusted_page_in_a_maximised_window(self):
        url = f"https://{th.settings.panel_host}/smoke.html"
        probe = th.Program(os.environ["WEBKIT_PROBE"], [url, "sandbox smoke"])
        try:
            report = self.server.wait_report(lambda r: r.data.get("page") == "smoke", 40)
            self.assertEqual(report.host, th.settings.panel_host)
            self.assertEqual(report.data["origin"], f"https://{th.settings.panel_host}")
            self.assertTrue(report.data["secure"])

            wid = th.wait_window("^sandbox smoke$")
            th.wait_until(lambda: th.is_maximized(wid), 10, what="a maximised window")
            geometry = th.window_geometry(wid)
            self.assertGreater(geometry.width, 1800)
            self.assertGreater(geometry.height, 900)
            # The page's background colour fills the window once WebKit has painted it.
            middle = (geometry.x + geometry.width // 2, geometry.y + geometry.height // 2)
            th.wait_until(lambda: th.screen_pixel(*middle) == PAGE_COLOUR, 20,
                          what="the page painted in the window")
            shot = th.screenshot(th.settings.sandbox_dir / "smoke.png")
            self.assertGreater(shot.stat().st_size, 0)
        finally:
            probe.kill()
            if probe.returncode not in (None, -9):
                print(probe.stderr_text())


if __name__ == "__main__":
    unittest.main(verbosity=2)
