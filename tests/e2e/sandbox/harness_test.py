"""The harness's server answers as tests rely on: routes before files, query and body reach
a route, late answers, the report endpoint with CORS, and bounded waits that show what came."""

import json
import socket
import ssl
import unittest
import urllib.error
import urllib.request

import tolvo_harness as th

HOST = th.settings.panel_host


def fetch(url, data=None, method=None, headers=None, timeout=10):
    """(status, headers, body) of one request, with the system's (sandbox's) trust."""
    req = urllib.request.Request(url, data=data, method=method, headers=headers or {})
    try:
        with urllib.request.urlopen(req, timeout=timeout) as answer:
            return answer.status, answer.headers, answer.read()
    except urllib.error.HTTPError as err:
        return err.code, err.headers, err.read()


class HarnessServer(unittest.TestCase):
    def setUp(self):
        th.require_sandbox()
        self.server = th.Server().start()
        self.addCleanup(self.server.stop)

    def test_route_gets_the_request_and_its_answer_is_sent(self):
        def echo(req):
            return 201, {"X-Seen": req.host}, {"method": req.method, "q": req.query,
                                               "body": req.body.decode(), "h": req.headers["x-a"]}

        self.server.route(HOST, "/echo", echo)
        status, headers, body = fetch(f"https://{HOST}/echo?a=1&a=2&b=", b"hi",
                                      headers={"X-A": "v"})
        self.assertEqual((status, headers["X-Seen"]), (201, HOST))
        self.assertEqual(json.loads(body),
                         {"method": "POST", "q": {"a": ["1", "2"], "b": [""]}, "body": "hi",
                          "h": "v"})
        logged = self.server.wait_request(lambda r: r.path == "/echo", 1)
        self.assertEqual((logged.scheme, logged.body), ("https", b"hi"))

    def test_routes_by_host_prefix_and_wildcard(self):
        self.server.route("*", "/any", lambda req: (200, {}, "any"))
        self.server.route(HOST, "/api/*", lambda req: (200, {}, "api " + req.path))
        other = f"store.{th.settings.domain}"
        cases = [
            (f"https://{HOST}/any", 200, b"any"),
            (f"http://{other}/any", 200, b"any"),
            (f"https://{HOST}/api/v1/x", 200, b"api /api/v1/x"),
            (f"https://{other}/api/v1/x", 404, b"not found"),
        ]
        for url, status, body in cases:
            with self.subTest(url=url):
                got = fetch(url)
                self.assertEqual((got[0], got[2]), (status, body))

    def test_a_failing_route_answers_500(self):
        self.server.route(HOST, "/boom", lambda req: 1 / 0)
        self.assertEqual(fetch(f"https://{HOST}/boom")[0], 500)

    def test_a_delayed_route_makes_a_client_time_out(self):
        self.server.route(HOST, "/slow", th.never())
        with self.assertRaises((TimeoutError, socket.timeout, urllib.error.URLError)):
            fetch(f"https://{HOST}/slow", timeout=0.5)

    def test_reports_are_recorded_in_order_with_cors(self):
        origin = {"Origin": "https://evil.example"}
        status, headers, _ = fetch(f"https://{HOST}/__report", method="OPTIONS", headers=origin)
        self.assertEqual((status, headers["Access-Control-Allow-Origin"]), (204, "*"))
        for n in (1, 2):
            fetch(f"https://{HOST}/__report", json.dumps({"n": n}).encode(), headers=origin)
        fetch("http://other.example/__report", b"not json")
        self.assertEqual(self.server.wait_report(lambda r: r.data == {"n": 2}, 1).host, HOST)
        self.assertEqual([r.data for r in self.server.reports],
                         [{"n": 1}, {"n": 2}, "not json"])
        with self.assertRaisesRegex(TimeoutError, "not json"):
            self.server.wait_report(lambda r: r.data == {"n": 3}, 0.2)

    def test_the_certificate_is_refused_without_the_sandbox_ca(self):
        context = ssl.create_default_context(cafile=th.settings.sandbox_dir / "tls/server.pem")
        with self.assertRaises(urllib.error.URLError):
            urllib.request.urlopen(f"https://{HOST}/", context=context, timeout=5)


class HarnessProgram(unittest.TestCase):
    def test_wait_kill_and_output(self):
        th.require_sandbox()
        prog = th.Program("sh", ["-c", 'echo out; echo "$EXTRA" >&2; exit 4'],
                          env={"EXTRA": "err"})
        self.assertEqual(prog.wait(10), 4)
        self.assertEqual((prog.stdout_text(), prog.stderr_text()), ("out\n", "err\n"))

        sleeper = th.Program("sleep", ["60"])
        with self.assertRaises(TimeoutError):
            sleeper.wait(0.2)
        sleeper.kill()
        self.assertEqual(sleeper.returncode, -9)


if __name__ == "__main__":
    unittest.main(verbosity=2)
