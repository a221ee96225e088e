"""The five sign-in commands in the real program, called by the driver page through the page
API: the page check, the switch, the record work under device.lock against the auth API and
the real keyring, their error words and their lines."""

import os
import time
import unittest

from signin_env import (
    BUILTIN_PANEL,
    PANEL,
    TICKET,
    TOKEN,
    SigninCase,
    answer,
    has_cookie,
    keyring,
    open_extra_window,
    own_window_cookie,
    plant_record,
    stored,
    th,
)

MINTED = "minted-refresh-token-0123456789"
EXCHANGED = {"user": {"id": "user-7"}, "token": "access-from-exchange", "refreshToken": MINTED}
DOMAIN = th.settings.domain


class Commands(SigninCase):
    def route_good_server(self):
        self.route("ticket", answer(200, {"ticket": TICKET}))
        self.route("exchange", answer(200, EXCHANGED))
        self.route("logout", answer(200, {}))

    def records(self):
        return [(r["user_id"], r["refresh_token"]) for r in stored()]

    def test_state_tells_whether_a_valid_record_is_stored(self):
        page = self.start()
        cases = [
            ("none", None, False),
            ("valid", keyring.record_text("user-1", TOKEN), True),
            ("another version", keyring.record_text("user-1", TOKEN, v=2), False),
            ("not JSON", "{", False),
        ]
        for what, secret, signed_in in cases:
            with self.subTest(what):
                keyring.clear_all()
                if secret is not None:
                    keyring.plant(secret)
                self.assertEqual(page.invoke("tolvo_signin_state"), (True, {"signed_in": signed_in}))
        self.assertEqual(self.api_requests(), [])
        self.assertEqual(self.lines(), ["start: own sign-in (no-record)"])

    def test_mint_and_share_store_the_record_of_the_answer(self):
        self.route_good_server()
        page = self.start()
        # The token goes out exactly as the page gave it, spaces and all.
        self.assertEqual(page.invoke("tolvo_signin_mint", {"access": " access token "}), (True, True))
        ticket, exchange = self.api_requests()
        self.assertEqual((ticket.path, ticket.body), ("/api/sso/ticket", b'{"panel":"pemi-desktop"}'))
        self.assertEqual(ticket.headers["authorization"], "Bearer  access token ")
        self.assertEqual(exchange.body, b'{"ticket":"' + TICKET.encode() + b'"}')
        self.assertEqual(self.records(), [("user-7", MINTED)])
        self.assertEqual(page.invoke("tolvo_signin_state"), (True, {"signed_in": True}))

        keyring.clear_all()
        self.assertEqual(page.invoke("tolvo_signin_share", {"ticket": " given ticket "}), (True, True))
        (exchange,) = self.api_requests()[2:]
        self.assertEqual(exchange.body, b'{"ticket":" given ticket "}')
        self.assertEqual(self.records(), [("user-7", MINTED)])
        self.assertFalse(self.dir.lock.exists())
        self.assertEqual(
            self.lines()[1:], ["mint: shared record written", "adopt: shared record written"]
        )
        for secret in (MINTED, TICKET, "access token", "access-from-exchange"):
            self.assertNotIn(secret, self.program.stderr_text())

    def test_blank_values_lock_nothing_and_send_nothing(self):
        page = self.start()
        before = os.stat(self.dir.path).st_mtime_ns
        cases = [
            ("tolvo_signin_mint", "access", "bad-token", "mint: "),
            ("tolvo_signin_share", "ticket", "bad-ticket", "adopt: "),
        ]
        expected_lines = ["start: own sign-in (no-record)"]
        for name, key, word, prefix in cases:
            for value in ["", " \t\r\n", "\u00a0\u3000"]:
                with self.subTest(name=name, value=value):
                    self.assertEqual(page.invoke(name, {key: value}), (False, word))
                    expected_lines.append(prefix + word)
        # A lock file made and removed would have changed the folder.
        self.assertEqual(os.stat(self.dir.path).st_mtime_ns, before)
        self.assertEqual(self.api_requests(), [])
        self.assertEqual(self.lines(), expected_lines)

    def test_argument_errors_come_before_the_page_check(self):
        page = self.start()
        extra = open_extra_window(self, page)
        cases = [
            ("tolvo_signin_mint", {}, "invalid args `access` for command `tolvo_signin_mint`: "
             "command tolvo_signin_mint missing required key access"),
            ("tolvo_signin_share", {"ticket": 5}, "invalid args `ticket` for command "
             "`tolvo_signin_share`: invalid type: "),
        ]
        for name, args, text in cases:
            with self.subTest(name):
                done, error = extra.invoke(name, args)
                self.assertFalse(done)
                self.assertTrue(error.startswith(text), error)

    def test_only_the_own_page_in_the_main_window_passes_but_forget_works_anywhere(self):
        self.route_good_server()
        page = self.start()
        plant_record()
        own_page_only = [
            ("tolvo_signin_state", None),
            ("tolvo_signin_mint", {"access": "access-token"}),
            ("tolvo_signin_share", {"ticket": TICKET}),
            ("tolvo_signin_forget_here", None),
        ]
        extra = open_extra_window(self, page)
        page.do("go", url=f"https://sub.{DOMAIN}/panel")
        elsewhere = self.env.load_at(f"sub.{DOMAIN}/panel")
        for where, caller in [("extra window", extra), ("another host", elsewhere)]:
            for name, args in own_page_only:
                with self.subTest(where=where, name=name):
                    self.assertEqual(caller.invoke(name, args), (False, "no"))
        self.assertEqual(self.api_requests(), [])
        self.assertEqual(self.records(), [("user-1", TOKEN)])
        self.assertEqual(self.lines(), ["start: own sign-in (no-record)"], "a refusal writes no line")

        self.assertEqual(elsewhere.invoke("tolvo_signin_forget"), (True, True))
        self.assertEqual(extra.invoke("tolvo_signin_forget"), (True, False))
        self.assertEqual(self.records(), [])
        self.assertEqual([r.path for r in self.api_requests()], ["/api/auth/logout"])
        self.assertEqual(
            [line for line in self.lines() if line.startswith("forget")],
            ["forget: record removed", "forget: no record"],
        )

    def test_server_answers_become_words_and_leave_the_record(self):
        exchange_ok = answer(200, EXCHANGED)
        cases = [
            ("tolvo_signin_mint", {"ticket": answer(401, {})}, "refused"),
            ("tolvo_signin_mint", {"ticket": answer(403, {})}, "refused"),
            ("tolvo_signin_mint", {"ticket": answer(500, {})}, "unavailable"),
            ("tolvo_signin_mint", {"ticket": answer(200, "not json")}, "bad-reply"),
            ("tolvo_signin_mint", {"ticket": answer(200, {"ticket": TICKET}),
                                   "exchange": answer(401, {})}, "refused"),
            ("tolvo_signin_share", {"exchange": answer(401, {})}, "refused"),
            ("tolvo_signin_share", {"exchange": answer(200, {"user": {"id": "u"}})}, "bad-reply"),
            ("tolvo_signin_share", {"exchange": answer(200, {**EXCHANGED, "user": {"id": "a.b"}})},
             "no-vault"),
            ("tolvo_signin_share", {"exchange": answer(200, {**EXCHANGED, "refreshToken": "short"})},
             "no-vault"),
        ]
        page = self.start()
        plant_record()
        for name, routes, word in cases:
            with self.subTest(name=name, word=word, routes=sorted(routes)):
                for call, handler in routes.items():
                    self.route(call, handler)
                key = "access" if name == "tolvo_signin_mint" else "ticket"
                self.assertEqual(page.invoke(name, {key: "value"}), (False, word))
                prefix = "mint: " if name == "tolvo_signin_mint" else "adopt: "
                self.assertEqual(self.lines()[-1], prefix + word)
                self.assertEqual(self.records(), [("user-1", TOKEN)])
                self.assertFalse(self.dir.lock.exists())
                self.route("ticket", answer(404, {}))
                self.route("exchange", exchange_ok)

    def test_lock_held_elsewhere_is_busy_after_the_wait(self):
        # A busy forget_here resets nothing, so its answer reaches the page.
        self.route_good_server()
        page = self.start()
        plant_record()
        cases = [
            ("tolvo_signin_mint", {"access": "access-token"}, "mint: busy"),
            ("tolvo_signin_share", {"ticket": TICKET}, "adopt: busy"),
            ("tolvo_signin_forget", None, "forget: busy"),
            ("tolvo_signin_forget_here", None, "forget: busy"),
        ]
        with self.dir.held_lock():
            for name, args, line in cases:
                with self.subTest(name):
                    started = time.monotonic()
                    self.assertEqual(page.invoke(name, args), (False, "busy"))
                    self.assertGreaterEqual(time.monotonic() - started, 2.5, "it waited")
                    self.assertEqual(self.lines()[-1], line)
        self.assertEqual(self.api_requests(), [])
        self.assertEqual(self.records(), [("user-1", TOKEN)])
        self.assertFalse(self.dir.marker.exists())
        self.assertEqual(page.do("state")["href"], page.href, "a busy forget_here resets nothing")

    def test_switch_off(self):
        self.route_good_server()
        plant_record()
        page = self.start(f"{PANEL}/app/ormelith?from=argument", switch="0")
        self.assertEqual(page.invoke("tolvo_signin_state"), (True, {"signed_in": False}))
        for name, args in [
            ("tolvo_signin_mint", {"access": "access-token"}),
            ("tolvo_signin_share", {"ticket": TICKET}),
            ("tolvo_signin_forget", None),
        ]:
            self.assertEqual(page.invoke(name, args), (True, False), name)
        self.assertEqual(self.api_requests(), [])
        self.assertEqual(self.records(), [("user-1", TOKEN)])
        self.assertFalse(self.dir.marker.exists())

        # forget_here still resets its own window, on the built-in panel address.
        page = own_window_cookie(self, page)
        page.send("invoke", name="tolvo_signin_forget_here", args={})
        reloaded = self.env.load_at("sv=1.0.0.13")
        self.assertEqual(reloaded.href, BUILTIN_PANEL)
        self.assertFalse(has_cookie(self.panel_request()))
        self.assertEqual(self.records(), [("user-1", TOKEN)])
        self.assertEqual(self.lines(), ["start: off", "forget: this app clears its cookies now"])

    def test_forget_here_signs_out_and_resets_this_window_at_once(self):
        self.route_good_server()
        page = self.start(f"{PANEL}/app/ormelith?from=argument")
        plant_record()
        page = own_window_cookie(self, page)
        # The window navigates away, so its document may go before the answer arrives.
        page.send("invoke", name="tolvo_signin_forget_here", args={})
        reloaded = self.env.load_at("sv=1.0.0.13")
        self.assertEqual(reloaded.href, BUILTIN_PANEL)
        self.assertFalse(has_cookie(self.panel_request()))
        self.assertEqual(self.records(), [])
        self.assertEqual([r.path for r in self.api_requests()], ["/api/auth/logout"])
        self.assertGreater(self.dir.marker_value(), 0)
        self.assertEqual(
            self.lines()[1:],
            ["forget: record removed", "forget: this app clears its cookies now"],
        )


if __name__ == "__main__":
    unittest.main(verbosity=2)
