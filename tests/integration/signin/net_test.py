"""The sign-in server calls against a real HTTPS server on loopback (the sandbox maps the
sign-in API host to 127.0.0.1 and trusts its CA), and sign-out everywhere with the real
keyring."""

import json
import os
import ssl
import subprocess
import tempfile
import threading
import time
import unittest
from pathlib import Path

import keyring
import probe
import tolvo_harness as harness

API = harness.settings.signin_api_host
USER_AGENT = "TolvoDesktop-Signin/0.1.0"
PLAIN_HEADERS = {"host", "user-agent", "accept", "content-type", "content-length"}
TICKET = "ticket-0123456789"  # 17 bytes
TOKEN = "stored-refresh-token-0123456789"

PATHS = {
    "refresh": "/api/auth/refresh",
    "mint": "/api/sso/ticket",
    "exchange": "/api/sso/client-session",
}
GOOD_ANSWERS = {
    "refresh": {"token": "access-1", "refreshToken": "rotated-1"},
    "mint": {"ticket": TICKET},
    "exchange": {"user": {"id": "user-1"}, "token": "access-2", "refreshToken": "rotated-2"},
}


def answer(status, body=None, headers=None):
    return lambda req: (status, headers or {}, body)


class ServerCallTest(unittest.TestCase):
    def setUp(self):
        self.server = harness.Server().start()

    def tearDown(self):
        self.server.stop()

    def call(self, op, arg, **kwargs):
        return probe.run(op, arg, **kwargs)

    def only_request(self):
        self.assertEqual(len(self.server.requests), 1, self.server.requests)
        return self.server.requests[0]

    def test_refresh_request_and_answer(self):
        self.server.route(API, PATHS["refresh"], answer(200, {**GOOD_ANSWERS["refresh"], "x": 1}))
        # A long token makes a body above 1 KiB, which must still go out at once, unchanged.
        token = "a+b/c=" * 500
        outcome = self.call("refresh", token)
        self.assertEqual(outcome, {"result": "ok", "token": "access-1", "refreshToken": "rotated-1"})
        req = self.only_request()
        self.assertEqual((req.scheme, req.method, req.host, req.path), ("https", "POST", API, PATHS["refresh"]))
        self.assertEqual(req.body, b'{"refreshToken":"' + token.encode() + b'"}')
        self.assertEqual(set(req.headers), PLAIN_HEADERS)
        self.assertEqual(req.headers["content-type"], "application/json")
        self.assertEqual(req.headers["user-agent"], USER_AGENT)
        self.assertEqual(req.headers["content-length"], str(len(req.body)))

    def test_mint_sends_the_bearer_token(self):
        self.server.route(API, PATHS["mint"], answer(200, GOOD_ANSWERS["mint"]))
        outcome = self.call("mint", " access token ")
        self.assertEqual(outcome, {"result": "ok", "ticket": TICKET})
        req = self.only_request()
        self.assertEqual((req.method, req.path), ("POST", PATHS["mint"]))
        self.assertEqual(req.body, b'{"panel":"pemi-desktop"}')
        self.assertEqual(set(req.headers), PLAIN_HEADERS | {"authorization"})
        self.assertEqual(req.headers["authorization"], "Bearer  access token ")
        self.assertEqual(req.headers["user-agent"], USER_AGENT)

    def test_exchange_request_and_answer(self):
        self.server.route(API, PATHS["exchange"], answer(200, GOOD_ANSWERS["exchange"]))
        outcome = self.call("exchange", TICKET)
        self.assertEqual(
            outcome,
            {"result": "ok", "id": "user-1", "token": "access-2", "refreshToken": "rotated-2"},
        )
        req = self.only_request()
        self.assertEqual(req.body, b'{"ticket":"' + TICKET.encode() + b'"}')
        self.assertEqual(set(req.headers), PLAIN_HEADERS)

    def test_status_classes(self):
        cases = [
            (401, GOOD_ANSWERS, "refused"),
            (403, "not json", "refused"),
            (500, GOOD_ANSWERS, "unavailable"),
            (404, "", "unavailable"),
            (302, "", "unavailable"),
            (200, "not json", "bad-reply"),
            (200, "", "bad-reply"),
            (204, None, "bad-reply"),
        ]
        for op, path in PATHS.items():
            for status, body, error in cases:
                with self.subTest(op=op, status=status, body=body):
                    self.server.requests.clear()
                    payload = body[op] if isinstance(body, dict) else body
                    redirect = {"Location": f"https://{API}{path}"} if status == 302 else None
                    self.server.route(API, path, answer(status, payload, redirect))
                    outcome = self.call(op, "argument-value")
                    self.assertEqual(outcome, {"result": "error", "error": error})
                    self.only_request()  # no retry, no redirect followed

    def test_required_answer_fields(self):
        u = {"id": "user-1"}
        cases = [
            ("refresh", {}, False),
            ("refresh", {"token": "a"}, False),
            ("refresh", {"refreshToken": "b"}, False),
            ("refresh", {"token": 5, "refreshToken": "b"}, False),
            ("refresh", [], False),
            ("refresh", {"token": "", "refreshToken": ""}, True),
            ("mint", {"ticket": "x" * 15}, False),
            ("mint", {"ticket": "x" * 16}, True),
            ("mint", {"ticket": None}, False),
            ("mint", {}, False),
            ("exchange", {"user": {"id": ""}, "token": "t", "refreshToken": "r"}, False),
            ("exchange", {"user": u, "token": "", "refreshToken": "r"}, True),
            ("exchange", {"token": "t", "refreshToken": "r"}, False),
            ("exchange", {"user": "user-1", "token": "t", "refreshToken": "r"}, False),
            ("exchange", {"user": {"id": 5}, "token": "t", "refreshToken": "r"}, False),
            ("exchange", {"user": u, "refreshToken": "r"}, False),
            ("exchange", {"user": u, "token": "t"}, False),
            ("exchange", {"user": u, "token": "t", "refreshToken": None}, False),
        ]
        for op, body, accepted in cases:
            with self.subTest(op=op, body=body):
                self.server.route(API, PATHS[op], answer(200, body))
                outcome = self.call(op, "argument-value")
                if accepted:
                    self.assertEqual(outcome["result"], "ok", outcome)
                else:
                    self.assertEqual(outcome, {"result": "error", "error": "bad-reply"})

    def test_answer_later_than_eight_seconds_is_unavailable(self):
        self.server.route(API, PATHS["refresh"], harness.delayed(12, answer(200, GOOD_ANSWERS["refresh"])))
        started = time.monotonic()
        outcome = self.call("refresh", TOKEN, timeout=25)
        self.assertEqual(outcome, {"result": "error", "error": "unavailable"})
        # The client's own 8 s limit ended the wait, not anything sooner.
        self.assertGreaterEqual(time.monotonic() - started, 7.5)

    def test_bearer_with_line_breaks_is_never_sent(self):
        self.server.route(API, PATHS["mint"], answer(200, GOOD_ANSWERS["mint"]))
        for token in ["tok\r\nX-Injected: 1", "tok\nX-Injected: 1", "tok\r"]:
            with self.subTest(token=token):
                outcome = self.call("mint", token)
                self.assertEqual(outcome, {"result": "error", "error": "unavailable"})
        self.assertEqual(self.server.requests, [])


