"""Whole-program benchmarks of ours beside the floor of this stack (bench/floor), run inside
tests/sandbox by bench/run. Every figure comes from fresh processes, ours and the floor taking
turns, all in one run with one WebKit environment and one display, and is printed as the
medians and the ratio ours / floor: machines are shared and noisy, so only ratios within one
run compare. The ratio is the median of each round's ratio (ours and the floor run back to back
in a round), since what else runs on the machine moves both alike: proportional memory, for
one, drops by a quarter while another program maps the same WebKit libraries.

  command channel  the shell's round-trip benchmark (bench/shell_ipc) beside `tolvo-floor ipc`
                   with the same page: no-op round trip and 2.8 MiB call, scheme and message
  chunk path       decoded MiB/s of tolvo_update_chunk, and of tolvo_vesket_chunk, with 2 MiB
                   chunks from a page of the panel host (chunk_page.html) in our program, beside
                   the same page sending the same text to the floor's text_length
                   (`tolvo-floor serve`)
  start-up         process start to the page's load beacon and to the window's first map (seen
                   by map_watch), cold (fresh HOME and XDG folders) and warm (reused), for our
                   program and `tolvo-floor open`, on the same fixture panel page over HTTPS
  memory           after that load: PSS and private memory of the UI process, PSS of its tree

Usage (inside the sandbox, with the harness on PYTHONPATH and TOLVO_BUILD_DIR and TOLVO_BIN set):
  whole.py [--runs N] [--startup-runs N] [--json FILE]
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import threading
import time
from pathlib import Path

import tolvo_harness as th

HERE = Path(__file__).parent
BUILD = Path(th.settings.build_dir)
OURS = Path(th.settings.binary)
FLOOR = BUILD / "bench" / "floor" / "tolvo-floor"
IPC_BENCH = BUILD / "bench" / "shell_ipc" / "shell_ipc_bench"
MAP_WATCH = BUILD / "bench" / "floor" / "map_watch"
PANEL = f"https://{th.settings.panel_host}"
PANEL_PATH = "/app/ormelith"
WORK = th.settings.sandbox_dir / "bench"
SETTLE_S = 1.0  # after the load, before memory is read
# One WebKit environment for both programs: ours sets these two itself where they are unset.
ENV = {
    "WEBKIT_DISABLE_DMABUF_RENDERER": "1",
    "WEBKIT_DISABLE_COMPOSITING_MODE": "1",
    "TOLVO_SHARED_SIGNIN": "0",
    "LANG": "",
    "LC_ALL": "",
    "LC_MESSAGES": "",
    "LANGUAGE": "",
}
_HTML = {"Content-Type": "text/html; charset=utf-8"}


def panel_address(**query):
    """The built-in panel address with extra query parameters."""
    extra = "".join(f"&{k}={v}" for k, v in query.items())
    return f"{PANEL}{PANEL_PATH}?standalone=1&sv=1.0.0.13{extra}"


def take_turns(runs, fn):
    """fn(program) for ours and the floor, `runs` times each, taking turns (each starts half
    the rounds); answers {program: [results]}."""
    results = {"ours": [], "floor": []}
    for round_ in range(runs):
        order = ("ours", "floor") if round_ % 2 == 0 else ("floor", "ours")
        for program in order:
            results[program].append(fn(program))
    return results


# -- waiting for what the pages and the display tell ------------------------------------------


class Arrivals:
    """Values noted by key from other threads, waited for with a time-out."""

    def __init__(self):
        self._cond = threading.Condition()
        self._seen = {}

    def note(self, key, value):
        with self._cond:
            self._seen.setdefault(key, value)
            self._cond.notify_all()

    def wait(self, key, timeout, what):
        with self._cond:
            if not self._cond.wait_for(lambda: key in self._seen, timeout):
                raise TimeoutError(f"no {what} within {timeout}s")
            return self._seen[key]


class MapWatch:
    """The first map of a top-level window, by the pid it names, from map_watch's lines."""

    def __init__(self):
        self.maps = Arrivals()
        self.proc = subprocess.Popen(
            [str(MAP_WATCH)], stdout=subprocess.PIPE, text=True, stdin=subprocess.DEVNULL
        )
        if self.proc.stdout.readline().strip() != "ready":
            raise RuntimeError("map_watch did not start")
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            fields = line.split()
            if len(fields) == 4 and fields[0] == "map":
                self.maps.note(int(fields[2]), int(fields[1]) / 1e9)

    def first_map(self, pid, timeout=30.0):
        return self.maps.wait(pid, timeout, f"window map of process {pid}")

    def stop(self):
        self.proc.kill()
        self.proc.wait()


