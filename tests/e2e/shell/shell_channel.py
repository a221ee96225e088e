"""The shell layer end to end: the test host (tests/e2e/shell/shell_test_host.cpp) in a real
window, fixture pages on the sandbox's HTTPS server and on the local scheme that call commands
and post what they got to /__report."""

import os
import tempfile
import unittest
from pathlib import Path

import tolvo_harness as th

FIXTURES = Path(__file__).parent / "fixtures"
HOST = os.environ.get("SHELL_TEST_HOST", "")
PANEL = th.settings.panel_host


class ShellCase(unittest.TestCase):
    server = None

    @classmethod
    def setUpClass(cls):
        th.require_sandbox()
        if not HOST:
            th.skip("SHELL_TEST_HOST is not set")
        cls.server = th.Server(default_dir=FIXTURES).start()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def start(self, address, *args):
        data = tempfile.mkdtemp(prefix="shell-host-")
        env = {
            "GSETTINGS_BACKEND": "memory",
            "XDG_DATA_HOME": f"{data}/data",
            "XDG_CACHE_HOME": f"{data}/cache",
        }
        prog = th.Program(HOST, [address, "--local-dir", FIXTURES, *args], env=env,
                          name="shell_test_host")
        self.addCleanup(prog.kill)
        return prog

    def report(self, page, prog, timeout=60):
        try:
            return self.server.wait_report(
                lambda r: isinstance(r.data, dict) and r.data.get("page") == page
                and r.data.get("_run") is None and id(r) not in self.seen, timeout).data
        except TimeoutError:
            self.fail(f"no report from {page}; host stderr:\n{prog.stderr_text()}\n"
                      f"stdout:\n{prog.stdout_text()}")

    def setUp(self):
        # Reports of earlier tests stay in the server's list; only newer ones count.
        self.seen = {id(r) for r in self.server.reports}


class RoundTrip(ShellCase):
    def check_admitted_page(self, got):
        self.assertTrue(got["hasApi"])
        self.assertEqual(got["echo"], {"ok": {"a": 1, "list": [1, "two", None], "text": "é ✓"}})
        self.assertEqual(got["fail"], {"err": "failed on purpose"})
        self.assertEqual(got["unhandled"], {"err": "Command unhandled not found"})
        self.assertEqual(got["notListed"], {"err": "Command not_listed not allowed by ACL"})
        self.assertEqual(got["caseDiffers"], {"err": "Command Echo not allowed by ACL"})
        self.assertEqual(got["otherGroup"], {"err": "plugin window not found"})
        self.assertEqual(got["name"], {"ok": "shell-test-host"})
        self.assertEqual(got["version"], {"ok": "0.0.1"})
        self.assertEqual(got["identifier"], {"ok": "io.tolvo.test.shellhost"})
        # A body of another content type reaches the handler as bytes.
        self.assertEqual(got["bytes"], {"ok": {"bytes": 4}})
        # A returned text is a value for the page, never a script it runs.
        self.assertEqual(got["scriptText"],
                         {"ok": 'window.__answer_was_run = true; "</script>"'})
        self.assertFalse(got["answerWasRun"])
        self.assertEqual(got["blocking"], {"ok": 42})
        self.assertEqual(got["blockingFail"], {"err": "worker"})

    def test_remote_page_on_the_allowed_https_host(self):
        prog = self.start(f"https://{PANEL}/roundtrip.html")
        got = self.report("roundtrip", prog)
        self.assertEqual(got["origin"], f"https://{PANEL}")
        self.check_admitted_page(got)
        self.assertEqual(got["violations"], [])

    def test_local_page(self):
        report = f"https://{PANEL}/__report"
        prog = self.start(f"local:/roundtrip.html?report={report}")
        got = self.report("roundtrip", prog)
        self.assertEqual(got["origin"], "app://localhost")
        self.check_admitted_page(got)

    def test_fallback_route_when_a_page_policy_blocks_the_scheme(self):
        body = (FIXTURES / "roundtrip.html").read_bytes()
        self.server.route(PANEL, "/blocked/roundtrip.html", lambda req: (
            200, {"Content-Type": "text/html",
                  "Content-Security-Policy": "connect-src 'self'"}, body))
        self.server.route(PANEL, "/blocked/common.js", lambda req: (
            200, {"Content-Type": "text/javascript"}, (FIXTURES / "common.js").read_bytes()))
        prog = self.start(f"https://{PANEL}/blocked/roundtrip.html")
        got = self.report("roundtrip", prog)
        self.assertTrue(any(v.startswith("ipc:") for v in got["violations"]), got["violations"])
        self.check_admitted_page(got)

    def test_unwritable_names_and_arguments_are_rejected_on_both_routes(self):
        body = (FIXTURES / "unpaired.html").read_bytes()
        self.server.route(PANEL, "/blocked/unpaired.html", lambda req: (
            200, {"Content-Type": "text/html",
                  "Content-Security-Policy": "connect-src 'self'"}, body))
        self.server.route(PANEL, "/blocked/common.js", lambda req: (
            200, {"Content-Type": "text/javascript"}, (FIXTURES / "common.js").read_bytes()))
        for path in ("/unpaired.html", "/blocked/unpaired.html"):
            with self.subTest(path=path):
                self.seen = {id(r) for r in self.server.reports}
                prog = self.start(f"https://{PANEL}{path}")
                got = self.report("unpaired", prog)
                # The page policy sends the blocked copy's calls over the message route.
                self.assertEqual(any(v.startswith("ipc:") for v in got["violations"]),
                                 path.startswith("/blocked/"), got["violations"])
                self.assertEqual(got["badNameGives"], "promise")
                self.assertEqual(got["badName"], {"err": "command name is not valid UTF-8"})
                self.assertEqual(got["loneSurrogate"],
                                 {"err": "invalid IPC request body: not valid JSON"})
                self.assertIs(got["cyclic"], True)
                self.assertEqual(got["after"], {"ok": {"text": "é"}})
                prog.kill()

    def test_same_page_over_http_is_refused(self):
        prog = self.start(f"http://{PANEL}/roundtrip.html")
        got = self.report("roundtrip", prog)
        self.assertEqual(got["origin"], f"http://{PANEL}")
        self.assertEqual(got["echo"], {"err": "Command echo not allowed by ACL"})
        self.assertEqual(got["name"], {"err": "Command plugin:app|name not allowed by ACL"})

    def test_window_labels(self):
        for label, admitted in (("test-7", True), ("other", False), ("Main", False)):
            with self.subTest(label=label):
                self.seen = {id(r) for r in self.server.reports}
                prog = self.start(f"https://{PANEL}/roundtrip.html", "--label", label)
                got = self.report("roundtrip", prog)
                if admitted:
                    self.check_admitted_page(got)
                else:
                    self.assertEqual(got["echo"], {"err": "Command echo not allowed by ACL"})
                prog.kill()