class TransportTest(unittest.TestCase):
    """No trusted server on the sign-in API's address."""

    def test_no_server_is_unavailable(self):
        for op in PATHS:
            with self.subTest(op=op):
                self.assertEqual(self.call(op), {"result": "error", "error": "unavailable"})

    def test_untrusted_certificate_is_unavailable(self):
        with tempfile.TemporaryDirectory() as tmp:
            cert, key = Path(tmp) / "cert.pem", Path(tmp) / "key.pem"
            subprocess.run(
                ["openssl", "req", "-x509", "-nodes", "-newkey", "ec",
                 "-pkeyopt", "ec_paramgen_curve:prime256v1", "-days", "1",
                 "-keyout", key, "-out", cert, "-subj", f"/CN={API}",
                 "-addext", f"subjectAltName=DNS:{API}"],
                check=True, capture_output=True, timeout=30,
            )
            os.environ["SANDBOX_CERT"], saved_cert = str(cert), os.environ["SANDBOX_CERT"]
            os.environ["SANDBOX_KEY"], saved_key = str(key), os.environ["SANDBOX_KEY"]
            try:
                server = harness.Server().start()
            finally:
                os.environ["SANDBOX_CERT"], os.environ["SANDBOX_KEY"] = saved_cert, saved_key
            try:
                server.route(API, PATHS["refresh"], answer(200, GOOD_ANSWERS["refresh"]))
                self.assertEqual(self.call("refresh"), {"result": "error", "error": "unavailable"})
                self.assertEqual(server.requests, [], "a request went over an unverified connection")
            finally:
                server.stop()

    def call(self, op):
        return probe.run(op, "argument-value")


