"""The start-up hand-off in the real program: a stored shared record is rotated with the auth
API, turned into a one-time ticket and opened as the hand-off address, so that the panel opens
signed in; every failure falls back to the panel address with one line saying why, and the
record goes only when the server refuses it."""

import unittest

from signin_env import (
    API,
    API_BASE,
    BUILTIN_PANEL,
    PATHS,
    ROTATED,
    TICKET,
    TOKEN,
    USER,
    SigninCase,
    answer,
    keyring,
    plant_record,
    stored,
)

HANDOFF = (
    f"{API_BASE}/api/sso/session?ticket={TICKET}"
    "&next=%2Fapp%2Formelith%3Fstandalone%3D1%26sv%3D1.0.0.13"
)
ROTATED_ANSWER = {"token": "access-from-refresh", "refreshToken": ROTATED}


class HandOff(SigninCase):
    def route_good_server(self, ticket=None):
        """A server that rotates the token and mints the ticket; the ticket handler also notes
        what the keyring held when the ticket was asked for."""
        self.at_ticket = []

        def mint(req):
            self.at_ticket.append(stored())
            return ticket(req) if ticket else (200, {}, {"ticket": TICKET})

        self.route("refresh", answer(200, ROTATED_ANSWER))
        self.route("ticket", mint)

    def test_stored_record_opens_the_hand_off_address(self):
        plant_record()
        self.route_good_server()
        page = self.start()
        self.assertEqual(page.href, HANDOFF)

        refresh, ticket = self.api_requests()
        self.assertEqual(refresh.path, "/api/auth/refresh")
        self.assertEqual(refresh.body, b'{"refreshToken":"' + TOKEN.encode() + b'"}')
        self.assertEqual(ticket.path, "/api/sso/ticket")
        self.assertEqual(ticket.headers["authorization"], "Bearer access-from-refresh")
        # The rotated token was stored before the ticket was asked for, and stays.
        self.assertEqual([[(r["user_id"], r["refresh_token"]) for r in seen]
                          for seen in self.at_ticket], [[(USER, ROTATED)]])
        self.assertEqual([(r["user_id"], r["refresh_token"]) for r in stored()], [(USER, ROTATED)])
        self.assertFalse(self.dir.lock.exists())
        self.assertEqual(self.lines(), ["start: shared session → ticket hand-off"])
        for secret in (TOKEN, ROTATED, TICKET, "access-from-refresh"):
            self.assertNotIn(secret, self.program.stderr_text())

    def test_fallbacks(self):
        refused_ticket = lambda req: (401, {}, {})  # noqa: E731
        cases = [
            # what, server routes, word, record left afterwards
            ("no record", None, "no-record", None),
            ("refresh refused", {"refresh": answer(401, {})}, "refused", []),
            ("refresh forbidden", {"refresh": answer(403, "no")}, "refused", []),
            ("refresh fails", {"refresh": answer(500, ROTATED_ANSWER)}, "offline", [TOKEN]),
            ("refresh bad answer", {"refresh": answer(200, {"token": "a"})}, "offline", [TOKEN]),
            ("rotated token invalid", {"refresh": answer(200, {"token": "a", "refreshToken": "short"})},
             "no-vault", [TOKEN]),
            ("ticket refused", "refused ticket", "refused", []),
            ("ticket fails", {"refresh": answer(200, ROTATED_ANSWER), "ticket": answer(502, {})},
             "offline", [ROTATED]),
        ]
        for what, routes, word, left in cases:
            with self.subTest(what):
                keyring.clear_all()
                if word != "no-record":
                    plant_record()
                if routes == "refused ticket":
                    self.route_good_server(ticket=refused_ticket)
                else:
                    for name, handler in (routes or {}).items():
                        self.route(name, handler)
                page = self.start()
                self.assertEqual(page.href, BUILTIN_PANEL)
                self.assertEqual(self.lines(), [f"start: own sign-in ({word})"])
                if left is not None:
                    self.assertEqual([r["refresh_token"] for r in stored()], left)
                if routes == "refused ticket":
                    self.assertEqual([[r["refresh_token"] for r in seen] for seen in self.at_ticket],
                                     [[ROTATED]], "the rotated record was stored first")
                self.assertFalse(self.dir.lock.exists())
                self.program.kill()
                for name in ("refresh", "ticket"):
                    self.server.unroute(API, PATHS[name])

    def test_lock_held_elsewhere_is_busy_and_leaves_the_record(self):
        plant_record()
        self.route_good_server()
        with self.dir.held_lock():
            page = self.start()
            self.assertEqual(page.href, BUILTIN_PANEL)
            self.assertTrue(self.dir.lock.exists(), "another process's lock is not taken over")
        self.assertEqual(self.lines(), ["start: own sign-in (busy)"])
        self.assertEqual(self.api_requests(), [])
        self.assertEqual([r["refresh_token"] for r in stored()], [TOKEN])

    def test_switch_values(self):
        cases = [
            (" 0 ", False),
            ("\t0\n", False),
            ("0 1", True),
            ("", True),
            ("false", True),
        ]
        for value, on in cases:
            with self.subTest(value=value):
                keyring.clear_all()
                plant_record()
                self.route_good_server()
                page = self.start(switch=value)
                if on:
                    self.assertEqual(page.href, HANDOFF)
                    self.assertEqual(self.lines(), ["start: shared session → ticket hand-off"])
                else:
                    self.assertEqual(page.href, BUILTIN_PANEL)
                    self.assertEqual(self.lines(), ["start: off"])
                    self.assertEqual(self.api_requests(), [])
                    self.assertEqual([r["refresh_token"] for r in stored()], [TOKEN])
                self.program.kill()


if __name__ == "__main__":
    unittest.main(verbosity=2)
