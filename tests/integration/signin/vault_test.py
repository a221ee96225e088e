"""The shared record's secret item against a real gnome-keyring in the sandbox's session."""

import json
import unittest

import keyring
import probe
import tolvo_harness

TOKEN_A = "refresh-token-A-0123456789"
TOKEN_B = "refresh+token/B=0123456789"


class VaultTest(unittest.TestCase):
    def setUp(self):
        keyring.clear_all()

    def load(self, **kwargs):
        return probe.run("load", **kwargs)

    def assert_one_item_holding(self, user_id, token):
        found = keyring.items()
        self.assertEqual(len(found), 1, found)
        stored = json.loads(found[0]["secret"])
        self.assertEqual((stored["user_id"], stored["refresh_token"]), (user_id, token))
        return found[0]

    def test_missing_item_is_none_and_clear_succeeds(self):
        self.assertEqual(self.load(), {"result": "none"})
        self.assertEqual(probe.run("clear"), {"result": "ok"})

    def test_store_load_replace_clear(self):
        self.assertEqual(probe.run("store-record", "user-1", TOKEN_A), {"result": "ok"})
        loaded = self.load()
        self.assertEqual(loaded["result"], "record")
        self.assertEqual(loaded["record"]["user_id"], "user-1")
        self.assertEqual(loaded["record"]["refresh_token"], TOKEN_A)
        item = self.assert_one_item_holding("user-1", TOKEN_A)
        # The secret is the record's compact JSON, as the other apps read it.
        self.assertTrue(item["secret"].startswith('{"v":1,"user_id":"user-1","refresh_token":'))

        self.assertEqual(probe.run("store-record", "user_2", TOKEN_B), {"result": "ok"})
        self.assertEqual(self.load()["record"]["user_id"], "user_2")
        self.assert_one_item_holding("user_2", TOKEN_B)

        self.assertEqual(probe.run("clear"), {"result": "ok"})
        self.assertEqual(self.load(), {"result": "none"})
        self.assertEqual(keyring.items(), [])
        self.assertEqual(probe.run("clear"), {"result": "ok"})

    def test_stored_texts_that_are_no_record_load_as_none(self):
        cases = {
            "version 2": keyring.record_text("u", TOKEN_A, v=2),
            "not JSON": "not json at all",
            "short token": keyring.record_text("u", "short"),
            "repeated key": '{"v":1,"v":1,"user_id":"u","refresh_token":"%s","updated_at":1}'
            % TOKEN_A,
        }
        for what, text in cases.items():
            with self.subTest(what):
                self.assertEqual(probe.run("store", text), {"result": "ok"})
                self.assertEqual(self.load(), {"result": "none"})

    def test_other_valid_forms_load(self):
        cases = {
            "unknown key": '{"updated_at":7,"extra":[1],"refresh_token":"%s","user_id":"u","v":1}'
            % TOKEN_A,
            "array": '[1,"u","%s",7]' % TOKEN_A,
        }
        for what, text in cases.items():
            with self.subTest(what):
                self.assertEqual(probe.run("store", text), {"result": "ok"})
                loaded = self.load()
                self.assertEqual(loaded["result"], "record")
                self.assertEqual(loaded["record"]["updated_at"], 7)

    def test_damaged_secret_is_none_and_replaced_by_the_next_store(self):
        keyring.plant("{damaged")
        self.assertEqual(self.load(), {"result": "none"})
        self.assertEqual(len(keyring.items()), 1, "loading must not delete the item")
        self.assertEqual(probe.run("store-record", "u", TOKEN_B), {"result": "ok"})
        self.assert_one_item_holding("u", TOKEN_B)
        self.assertEqual(self.load()["record"]["refresh_token"], TOKEN_B)

    def test_item_planted_with_the_three_attributes_is_replaced(self):
        keyring.plant(keyring.record_text("old-user", TOKEN_A))
        self.assertEqual(self.load()["record"]["user_id"], "old-user")
        self.assertEqual(probe.run("store-record", "new-user", TOKEN_B), {"result": "ok"})
        self.assert_one_item_holding("new-user", TOKEN_B)

    def test_item_with_extra_attributes_is_found_and_replaced(self):
        keyring.plant(keyring.record_text("other-app", TOKEN_A), extra=["application", "other"])
        self.assertEqual(self.load()["record"]["user_id"], "other-app")
        self.assertEqual(probe.run("store-record", "u", TOKEN_B), {"result": "ok"})
        item = self.assert_one_item_holding("u", TOKEN_B)
        self.assertEqual(item["attributes"].get("application"), "other")
        self.assertEqual(probe.run("clear"), {"result": "ok"})
        self.assertEqual(keyring.items(), [])

    def test_every_matching_item_is_cleared(self):
        keyring.plant(keyring.record_text("a", TOKEN_A), label="first")
        keyring.plant(keyring.record_text("b", TOKEN_A), extra=["application", "other"])
        self.assertEqual(len(keyring.items()), 2)
        self.assertEqual(probe.run("clear"), {"result": "ok"})
        self.assertEqual(keyring.items(), [])

    def test_secret_that_is_not_utf8_is_an_error(self):
        keyring.plant(b"\xff\xfe{}")
        loaded = self.load()
        self.assertEqual(loaded["result"], "error")
        self.assertIn("UTF-8", loaded["text"])

    def test_no_secret_service_is_an_error(self):
        with keyring.BusWithoutSecrets() as bus:
            for name, env in {
                "no bus": keyring.env_without_bus(),
                "bus without the service": keyring.env_without_bus(bus.address),
            }.items():
                with self.subTest(name):
                    for op in (["load"], ["store-record", "u", TOKEN_A], ["clear"]):
                        outcome = probe.run(*op, env=env)
                        self.assertEqual(outcome["result"], "error", (op, outcome))
                        self.assertTrue(outcome["text"])


if __name__ == "__main__":
    tolvo_harness.require_sandbox()
    unittest.main(verbosity=2)
