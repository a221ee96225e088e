"""Admission of page commands by the program's real permission table, through the real window
shell: a test host (config_acl_host) runs the shell with the real application context, opens
one window with a given label and address, and a probe script in that page calls commands and
reports the answers to the test server.

Run inside tests/sandbox: python3 acl_test.py [TestClass ...]; CONFIG_ACL_HOST names the host.
"""

import json
import os
import subprocess
import time
import unittest
from pathlib import Path

import tolvo_harness as th

HOST_BINARY = os.environ.get("CONFIG_ACL_HOST", "")
PANEL = th.settings.panel_host
SECOND = th.settings.second_host
DOMAIN = th.settings.domain
PANEL_PATH = "/app/ormelith?standalone=1&sv=1.0.0.13"
REPORT = f"https://{PANEL}/__report"
PROBE = (Path(__file__).parent / "probe.js").read_text()
PAGE = "<!DOCTYPE html><html><head><title>probe</title></head><body>probe page</body></html>"

# Commands that reach the program's handler (which answers them by name) and one shell query.
SAMPLE = ["tts_speak", "tolvo_window_ctl", "plugin:app|version"]


def refusal(name):
    return f"Command {name} not allowed by ACL"


class AclCase(unittest.TestCase):
    """Starts the server once per class and one host per probe."""

    _cases = 0

    @classmethod
    def setUpClass(cls):
        th.require_sandbox()
        if not HOST_BINARY:
            th.skip("CONFIG_ACL_HOST is not set")
        cls.server = th.Server().start()
        cls.server.route("*", "/*", lambda req: (200, {"Content-Type": "text/html"}, PAGE))

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def probe(self, label, address, names, timeout=60.0):
        """The report of the page at `address` in a window labelled `label` after it called
        `names`: {name: result} and the whole report."""
        AclCase._cases += 1
        case = f"{type(self).__name__}-{AclCase._cases}"
        script = (
            PROBE.replace("__CASE__", json.dumps(case))
            .replace("__NAMES__", json.dumps(names))
            .replace("__REPORT__", json.dumps(REPORT))
        )
        script_path = th.settings.sandbox_dir / f"probe-{case}.js"
        script_path.write_text(script)
        with th.Program(HOST_BINARY, [label, address, script_path], name=f"acl-{case}") as host:
            deadline = time.monotonic() + timeout
            while True:
                found = [r for r in self.server.reports
                         if isinstance(r.data, dict) and r.data.get("case") == case]
                if found:
                    report = found[0].data
                    break
                if not host.running():
                    self.fail(f"host ended with {host.returncode} before reporting; "
                              f"stderr:\n{host.stderr_text()}")
                if time.monotonic() > deadline:
                    self.fail(f"no report from {label} at {address} within {timeout}s; "
                              f"stderr:\n{host.stderr_text()}")
                time.sleep(0.1)
        self.assertNotIn("failure", report, report)
        self.assertEqual([r["name"] for r in report["results"]], names)
        return {r["name"]: r for r in report["results"]}, report

    def assert_admitted(self, results, names=None):
        """Each command was answered by its handler: own ones by their name, the shell's app
        version query by the configuration's version."""
        for name in names or results:
            result = results[name]
            if name == "plugin:app|version":
                self.assertEqual(result, {"name": name, "ok": True, "value": "1.0.0"})
            else:
                self.assertEqual(result, {"name": name, "ok": True, "value": name})

    def assert_refused(self, results, names=None):
        for name in names or results:
            self.assertEqual(results[name], {"name": name, "ok": False, "error": refusal(name)})


class Origins(AclCase):
    def test_panel_page_over_https_may_call_every_key(self):
        keys = subprocess.run([HOST_BINARY, "--keys"], capture_output=True, text=True,
                              timeout=30, check=True).stdout.split()
        self.assertEqual(len(keys), 118)
        results, _ = self.probe("main", f"https://{PANEL}{PANEL_PATH}", keys)
        for name in keys:
            with self.subTest(name=name):
                self.assertNotEqual(results[name].get("error"), refusal(name))
        own = [k for k in keys if not k.startswith("plugin:") and not k.startswith("pemi_")]
        self.assertEqual(len(own), 23)
        self.assert_admitted(results, own)
        for name in ("pemi_devtools", "pemi_private_window", "pemi_set_options"):
            self.assertEqual(results[name],
                             {"name": name, "ok": False, "error": f"Command {name} not found"})
        self.assertEqual(results["plugin:app|name"]["value"], "Tolvo-ormelith")
        self.assertEqual(results["plugin:app|version"]["value"], "1.0.0")
        self.assertEqual(results["plugin:app|identifier"]["value"], "io.tolvo.desktop.ormelith")

    def test_names_outside_the_table_are_refused(self):
        names = [
            "plugin:window|set_size",  # a window command that is not a read-only query
            "plugin:window|close",
            "plugin:window|create",
            "TTS_SPEAK",  # differs from a key only in case
            "Tts_speak",
            "plugin:app|Version",
            "plugin:APP|version",
            "tolvo_teleport",
        ]
        results, _ = self.probe("main", f"https://{PANEL}{PANEL_PATH}", names)
        self.assert_refused(results)

    def test_pages_of_the_platform_are_admitted_over_https_only(self):
        cases = [
            (f"https://{SECOND}/store?x=1", True),
            (f"https://sub.{DOMAIN}/", True),
            (f"https://deep.sub.{DOMAIN}/a/b#c", True),
            (f"http://{PANEL}{PANEL_PATH}", False),
            (f"https://{DOMAIN}/", False),  # the bare domain matches no pattern
            ("https://evil.example/", False),
        ]
        for address, admitted in cases:
            with self.subTest(address=address):
                results, report = self.probe("main", address, SAMPLE + ["pemi_devtools"])
                self.assertTrue(report["href"].startswith(address.split("#")[0]), report)
                if admitted:
                    self.assert_admitted(results, SAMPLE)
                else:
                    self.assert_refused(results)


class Labels(AclCase):
    def test_window_labels_decide_admission(self):
        cases = [
            ("main", True),
            ("tolvo-battle-x", True),
            ("private-y", True),
            ("tolvo-game", False),  # the default label of extra windows
            ("Main", False),
        ]
        speech = ["tts_available", "tts_speak", "tts_stop"]
        for label, admitted in cases:
            with self.subTest(label=label):
                results, _ = self.probe(label, f"https://{PANEL}{PANEL_PATH}", SAMPLE + speech)
                if admitted:
                    self.assert_admitted(results)
                else:
                    self.assert_refused(results)


class LocalContent(AclCase):
    def test_local_page_in_the_main_window_is_admitted_and_is_the_placeholder(self):
        placeholder = (Path(th.settings.source_dir) / "config/dist-stub/index.html").read_text()
        results, report = self.probe("main", "app://localhost/index.html",
                                     SAMPLE + ["plugin:app|name"])
        self.assert_admitted(results, SAMPLE)
        self.assertEqual(results["plugin:app|name"]["value"], "Tolvo-ormelith")
        self.assertEqual(report["href"], "app://localhost/index.html")
        self.assertEqual(report["status"], 200)
        self.assertEqual(report["page"], placeholder)
        self.assertIsNone(report["csp"])

    def test_local_page_in_another_window_is_refused(self):
        results, _ = self.probe("tolvo-game", "app://localhost/index.html", SAMPLE)
        self.assert_refused(results)


if __name__ == "__main__":
    unittest.main(verbosity=2)
