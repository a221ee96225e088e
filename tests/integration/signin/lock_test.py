"""device.lock across real processes: exclusion, staleness by modification time, the
caller's time-out and the error outcome."""

import os
import stat
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

import probe


class DeviceLockTest(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory(prefix="signin-lock-")
        self.dir = Path(self._tmp.name) / "tolvo-signin-test"
        self.lock = self.dir / "device.lock"

    def tearDown(self):
        self._tmp.cleanup()

    def plant_lock(self, age_seconds):
        """A lock file of another holder, last modified `age_seconds` ago (negative: ahead)."""
        self.dir.mkdir(parents=True, exist_ok=True)
        self.lock.write_text("99999\n")
        when = time.time() - age_seconds
        os.utime(self.lock, (when, when))

    def test_racing_processes_never_overlap(self):
        rounds, count = 40, 5
        logs = [Path(self._tmp.name) / f"racer-{i}.log" for i in range(count)]
        racers = [
            subprocess.Popen(
                [probe.PROBE, "race", str(self.dir), str(rounds), str(log)],
                stdout=subprocess.PIPE,
                text=True,
            )
            for log in logs
        ]
        for racer in racers:
            out, _ = racer.communicate(timeout=60)
            self.assertEqual(racer.returncode, 0, out)
        intervals = sorted(
            tuple(map(int, line.split()))
            for log in logs
            for line in log.read_text().splitlines()
        )
        self.assertEqual(len(intervals), rounds * count)
        for (enter, leave), (next_enter, _) in zip(intervals, intervals[1:]):
            self.assertLess(leave, next_enter, "two holders at once")
        self.assertFalse(self.lock.exists(), "the last holder left its lock behind")

    def test_acquire_writes_pid_and_closes_the_directory(self):
        with probe.Holder(self.dir) as holder:
            self.assertEqual(holder.outcome["result"], "acquired")
            self.assertEqual(holder.outcome["path"], str(self.lock))
            self.assertEqual(self.lock.read_text(), f"{holder.proc.pid}\n")
            self.assertEqual(stat.S_IMODE(self.dir.stat().st_mode), 0o700)
            umask = os.umask(0)
            os.umask(umask)
            self.assertEqual(stat.S_IMODE(self.lock.stat().st_mode), 0o666 & ~umask)
            # A second process waits out its time-out meanwhile.
            self.assertEqual(probe.run("acquire", self.dir, "100")["result"], "timed-out")
        self.assertFalse(self.lock.exists())

    def test_stale_lock_is_taken_without_waiting(self):
        self.plant_lock(21)
        # A zero time-out leaves no room for a wait: the stale file goes at once.
        with probe.Holder(self.dir, timeout_ms=0) as holder:
            self.assertEqual(holder.outcome["result"], "acquired")
            self.assertNotEqual(self.lock.read_text(), "99999\n")

    def test_lock_not_older_than_twenty_seconds_is_waited_for(self):
        # Just under 20 s old: a zero time-out gives up; a longer one waits until the file
        # turns stale, then takes it.
        self.plant_lock(19.5)
        self.assertEqual(probe.run("acquire", self.dir, "0")["result"], "timed-out")
        self.assertEqual(self.lock.read_text(), "99999\n")
        self.plant_lock(19.5)
        with probe.Holder(self.dir, timeout_ms=5000) as holder:
            self.assertEqual(holder.outcome["result"], "acquired")

    def test_future_modification_time_is_never_stale(self):
        self.plant_lock(-3600)
        self.assertEqual(probe.run("acquire", self.dir, "300")["result"], "timed-out")
        self.assertEqual(self.lock.read_text(), "99999\n")

    def test_fresh_lock_with_zero_timeout_is_tried_once(self):
        self.plant_lock(0)
        self.assertEqual(probe.run("acquire", self.dir, "0")["result"], "timed-out")
        self.assertTrue(self.lock.exists())

    def test_directory_that_cannot_be_made_is_an_error(self):
        blocker = Path(self._tmp.name) / "a-file"
        blocker.write_text("")
        outcome = probe.run("acquire", blocker / "sub", "0")
        self.assertEqual(outcome["result"], "error")
        self.assertTrue(outcome["text"])

    def test_stale_lock_that_cannot_be_removed_is_waited_out(self):
        # A directory in the lock file's place cannot be unlinked: the caller must wait out
        # its time-out rather than retry without end.
        self.lock.mkdir(parents=True)
        old = time.time() - 60
        os.utime(self.lock, (old, old))
        self.assertEqual(probe.run("acquire", self.dir, "200", timeout=10)["result"], "timed-out")


if __name__ == "__main__":
    unittest.main(verbosity=2)
