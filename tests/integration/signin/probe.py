"""Runs signin_probe (the sign-in library's command-line front) and reads its one-line JSON
outcome. The probe's path is the first command-line argument of every test script."""

import json
import os
import subprocess
import sys

PROBE = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else "signin_probe"


def run(*args, env=None, timeout=30):
    """The probe's outcome for one operation, as a dict."""
    full_env = dict(os.environ)
    full_env.update(env or {})
    done = subprocess.run(
        [PROBE, *args], env=full_env, capture_output=True, text=True, timeout=timeout
    )
    if done.returncode != 0 or not done.stdout.strip():
        raise AssertionError(
            f"signin_probe {args!r} ended with {done.returncode}:\n{done.stdout}{done.stderr}"
        )
    return json.loads(done.stdout.strip().splitlines()[-1])


class Holder:
    """A probe process that holds device.lock until released (or the test ends)."""

    def __init__(self, directory, timeout_ms=0, env=None):
        full_env = dict(os.environ)
        full_env.update(env or {})
        self.proc = subprocess.Popen(
            [PROBE, "acquire", str(directory), str(timeout_ms)],
            env=full_env,
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            text=True,
        )
        self.outcome = json.loads(self.proc.stdout.readline())

    def release(self):
        if self.proc.poll() is None:
            self.proc.stdin.write("\n")
            self.proc.stdin.flush()
            self.proc.wait(timeout=10)
        self.proc.stdin.close()
        self.proc.stdout.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.release()