class Safety(ShellCase):
    def test_wrong_invoke_key_gets_no_answer_and_the_log_holds_no_key(self):
        prog = self.start(f"https://{PANEL}/key.html")
        got = self.report("key", prog)
        self.assertEqual(got["good"], {"ok": {"n": 1}})
        self.assertNotIsInstance(got["scheme"], dict, "a wrong key was answered")
        self.assertNotIsInstance(got["notText"], dict, "a wrong key was answered")

        def dropped_lines():
            return [line for line in prog.stderr_text().splitlines()
                    if line.startswith("shell: dropped")]

        th.wait_until(lambda: len(dropped_lines()) >= 3, 20, what="three dropped calls")
        lines = dropped_lines()
        # The message posted by hand lacks the key that only the page API of the top frame has.
        self.assertEqual(sorted(lines), [
            "shell: dropped a call of ??echo: wrong invoke key",
            "shell: dropped a call of echo: not posted by the top frame",
            "shell: dropped a call of echo: wrong invoke key",
        ], prog.stderr_text())
        log = prog.stderr_text() + prog.stdout_text()
        self.assertEqual(len(got["key"]), 32)
        self.assertNotIn(got["key"], log)
        self.assertNotIn(got["wrong"], log)
        self.assertNotIn(got["key"][:8], "".join(lines))

    def serve_blocked(self, *names):
        """Serves the fixtures `names` under /blocked/ with a page policy that blocks the ipc
        scheme, so that their calls fall back to the message route."""
        for name in (*names, "common.js"):
            body = (FIXTURES / name).read_bytes()
            kind = "text/javascript" if name.endswith(".js") else "text/html"
            self.server.route(PANEL, f"/blocked/{name}", lambda req, body=body, kind=kind: (
                200, {"Content-Type": kind, "Content-Security-Policy": "connect-src 'self'"},
                body))

    def test_only_the_top_frame_is_served_on_the_message_route(self):
        self.serve_blocked("frame_caller.html")
        evil = "https://evil.example/frame_caller.html?frame=evil%26forge=1"
        prog = self.start(f"https://{PANEL}/frames.html?evil={evil}")
        got = self.report("frames", prog)
        self.assertEqual(got["globals"], ["__TL_SHELL_INTERNALS__", "__TL_SHELL__"])
        self.assertEqual(got["top"], {"ok": {"from": "top"}})
        frames = got["frames"]
        self.assertEqual(sorted(frames), ["blocked", "evil", "same"], "a frame did not report")
        # The scheme route judges each frame by its own origin.
        self.assertEqual(frames["evil"]["origin"], "https://evil.example")
        self.assertEqual(frames["evil"]["echo"], {"err": "Command echo not allowed by ACL"})
        self.assertEqual(frames["same"]["echo"], {"ok": {"from": "same"}})
        # A frame whose scheme route fails has no other: a clear rejection, no call.
        self.assertEqual(frames["blocked"]["echo"],
                         {"err": "the shell's command channel is not available in this frame"})
        # A message posted by hand from the other origin, with the invoke key, is dropped: no
        # answer, the command never runs, one log line without a key.
        self.assertIs(frames["evil"]["posted"], True)

        def dropped():
            return [line for line in prog.stderr_text().splitlines()
                    if line.startswith("shell: dropped")]

        def ran():
            return "note:" in prog.stdout_text()

        th.wait_until(lambda: dropped() or ran(), 20, what="the posted message to be handled")
        self.assertFalse(ran(), "the message of the other origin ran its command")
        self.assertEqual(dropped(), ["shell: dropped a call of note: not posted by the top frame"])
        self.assertNotIn(got["key"], prog.stderr_text() + prog.stdout_text())

    def test_page_api_keeps_the_key_from_page_traps_on_both_routes(self):
        self.serve_blocked("traps.html")
        for path in ("/traps.html", "/blocked/traps.html"):
            with self.subTest(path=path):
                self.seen = {id(r) for r in self.server.reports}
                prog = self.start(f"https://{PANEL}{path}")
                got = self.report("traps", prog)
                self.assertEqual(any(v.startswith("ipc:") for v in got["violations"]),
                                 path.startswith("/blocked/"), got["violations"])
                self.assertEqual(got["echo"], {"ok": {"n": 1}})
                self.assertEqual(got["bytes"], {"ok": {"bytes": 2}})
                self.assertEqual(got["seen"], [])
                prog.kill()

    def test_posted_message_of_a_page_that_is_leaving_keeps_its_own_address(self):
        # A refused page that has started a slow navigation to an admitted address is still
        # the caller until the new page is committed: its posted calls stay refused.
        body = (FIXTURES / "spoof.html").read_bytes()
        self.server.route(PANEL, "/spoof/spoof.html", lambda req: (
            200, {"Content-Type": "text/html",
                  "Content-Security-Policy": "connect-src 'self'"}, body))
        self.server.route(PANEL, "/spoof/common.js", lambda req: (
            200, {"Content-Type": "text/javascript"}, (FIXTURES / "common.js").read_bytes()))
        self.server.route(PANEL, "/spoof/slow.html", th.delayed(8, lambda req: (
            200, {"Content-Type": "text/html"}, b"<!doctype html><title>slow</title>")))
        prog = self.start(f"http://{PANEL}/spoof/spoof.html?to=https://{PANEL}/spoof/slow.html")
        got = self.report("spoof", prog)
        self.assertEqual(got["origin"], f"http://{PANEL}")
        refused = {"err": "Command echo not allowed by ACL"}
        self.assertEqual(got["before"], refused)
        self.assertEqual(got["during"], [refused] * 20)

    def test_bad_input_is_rejected_or_answered(self):
        prog = self.start(f"https://{PANEL}/badinput.html")
        got = self.report("badinput", prog, timeout=120)
        self.assertEqual(got["malformed"],
                         {"ok": {"status": 400,
                                 "body": '"invalid IPC request body: not valid JSON"'}})
        # Admission comes first: no command of the table has such a name.
        self.assertEqual(got["nonUtf8"],
                         {"ok": {"status": 400,
                                 "body": '"Command \ufffd\ufffdecho not allowed by ACL"'}})
        self.assertEqual(got["bigLength"], {"ok": 16 * 1024 * 1024})
        self.assertIs(got["bigEcho"], True)
        self.assertEqual(got["after"], {"ok": None})
        self.assertTrue(prog.running())


if __name__ == "__main__":
    unittest.main(verbosity=2)
