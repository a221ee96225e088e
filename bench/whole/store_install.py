"""Benchmark of installs through the store page (not a test), run inside tests/sandbox by
bench/run: a large AppImage served from loopback is installed by the store fixture page through
the install bridge of our program, in a fresh process each run. Per run it prints the rate from
the "downloading" reply to the "installed" reply (MB/s, 10^6 bytes a second, package bytes over
the page's own clock), and the web process's resident memory before the install, its peak
during the install and the ratio of the two. The bridge holds about one 2 MiB chunk at a time
(plus its base64 text); but served at once from loopback, the response reaches the web process
faster than the chunk path takes it away, and the engine's response stream keeps what the page
has not read yet. --serve-mib-s below the chunk path's rate leaves only the page's own share.

Usage (inside the sandbox, with the harness on PYTHONPATH and TOLVO_BUILD_DIR and TOLVO_BIN set):
  store_install.py [--runs N] [--mib N] [--serve-mib-s N]
"""

import argparse
import statistics
import sys
import threading
import time
from pathlib import Path

import tolvo_harness as th

sys.path.insert(0, str(Path(th.settings.source_dir) / "tests" / "e2e" / "bridge"))
from store_env import (  # noqa: E402
    APPLICATIONS,
    MIB,
    STORE_PATH,
    StoreEnv,
    of_key,
    package_bytes,
    package_url,
    states,
)
from whole import process_tree  # noqa: E402

SETTLE_S = 1.0  # after the store page's load, before the memory before the install is read


def web_processes(pid):
    """The web content processes among `pid`'s descendants."""
    found = []
    for member in process_tree(pid):
        try:
            name = Path(f"/proc/{member}/comm").read_text().strip()
        except OSError:
            continue
        if name.startswith("WebKitWebProc"):
            found.append(member)
    return found


def status_kib(pid, field):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith(field + ":"):
            return int(line.split()[1])
    raise KeyError(field)


def reset_peak(pid):
    """Resets the kernel's peak resident size (VmHWM) of `pid`; False where it cannot."""
    try:
        Path(f"/proc/{pid}/clear_refs").write_text("5")
        return True
    except OSError:
        return False


class PeakWatch:
    """The largest VmRSS of each process, sampled every 5 ms until stopped."""

    def __init__(self, pids):
        self.peak = {pid: status_kib(pid, "VmRSS") for pid in pids}
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop.wait(0.005):
            for pid in self.peak:
                try:
                    self.peak[pid] = max(self.peak[pid], status_kib(pid, "VmRSS"))
                except (OSError, KeyError):
                    pass

    def stop(self):
        self._stop.set()
        self._thread.join()
        return self.peak


def one_install(env, data, serial, serve_mib_s):
    program = env.start()
    try:
        panel = env.wait_load(lambda d: d["page"] == "panel")
        store = panel.open(env, STORE_PATH)
        time.sleep(SETTLE_S)
        webs = web_processes(program.pid)
        if not webs:
            raise RuntimeError("no web process found")
        before = {pid: status_kib(pid, "VmRSS") for pid in webs}
        kernel_peak = all(reset_peak(pid) for pid in webs)
        watch = PeakWatch(webs)
        name = f"tolvo-bench-{serial}.AppImage"
        if serve_mib_s:
            body = env.paced(data, MIB, 1 / serve_mib_s)
            env.serve_package(name, th.Streamed(body, len(data)))
        else:
            env.serve_package(name, data)
        replies = store.run_job(name, timeout=900, url=package_url(name), size=len(data))
        sampled = watch.stop()
        if states(replies, name)[-1] != "installed":
            raise RuntimeError(f"the install ended {of_key(replies, name)[-1]}")
        peak = dict(sampled)
        if kernel_peak:
            peak = {pid: max(peak[pid], status_kib(pid, "VmHWM")) for pid in webs}
        (APPLICATIONS / name).unlink()
        at = {r["state"]: r.at for r in of_key(replies, name) if r["op"] == "state"}
        seconds = (at["installed"] - at["downloading"]) / 1000
        # The web process that served the store page is the one whose memory the install moved.
        web = max(webs, key=lambda pid: peak[pid] - before[pid])
        return {
            "mb_s": len(data) / 1e6 / seconds,
            "seconds": seconds,
            "rss_before_mib": before[web] / 1024,
            "rss_peak_mib": peak[web] / 1024,
            "peak_over_before": peak[web] / before[web],
            "web_processes": len(webs),
            "kernel_peak": kernel_peak,
        }
    finally:
        program.kill()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=3, help="installs, each in a fresh process")
    parser.add_argument("--mib", type=int, default=200, help="the package's size in MiB")
    parser.add_argument(
        "--serve-mib-s", type=float, default=0, help="serve at most this fast (0: at once)"
    )
    args = parser.parse_args()
    th.require_program()
    data = package_bytes(args.mib * MIB)
    env = StoreEnv().start_server()
    runs = []
    try:
        for serial in range(args.runs):
            run = one_install(env, data, serial, args.serve_mib_s)
            runs.append(run)
            print(
                f"run {serial + 1}: {run['mb_s']:.1f} MB/s ({run['seconds']:.2f} s), web process"
                f" RSS {run['rss_before_mib']:.0f} MiB before, {run['rss_peak_mib']:.0f} MiB peak"
                f" ({run['peak_over_before']:.2f}x; {run['web_processes']} web process(es),"
                f" peak {'kernel VmHWM and' if run['kernel_peak'] else ''} sampled)"
            )
    finally:
        env.stop()
    print(
        f"== store install of {args.mib} MiB, median of {len(runs)}:"
        f" {statistics.median(r['mb_s'] for r in runs):.1f} MB/s from downloading to installed;"
        f" web process peak RSS / RSS before:"
        f" {statistics.median(r['peak_over_before'] for r in runs):.2f}"
        f" ({statistics.median(r['rss_before_mib'] for r in runs):.0f} MiB before,"
        f" {statistics.median(r['rss_peak_mib'] for r in runs):.0f} MiB peak)"
    )


if __name__ == "__main__":
    main()
