"""The install bridge's page protocol in the real program, as far as it is decided before the
native commands: where the bridge answers, which messages it hears, the reply format and
order, refused package addresses, names that are not valid percent-encoding, and downloads
that fail on their status, all seen by the store fixture page on the platform's store host."""

import unittest

import tolvo_harness as th
from store_env import (
    DOMAIN,
    STORE,
    STORE_HOST,
    STORE_PATH,
    StoreCase,
    end_of,
    of_key,
    package_url,
    request,
    states,
)

HELLO = {"tolvoVesketReply": 1, "op": "hello", "ok": True}
HELLO_KEYS = ["tolvoVesketReply", "op", "ok"]
END_KEYS = ["tolvoVesketReply", "op", "key", "state", "reason"]
STATE_KEYS = ["tolvoVesketReply", "op", "key", "state"]
REFUSED = "http://plain.example/a.AppImage"


def hellos(replies):
    return [r for r in replies if r["op"] == "hello"]


class Activation(StoreCase):
    def test_the_bridge_answers_on_the_store_path_and_below_it_only(self):
        # [path on the store host, whether the bridge answers there]
        cases = [
            (STORE_PATH, True),
            (STORE_PATH + "/x", True),
            (STORE_PATH + "/x/y?from=catalogue", True),
            (STORE_PATH + "?tab=apps", True),
            (STORE_PATH + "-old", False),
            ("/app/vesket", False),
            ("/app/Vesket-Desktop", False),
            ("/app/x" + STORE_PATH, False),
        ]
        page = self.start_store(cases[0][0])
        for path, answers in cases:
            with self.subTest(path=path):
                if page.href != STORE + path:
                    page = page.open(self.env, path)
                at_start = page.replies()
                page.post(
                    request("hello"),
                    request("install", key="refused", url=REFUSED),
                )
                replies = page.replies()
                if not answers:
                    self.assertEqual((at_start, replies), ([], []))
                    continue
                self.assertEqual(at_start, [HELLO], "one hello at start")
                self.assertEqual(at_start[0].keys_in_order, HELLO_KEYS)
                self.assertEqual(replies[:2], [HELLO, HELLO], "and one per hello request")
                self.assertEqual(replies[1].keys_in_order, HELLO_KEYS)
                self.assertEqual(states(replies, "refused"), ["failed"])
                self.assertEqual(len(replies), 3)


class Requests(StoreCase):
    def test_only_requests_of_the_page_itself_are_heard(self):
        page = self.start_store()
        self.assertEqual(page.replies(), [HELLO])
        ignored = [
            {"tolvoVesket": "1", "op": "hello"},
            {"tolvoVesket": 2, "op": "hello"},
            {"tolvoVesket": True, "op": "hello"},
            {"op": "hello"},
            "hello",
            None,
            [1, "hello"],
            request("bogus"),
            request("Hello"),
            request(None),
            request("cancel", key="no such job"),
            request("cancel"),
        ]
        for message in ignored:
            with self.subTest(message=message):
                page.post(message)
                self.assertEqual(page.replies(), [HELLO])

        # Frames on the store's own host, another of the platform's hosts and another domain
        # post hello, installed and install requests to the store page.
        for host in (STORE_HOST, f"sub.{DOMAIN}", "evil.example"):
            with self.subTest(frame=host):
                page.do("frame", src=f"https://{host}/vesket_post.html")
                self.assertEqual(page.replies(), [HELLO])

        page.post(request("hello"))
        self.assertEqual(page.replies(), [HELLO, HELLO], "the bridge still answers")


class Addresses(StoreCase):
    def test_a_package_address_off_the_platform_fails_at_once(self):
        store = f"store.{DOMAIN}"
        refused = [
            f"http://{store}/pkg/tolvo.AppImage",
            f"ftp://{store}/pkg/tolvo.AppImage",
            f"https://evil.example/pkg/tolvo.AppImage",
            f"https://evil.example/x?https://{store}/",
            f"https://evil.example/{store}/pkg/tolvo.AppImage",
            f"https://{store}:443/pkg/tolvo.AppImage",
            f"https://{store}:8443/pkg/tolvo.AppImage",
            f"https://user@{store}/pkg/tolvo.AppImage",
            f"https://user:secret@{store}/pkg/tolvo.AppImage",
            f"https://{store}.evil.example/pkg/tolvo.AppImage",
            f"https://evil{DOMAIN}/pkg/tolvo.AppImage",
            f"https://under_score.{DOMAIN}/pkg/tolvo.AppImage",
            f"https://{store}",
            f"https://{store}?x=/",
            f"https://{store}#/pkg",
            f" https://{store}/pkg/tolvo.AppImage",
            f"//{store}/pkg/tolvo.AppImage",
            "/pkg/tolvo.AppImage",
            "",
            None,
            42,
            [f"https://{store}/pkg/tolvo.AppImage"],
        ]
        page = self.start_store()
        for index, url in enumerate(refused):
            key = f"refused-{index}"
            with self.subTest(url=url):
                page.post(request("install", key=key, url=url))
                replies = of_key(page.replies(), key)
                self.assertEqual(
                    replies,
                    [
                        {
                            "tolvoVesketReply": 1,
                            "op": "state",
                            "key": key,
                            "state": "failed",
                            "reason": "not a Tolvo address",
                        }
                    ],
                )
                self.assertEqual(replies[0].keys_in_order, END_KEYS)
        page.post(request("install", key="absent"))
        self.assertEqual(states(page.replies(), "absent"), ["failed"], "an absent address")
        self.assertEqual(self.env.package_requests(), [], "no package was asked for")

    def test_a_last_segment_that_is_not_percent_encoding_fails_the_job(self):
        page = self.start_store()
        # [address, the segment the bridge decodes]
        cases = [
            (package_url("tolvo%E0%A4%A.AppImage"), "tolvo%E0%A4%A.AppImage"),
            (package_url("%zz.deb"), "%zz.deb"),
            (package_url("tolvo%"), "tolvo%"),
            (package_url("%C0%AF.AppImage?v=1"), "%C0%AF.AppImage"),
        ]
        for index, (url, segment) in enumerate(cases):
            key = f"bad-{index}"
            with self.subTest(url=url):
                message = page.do("decodeError", text=segment)["message"]
                self.assertTrue(message, "the segment is not valid percent-encoding")
                replies = page.run_job(key, url=url)
                self.assertEqual(of_key(replies, key), [end_of(replies, key)], "one reply")
                self.assertEqual(
                    (end_of(replies, key)["state"], end_of(replies, key)["reason"]),
                    ("failed", message),
                )
                self.assertEqual(end_of(replies, key).keys_in_order, END_KEYS)
        # The key serves a new install as any other.
        self.env.serve_package("again.AppImage", b"", status=404)
        replies = page.run_job("bad-0", url=package_url("again.AppImage"))
        self.assertEqual(states(replies, "bad-0")[-2:], ["downloading", "failed"])
        self.assertEqual(end_of(replies, "bad-0")["reason"], "download 404")
        self.assertEqual(len(self.env.package_requests()), 1, "only the good name was fetched")