# -- memory --------------------------------------------------------------------------------


def smaps_rollup(pid):
    """The kB fields of /proc/<pid>/smaps_rollup."""
    fields = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            parts = line.split()
            if len(parts) == 3 and parts[2] == "kB":
                fields[parts[0].rstrip(":")] = int(parts[1])
    return fields


def process_tree(pid):
    """`pid` and every process descended from it."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parents[int(entry)] = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                pass
    tree, todo = [], [pid]
    while todo:
        current = todo.pop()
        tree.append(current)
        todo.extend(child for child, parent in parents.items() if parent == current)
    return tree


def memory_of(pid):
    """MiB: the UI process's PSS and private memory, and the PSS of its whole tree."""
    ui = smaps_rollup(pid)
    tree = 0
    for member in process_tree(pid):
        try:
            tree += smaps_rollup(member)["Pss"]
        except (OSError, KeyError):
            pass  # gone meanwhile
    return {
        "ui_pss_mib": ui["Pss"] / 1024,
        "ui_private_mib": (ui["Private_Clean"] + ui["Private_Dirty"]) / 1024,
        "tree_pss_mib": tree / 1024,
    }


# -- the benchmarks -----------------------------------------------------------------------------


def run_ipc(program):
    """The two routes' figures of one fresh process: {route: page's figures}."""
    argv = [str(IPC_BENCH)] if program == "ours" else [str(FLOOR), "ipc"]
    done = subprocess.run(
        argv, env={**os.environ, **ENV}, capture_output=True, text=True, timeout=300
    )
    routes = {}
    for line in done.stdout.splitlines():
        if line.startswith("{"):
            figures = json.loads(line)
            if "error" in figures:
                raise RuntimeError(f"{program} ipc page failed: {figures['error']}")
            routes[figures["route"]] = figures
    if done.returncode != 0 or len(routes) != 2:
        raise RuntimeError(f"{program} ipc run failed ({done.returncode}):\n{done.stderr[-2000:]}")
    return routes


class Bench:
    def __init__(self, server):
        self.server = server
        self.loads = Arrivals()
        self.next_run = 0
        start_page = (HERE / "start_page.html").read_bytes()
        chunk_page = (HERE / "chunk_page.html").read_bytes()

        def panel(req):
            page = chunk_page if req.query.get("bench") == ["chunk"] else start_page
            return 200, dict(_HTML), page

        def loaded(req):
            self.loads.note(req.query.get("run", [""])[0], time.monotonic())
            return 204, {}, b""

        server.route(th.settings.panel_host, PANEL_PATH, panel)
        server.route(th.settings.panel_host, "/__bench/loaded", loaded)

    def token(self):
        self.next_run += 1
        return str(self.next_run)

    def chunk(self, program, family="update"):
        """Decoded MiB/s of one fresh process, in a fresh TMPDIR; `family` names the chunk
        command of ours ("update" or "vesket")."""
        run = self.token()
        query = {"vesket": 1} if family == "vesket" else {}
        tmp = WORK / f"tmp-{run}"
        tmp.mkdir(parents=True)
        if program == "ours":
            proc = th.Program(OURS, [panel_address(bench="chunk", run=run, **query)],
                              env={**ENV, "TMPDIR": str(tmp)}, name="ours-chunk")
        else:
            proc = th.Program(FLOOR, ["serve", panel_address(bench="chunk", run=run, floor=1, **query)],
                              env={**ENV, "TMPDIR": str(tmp)}, name="floor-chunk")
        try:
            report = self.server.wait_report(
                lambda r: isinstance(r.data, dict) and r.data.get("run") == run, timeout=120)
        finally:
            proc.kill()
            shutil.rmtree(tmp, ignore_errors=True)
        if "error" in report.data:
            raise RuntimeError(f"{program} chunk page failed: {report.data['error']}")
        return report.data["decoded_mib_per_s"]

    def start_up(self, program, folders, watch):
        """Load and map times (ms from process start) and memory after the load of one fresh
        process whose HOME and XDG folders are `folders`."""
        run = self.token()
        env = dict(ENV)
        for name in ("HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"):
            path = folders / name.lower()
            path.mkdir(parents=True, exist_ok=True)
            env[name] = str(path)
        address = panel_address(run=run)
        argv = (OURS, [address]) if program == "ours" else (FLOOR, ["open", address])
        started = time.monotonic()
        proc = th.Program(*argv, env=env, name=f"{program}-start")
        try:
            loaded = self.loads.wait(run, 60, f"load beacon of {program}")
            mapped = watch.first_map(proc.pid)
            time.sleep(SETTLE_S)
            memory = memory_of(proc.pid)
        finally:
            proc.kill()
        return {"load_ms": (loaded - started) * 1000, "map_ms": (mapped - started) * 1000,
                **memory}