class SignOutTest(unittest.TestCase):
    def setUp(self):
        keyring.clear_all()
        self._tmp = tempfile.TemporaryDirectory(prefix="signin-dir-")
        self.dir = Path(self._tmp.name) / "tolvo-signin"
        self.env = {"TOLVO_SIGNIN_DIR": str(self.dir)}
        self.server = harness.Server().start()
        self.server.route(API, "/api/auth/logout", answer(200, {}))

    def tearDown(self):
        self.server.stop()
        self._tmp.cleanup()

    def marker(self):
        return int((self.dir / "signed-out-at").read_text())

    def sign_out(self, env=None):
        return probe.run("signout", env={**self.env, **(env or {})})

    def store(self, token=TOKEN):
        self.assertEqual(probe.run("store-record", "user-1", token), {"result": "ok"})

    def test_with_a_record_logs_out_clears_and_marks(self):
        self.store()
        before = int(time.time() * 1000)
        self.assertEqual(self.sign_out(), {"result": "ok", "removed": True})
        logout = self.server.requests
        self.assertEqual(len(logout), 1, logout)
        self.assertEqual(logout[0].path, "/api/auth/logout")
        self.assertEqual(logout[0].body, b'{"everywhere":true,"refreshToken":"' + TOKEN.encode() + b'"}')
        self.assertEqual(set(logout[0].headers), PLAIN_HEADERS)
        self.assertEqual(keyring.items(), [])
        self.assertGreaterEqual(self.marker(), before)
        self.assertRegex((self.dir / "signed-out-at").read_text(), r"^\d+\n$")
        self.assertFalse((self.dir / "device.lock").exists())

    def test_without_a_record_sends_nothing_and_still_marks(self):
        self.dir.mkdir(parents=True)
        ahead = int(time.time() * 1000) + 3_600_000
        (self.dir / "signed-out-at").write_text(f"{ahead}\n")
        self.assertEqual(self.sign_out(), {"result": "ok", "removed": False})
        self.assertEqual(self.server.requests, [])
        self.assertEqual(self.marker(), ahead + 1)

    def test_failed_logout_does_not_stop_the_local_sign_out(self):
        for route in [answer(500, "oops"), answer(401, {})]:
            with self.subTest(route=route):
                self.store()
                self.server.route(API, "/api/auth/logout", route)
                self.assertEqual(self.sign_out(), {"result": "ok", "removed": True})
                self.assertEqual(keyring.items(), [])
        self.server.stop()
        self.store()
        self.assertEqual(self.sign_out(), {"result": "ok", "removed": True})
        self.assertEqual(keyring.items(), [])

    def test_lock_held_elsewhere_is_busy(self):
        self.store()
        with probe.Holder(self.dir) as holder:
            self.assertEqual(holder.outcome["result"], "acquired")
            self.assertEqual(self.sign_out(), {"result": "error", "error": "busy"})
        self.assertEqual(len(keyring.items()), 1, "the record must stay")
        self.assertFalse((self.dir / "signed-out-at").exists())
        self.assertEqual(self.server.requests, [])

    def test_no_secret_service_is_no_vault(self):
        self.assertEqual(
            self.sign_out(env=keyring.env_without_bus()), {"result": "error", "error": "no-vault"}
        )
        self.assertFalse((self.dir / "device.lock").exists(), "the lock must be released")
        self.assertFalse((self.dir / "signed-out-at").exists())


if __name__ == "__main__":
    harness.require_sandbox()
    unittest.main(verbosity=2)
