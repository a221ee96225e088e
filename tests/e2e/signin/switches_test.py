"""The command-line sign-in switches of the real program: "--tolvo-signin-state" and
"--tolvo-signout" anywhere among the arguments answer one line and end the process, with no
display at all; any other spelling is an ordinary argument and the window opens."""

import os
import subprocess
import unittest

from signin_env import (
    BUILTIN_PANEL,
    PANEL,
    TOKEN,
    SigninCase,
    answer,
    keyring,
    plant_record,
    stored,
    th,
)

STATE = "--tolvo-signin-state"
SIGNOUT = "--tolvo-signout"
SIGNED_IN = "shared sign-in: signed in\n"
SIGNED_OUT = "shared sign-in: signed out\n"
REMOVED = "shared sign-in: signed out (record removed)\n"
NO_RECORD = "shared sign-in: signed out (no record)\n"


def failed(word):
    return f"shared sign-in: sign-out failed ({word})\n"


class Switches(SigninCase):
    def run_program(self, args, env=None, argv0=None):
        """Runs the program to its end with DISPLAY and WAYLAND_DISPLAY unset; answers
        (status, standard output, standard error)."""
        full_env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        full_env.update(PATH=th.program_path(), **self.program_env(env=env))
        done = subprocess.run(
            [argv0 or th.settings.binary, *args],
            executable=th.settings.binary,
            env=full_env,
            stdin=subprocess.DEVNULL,
            capture_output=True,
            text=True,
            timeout=30,
        )
        return done.returncode, done.stdout, done.stderr

    def test_outputs_and_statuses(self):
        no_store = keyring.env_without_bus()
        off = {"TOLVO_SHARED_SIGNIN": "0"}
        cases = [
            # what, arguments, stored, extra environment, status, stdout, stderr, record left
            ("state, a record", [STATE], "record", None, 0, SIGNED_IN, "", True),
            ("state, none", [STATE], None, None, 0, SIGNED_OUT, "", False),
            ("state, another version", [STATE], "v2", None, 0, SIGNED_OUT, "", True),
            ("state, no secret store", [STATE], "record", no_store, 0, SIGNED_OUT, "", True),
            ("state, repeated", [STATE, STATE], "record", None, 0, SIGNED_IN, "", True),
            ("state, sign-in off for windows", [STATE], "record", off, 0, SIGNED_IN, "", True),
            ("sign-out, a record", [SIGNOUT], "record", None, 0, REMOVED, "", False),
            ("sign-out, none", [SIGNOUT], None, None, 0, NO_RECORD, "", False),
            ("sign-out, lock held", [SIGNOUT], "locked", None, 2, "", failed("busy"), True),
            ("sign-out, no secret store", [SIGNOUT], "record", no_store, 2, "", failed("no-vault"),
             True),
            ("sign-out, sign-in off for windows", [SIGNOUT], "record", off, 0, REMOVED, "", False),
            ("both: the state wins", [SIGNOUT, STATE], "record", None, 0, SIGNED_IN, "", True),
            ("after an address", [f"{PANEL}/app/ormelith", SIGNOUT], "record", None, 0, REMOVED, "",
             False),
        ]
        self.route("logout", answer(200, {}))
        for what, args, kept, env, status, out, err, left in cases:
            with self.subTest(what):
                keyring.clear_all()
                self.dir.marker.unlink(missing_ok=True)
                if kept == "v2":
                    keyring.plant(keyring.record_text("user-1", TOKEN, v=2))
                elif kept:
                    plant_record()
                self.env.steps.mark()
                if kept == "locked":
                    with self.dir.held_lock():
                        result = self.run_program(args, env)
                else:
                    result = self.run_program(args, env)
                self.assertEqual(result, (status, out, err))
                self.assertEqual(len(stored()), 1 if left else 0)
                signed_out = out in (REMOVED, NO_RECORD)
                self.assertEqual(self.dir.marker.exists(), signed_out, "the marker is rewritten")
                logouts = self.api_requests("logout")
                self.assertEqual(len(logouts), 1 if out == REMOVED else 0)

    def test_the_program_name_is_searched_too(self):
        plant_record()
        self.assertEqual(self.run_program([], argv0=STATE), (0, SIGNED_IN, ""))

    def test_other_spellings_are_ordinary_arguments(self):
        cases = [
            ["--TOLVO-SIGNOUT"],
            ["--Tolvo-Signin-State", "--tolvo-signout=1", " --tolvo-signout", "-tolvo-signout"],
        ]
        for args in cases:
            with self.subTest(args=args):
                keyring.clear_all()
                plant_record()
                self.env.steps.mark()
                program = th.Program(th.settings.binary, args, env=self.program_env(switch="0"))
                self.addCleanup(program.kill)
                self.program = program
                # The first argument is no address, so the panel opens.
                self.assertEqual(self.env.wait_load().href, BUILTIN_PANEL)
                self.assertTrue(program.running())
                self.assertEqual(program.stdout_text(), "")
                self.assertEqual(self.lines(), ["start: off"])
                self.assertEqual(len(stored()), 1)
                self.assertFalse(self.dir.marker.exists())
                program.kill()


if __name__ == "__main__":
    unittest.main(verbosity=2)