# -- report -------------------------------------------------------------------------------------


def row(label, results, key=lambda r: r):
    """A table row: the label, the medians of ours and of the floor, and the median of the
    rounds' ratios ours / floor."""
    ours = [key(r) for r in results["ours"]]
    floor = [key(r) for r in results["floor"]]
    ratios = [a / b for a, b in zip(ours, floor)]
    return (label, statistics.median(ours), statistics.median(floor), statistics.median(ratios))


def print_table(rows):
    print(f"{'':44} {'ours':>10} {'floor':>10} {'ours/floor':>11}")
    for label, ours, floor, ratio in rows:
        print(f"{label:44} {ours:10.2f} {floor:10.2f} {ratio:11.3f}")
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=7, help="runs of each program per benchmark")
    parser.add_argument("--startup-runs", type=int, default=20, help="start-up runs, each kind")
    parser.add_argument("--json", type=Path, help="write every run's figures to this file")
    args = parser.parse_args()
    th.require_sandbox()
    for binary in (OURS, FLOOR, IPC_BENCH, MAP_WATCH):
        if not os.access(binary, os.X_OK):
            th.skip(f"{binary} is not built")
    shutil.rmtree(WORK, ignore_errors=True)
    WORK.mkdir(parents=True)
    print("environment: " + " ".join(f"{k}={v}" for k, v in ENV.items() if k.startswith("WEBKIT")))
    print(f"runs: {args.runs} of each program ({args.startup_runs} for start-up), taking turns")

    rows, raw = [], {}
    t0 = time.monotonic()
    ipc = take_turns(args.runs, run_ipc)
    raw["ipc"] = ipc
    for route, label in (("ipc scheme", "scheme"), ("script message", "message")):
        for key, what in (("noop_us_median_of_batches", "no-op round trip (µs)"),
                          ("big_median_ms", "2.8 MiB call (ms)")):
            rows.append(row(f"{what}, {label} route", ipc, lambda r: r[route][key]))
    print_table(rows[-4:])
    print(f"  ({time.monotonic() - t0:.0f} s)")

    server = th.Server().start()
    watch = MapWatch()
    try:
        bench = Bench(server)
        t0 = time.monotonic()
        chunk = take_turns(args.runs, bench.chunk)
        raw["chunk"] = chunk
        rows.append(row("chunk path, decoded MiB/s (higher is better)", chunk))
        vesket = take_turns(args.runs, lambda p: bench.chunk(p, "vesket"))
        raw["vesket chunk"] = vesket
        rows.append(row("Vesket chunk path, decoded MiB/s (higher)", vesket))
        print_table(rows[-2:])
        print(f"  ({time.monotonic() - t0:.0f} s)")

        t0 = time.monotonic()
        for kind in ("cold", "warm"):
            counter = iter(range(10**6))

            def folders(program):
                if kind == "cold":
                    return WORK / f"{program}-cold-{next(counter)}"
                return WORK / f"{program}-warm"

            if kind == "warm":  # the folders these runs reuse, filled by one run each
                for program in ("ours", "floor"):
                    bench.start_up(program, folders(program), watch)
            runs = take_turns(args.startup_runs,
                              lambda p: bench.start_up(p, folders(p), watch))
            raw[f"start-up {kind}"] = runs
            kind_rows = [
                (f"start-up {kind}: first load (ms)", "load_ms"),
                (f"start-up {kind}: window mapped (ms)", "map_ms"),
                (f"memory after {kind} load: UI PSS (MiB)", "ui_pss_mib"),
                (f"memory after {kind} load: UI private (MiB)", "ui_private_mib"),
                (f"memory after {kind} load: tree PSS (MiB)", "tree_pss_mib"),
            ]
            for label, key in kind_rows:
                rows.append(row(label, runs, lambda r: r[key]))
            print_table(rows[-len(kind_rows):])
        print(f"  ({time.monotonic() - t0:.0f} s)")
    finally:
        watch.stop()
        server.stop()

    print("\n== whole-program benchmarks: medians, and the median of the rounds' ratios ours / floor"
          " (lower is better unless noted)")
    print_table(rows)
    if args.json:
        args.json.write_text(json.dumps({"rows": rows, "runs": raw}, indent=1))


if __name__ == "__main__":
    main()