class Downloads(StoreCase):
    def test_a_download_without_a_usable_answer_fails_with_its_status(self):
        # The store's session cookie, for all of the platform's hosts.
        cookie = f"store_session=s3cr3t; Domain={DOMAIN}; Path=/; Secure"
        headers = {"Set-Cookie": cookie, "Content-Type": "text/html"}
        self.env.serve("/session", lambda req: (200, headers, "<p>signed in</p>"))
        page = self.start_store()
        page.do("frame", src="/session")
        # [package name, host, status served]; the query of the address is not decoded.
        cases = [
            ("missing.AppImage", STORE_HOST, 404),
            ("broken.deb", STORE_HOST, 500),
            ("other-host.AppImage", f"deep.sub.{DOMAIN}", 403),
            ("upper-case-host.AppImage", STORE_HOST.upper(), 410),
        ]
        for index, (name, host, status) in enumerate(cases):
            key = f"status-{index}"
            with self.subTest(name=name, status=status):
                body = b"" if status == 204 else b"no package here"
                self.env.serve_package(name, body, host.lower(), status)
                url = package_url(name, host) + "?ref=%zz"
                replies = page.run_job(key, url=url)
                self.assertEqual(states(replies, key), ["downloading", "failed"])
                self.assertEqual(of_key(replies, key)[0].keys_in_order, STATE_KEYS)
                self.assertEqual(end_of(replies, key)["reason"], f"download {status}")
                self.assertEqual(end_of(replies, key).keys_in_order, END_KEYS)
                asked = self.env.package_requests(name)
                self.assertEqual(len(asked), 1)
                self.assertIn("store_session=s3cr3t", asked[0].headers.get("cookie", ""))

    def test_a_package_redirected_off_the_platform_fails_as_not_a_tolvo_address(self):
        def moved(to):
            return lambda req: (302, {"Location": to}, b"")

        evil = "https://evil.example/pkg/tolvo.AppImage"
        self.env.serve_package("tolvo.AppImage", b"not the store's package", "evil.example")
        self.env.serve("/pkg/moved-off.AppImage", moved(evil))
        self.env.serve_package("gone.AppImage", b"", f"deep.sub.{DOMAIN}", 404)
        within = package_url("gone.AppImage", f"deep.sub.{DOMAIN}")
        self.env.serve("/pkg/moved-within.AppImage", moved(within))
        page = self.start_store()
        # [package asked for, reason]
        cases = [
            ("moved-off.AppImage", "not a Tolvo address"),
            ("moved-within.AppImage", "download 404"),
        ]
        for name, reason in cases:
            with self.subTest(name=name):
                replies = page.run_job(name, url=package_url(name))
                self.assertEqual(states(replies, name), ["downloading", "failed"])
                self.assertEqual(end_of(replies, name)["reason"], reason)
        self.assertEqual(len(self.env.package_requests("tolvo.AppImage")), 1, "redirect followed")

    def test_objects_a_page_replaces_later_are_not_used(self):
        page = self.start_store()
        page.do("divert")
        self.env.serve_package("gone.AppImage", b"", status=404)
        replies = page.run_job("diverted", url=package_url("gone.AppImage"))
        self.assertEqual(states(replies, "diverted"), ["downloading", "failed"])
        self.assertEqual(end_of(replies, "diverted")["reason"], "download 404")
        self.assertEqual(page.do("diverted")["diverted"], [])
        self.assertEqual(len(self.env.package_requests("gone.AppImage")), 1)


if __name__ == "__main__":
    th.require_program()
    unittest.main(verbosity=2)
