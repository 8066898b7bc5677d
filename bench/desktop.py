#!/usr/bin/python3
"""Whole-program benchmarks of the shell against the bare engine.

Runs inside tests/env/sandbox, whose fake server serves the folder given as --pages (a copy of
bench/pages) and logs every request, with its arrival time, to $VELMORA_TEST_RUN_DIR/server.log.
What "/" serves is switched per phase by rewriting routes.json in that folder. Writes one JSON
object with the raw figures to --out; bench/report.py turns it into the table.

Settings (environment): VELMORA_BENCH_STARTUP_RUNS, VELMORA_BENCH_SETTLE_S, VELMORA_BENCH_IDLE_S,
VELMORA_BENCH_WAKEUP_S, VELMORA_BENCH_BRIDGE_CALLS, VELMORA_BENCH_BRIDGE_CONCURRENT,
VELMORA_BENCH_BRIDGE_INFLIGHT, VELMORA_BENCH_BRIDGE_ROUNDS,
VELMORA_BENCH_BRIDGE_LAUNCHES, VELMORA_BENCH_QUIET_LIMIT_S, VELMORA_BENCH_MEMORY_RUNS,
VELMORA_BENCH_PERF (1: perf record during the bridge phase), VELMORA_BENCH_SETUP_RUNS,
VELMORA_BENCH_KEYCHAIN_CALLS, VELMORA_BENCH_QUICK (smaller defaults).
"""

import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import time

import proctree

WORKSPACE_URL = "https://app.tovarel.com/"
APP_DATA = "Library/Application Support/com.tovarel.workspace/webview-data"
BARE_DATA = "bare-engine-data"


def setting(name, full, quick):
    value = os.environ.get("VELMORA_BENCH_" + name)
    if value:
        return float(value) if "." in value else int(value)
    return quick if os.environ.get("VELMORA_BENCH_QUICK") == "1" else full


def log(*parts):
    print("bench:", *parts, file=sys.stderr, flush=True)


class ServerLog:
    """The fake server's request log, read from a position on."""

    def __init__(self, path):
        self.path = path

    def position(self):
        return os.path.getsize(self.path)

    def entries(self, since):
        with open(self.path, "rb") as file:
            file.seek(since)
            data = file.read()
        for line in data.splitlines():
            try:
                yield json.loads(line)
            except ValueError:
                continue  # a line still being written

    def reports(self, since):
        for entry in self.entries(since):
            if entry.get("method") == "POST" and entry.get("path") == "/report":
                try:
                    body = json.loads(entry.get("body") or "{}")
                except ValueError:
                    continue
                yield entry["time"], body

    def first_request(self, since, path):
        """Arrival time of the first GET of path from since on."""
        return next((entry["time"] for entry in self.entries(since)
                     if entry.get("method") == "GET" and entry.get("path") == path), None)

    def wait_reports(self, since, bench, count=1, timeout=30.0, process=None):
        deadline = time.time() + timeout
        while True:
            found = [(arrival, body) for arrival, body in self.reports(since)
                     if body.get("bench") == bench]
            if len(found) >= count:
                return found
            if process is not None and process.poll() is not None:
                raise RuntimeError(f"the program exited ({process.returncode}) before {bench}")
            if time.time() > deadline:
                raise RuntimeError(f"no {count} '{bench}' report(s) after {timeout:.0f}s")
            time.sleep(0.02)


class Engine:
    """One program under test: the shell, or the bare engine (also as the shell's stand-in)."""

    def __init__(self, name, binary, bare, data, logs):
        self.name, self.binary, self.bare, self.data, self.logs = name, binary, bare, data, logs
        self.process = None
        self.runs = 0

    def argv(self, echo=False):
        if not self.bare:
            return [self.binary]
        return [self.binary] + (["--echo"] if echo else []) + [WORKSPACE_URL, self.data]

    def clear_data(self):
        shutil.rmtree(self.data, ignore_errors=True)

    def start(self, echo=False):
        self.runs += 1
        out = open(os.path.join(self.logs, f"{self.name}-{self.runs}.log"), "wb")
        started = time.time()
        self.process = subprocess.Popen(self.argv(echo), stdin=subprocess.DEVNULL, stdout=out,
                                        stderr=subprocess.STDOUT)
        out.close()
        return started

    def stop(self):
        """SIGTERM to the UI process, then waits until its whole tree is gone."""
        process, self.process = self.process, None
        if process is None:
            return
        tree = proctree.descendants(process.pid)
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        deadline = time.time() + 5
        while True:
            alive = [pid for pid in tree if proctree.alive(pid)]
            if not alive:
                return
            if time.time() > deadline:
                for pid in alive:
                    try:
                        os.kill(pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
                deadline = time.time() + 5
            time.sleep(0.02)


class Bench:
    def __init__(self, args):
        self.pages = args.pages
        self.server = ServerLog(os.path.join(os.environ["VELMORA_TEST_RUN_DIR"], "server.log"))
        home = os.environ["HOME"]
        logs = os.path.join(os.environ["VELMORA_TEST_RUN_DIR"], "bench-logs")
        os.makedirs(logs, exist_ok=True)
        self.stand_in = os.path.basename(args.app) == os.path.basename(args.bare)
        self.app = Engine("app", args.app, self.stand_in, os.path.join(home, APP_DATA), logs)
        self.bare = Engine("bare", args.bare, True, os.path.join(home, BARE_DATA), logs)
        self.bench_dir = os.path.dirname(os.path.abspath(args.bare))
        self.logs = logs
        self.settle = setting("SETTLE_S", 5, 2)
        self.quiet_limit = setting("QUIET_LIMIT_S", 30, 15)
        self.quiet_share = 0.03
        self.perf = os.environ.get("VELMORA_BENCH_PERF") == "1"
        self.out_dir = os.path.dirname(os.path.abspath(args.out))
        self.results = {
            "stand_in": self.stand_in,
            "settings": {},
        }

    def serve(self, phase, isolated=False):
        page = {"file": "workspace.html"}
        if isolated:
            page["headers"] = {"Cross-Origin-Opener-Policy": "same-origin",
                               "Cross-Origin-Embedder-Policy": "require-corp"}
        routes = {"/": page, "/phase.js": {"file": f"phase-{phase}.js"},
                  "/x": {"file": "workspace.html"}}
        temporary = os.path.join(self.pages, "routes.json.tmp")
        with open(temporary, "w", encoding="utf-8") as file:
            json.dump(routes, file)
        os.replace(temporary, os.path.join(self.pages, "routes.json"))

    def launch_loaded(self, engine, echo=False):
        """Starts engine and waits for its page's load record; gives (exec time, record)."""
        since = self.server.position()
        started = engine.start(echo)
        try:
            arrival, body = self.server.wait_reports(since, "load", process=engine.process)[0]
        except Exception:
            engine.stop()
            raise
        return started, since, arrival, body

    def wait_quiet(self, engine):
        """Waits until the tree has used under QUIET_SHARE of a core for a whole second (the
        web process keeps painting for a while after load on a software renderer); gives the
        seconds waited, or None when it did not go quiet within QUIET_LIMIT_S."""
        started = time.time()
        before = proctree.cpu(engine.process.pid)
        while time.time() - started < self.quiet_limit:
            time.sleep(1.0)
            after = proctree.cpu(engine.process.pid)
            if proctree.cpu_delta(before, after)["cpu_s"] <= self.quiet_share:
                return time.time() - started
            before = after
        return None

    # --- start-up
    def startup(self):
        runs = setting("STARTUP_RUNS", 10, 3)
        self.results["settings"]["startup_runs"] = runs
        self.serve("load")
        # One unrecorded launch each, so that the first recorded run does not also pay for
        # reading the binaries and libraries from disk.
        for engine in (self.app, self.bare):
            self.launch_loaded(engine)
            engine.stop()
        figures = {}
        for mode in ("cold", "warm"):
            samples = {"app": [], "bare": []}
            for run in range(runs):
                # Alternating, and alternating who goes first.
                order = (self.app, self.bare) if run % 2 == 0 else (self.bare, self.app)
                for engine in order:
                    if mode == "cold":
                        engine.clear_data()
                    started, since, arrival, body = self.launch_loaded(engine)
                    # Work done until load, which a busy machine stretches less than time.
                    cpu = proctree.cpu_delta({}, proctree.cpu(engine.process.pid))
                    load = (body["timeOrigin"] + body["now"]) / 1000.0
                    page_request = self.server.first_request(since, "/")
                    samples[engine.name].append({
                        "load_ms": (load - started) * 1000.0,
                        "page_request_ms": (page_request - started) * 1000.0,
                        "report_arrival_ms": (arrival - started) * 1000.0,
                        "navigation_ms": body["now"],
                        "cpu_ms": cpu["cpu_s"] * 1000.0,
                        "ui_cpu_ms": proctree.cpu_of(engine.process.pid) * 1000.0,
                    })
                    engine.stop()
            figures[mode] = samples
            log(f"start-up {mode}: {runs} runs each")
        self.results["startup"] = figures

    # --- the setup hook's steps, in cold launches of bench/setup_bench (the shell's start-up with
    # a clock read between steps) in turns with the bare engine
    def setup(self):
        binary = os.path.join(self.bench_dir, "setup_bench")
        if self.stand_in or not os.access(binary, os.X_OK):
            self.results["setup"] = {"skipped": "setup_bench or the shell is not built"}
            return
        runs = setting("SETUP_RUNS", 10, 3)
        self.results["settings"]["setup_runs"] = runs
        self.serve("load")
        timed = Engine("setup", binary, False, self.app.data, self.logs)
        samples = {"setup": [], "bare": []}
        for run in range(runs):
            order = (timed, self.bare) if run % 2 == 0 else (self.bare, timed)
            for engine in order:
                engine.clear_data()
                started, since, arrival, body = self.launch_loaded(engine)
                sample = {"exec_ms": started * 1000.0,
                          "page_request_ms": (self.server.first_request(since, "/") or 0) * 1000.0,
                          "load_ms": body["timeOrigin"] + body["now"]}
                engine.stop()
                if engine is timed:
                    log_file = os.path.join(self.logs, f"setup-{timed.runs}.log")
                    with open(log_file, encoding="utf-8", errors="replace") as file:
                        lines = [l for l in file if l.startswith("SETUP ")]
                    if not lines:
                        raise RuntimeError(f"no SETUP line in {log_file}")
                    sample["marks_ms"] = json.loads(lines[0][len("SETUP "):])
                samples[engine.name].append(sample)
        self.results["setup"] = samples
        log(f"setup hook: {runs} runs each")

    # --- the keychain against the test desktop's gnome-keyring (bench/keychain_bench)
    def keychain(self):
        binary = os.path.join(self.bench_dir, "keychain_bench")
        if not os.access(binary, os.X_OK):
            self.results["keychain"] = {"skipped": "keychain_bench is not built"}
            return
        calls = setting("KEYCHAIN_CALLS", 200, 30)
        out = os.path.join(self.out_dir, "keychain.json")
        run = subprocess.run([binary, "--calls", str(calls), "--out", out],
                             stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=600)
        if run.returncode != 0:
            raise RuntimeError(f"keychain_bench exited {run.returncode}: {run.stderr.strip()}")
        with open(out, encoding="utf-8") as file:
            self.results["keychain"] = json.load(file)
        log(f"keychain: {calls} calls each")

    # --- memory, idle CPU, wake-ups, in several launches each: the engine's own memory varies
    # from launch to launch by tens of MiB, and its idle CPU time by tens of milliseconds.
    def steady(self):
        runs = setting("MEMORY_RUNS", 3, 1)
        idle = setting("IDLE_S", 30, 5)
        wakeup = setting("WAKEUP_S", 10, 3)
        self.results["settings"].update(settle_s=self.settle, memory_runs=runs, idle_s=idle,
                                        wakeup_s=wakeup)
        self.serve("load")
        figures = {"app": {"memory_runs": []}, "bare": {"memory_runs": []}}
        for run in range(runs):
            order = (self.app, self.bare) if run % 2 == 0 else (self.bare, self.app)
            for engine in order:
                self.launch_loaded(engine)
                time.sleep(self.settle)
                pid = engine.process.pid
                settled = proctree.memory(pid)
                quiet_after = self.wait_quiet(engine)
                figures[engine.name]["memory_runs"].append(
                    {"settled": settled, "quiet": proctree.memory(pid),
                     "quiet_after_s": quiet_after})
                # Wake-ups are counted under strace in the first launch only.
                figures[engine.name].setdefault("idle_runs", []).append(
                    self.idle(engine, idle, wakeup if run == 0 else 0))
                engine.stop()
            log(f"memory and idle: run {run + 1} of {runs}")
        self.results["steady"] = figures

    def idle(self, engine, seconds, wakeup):
        pid = engine.process.pid
        before = proctree.cpu_threads(pid)
        switches_before = proctree.context_switches(pid)
        time.sleep(seconds)
        after = proctree.cpu_threads(pid)
        switches = proctree.switches_delta(switches_before, proctree.context_switches(pid))
        return {"idle_cpu": proctree.cpu_threads_delta(before, after), "idle_s": seconds,
                "ui_context_switches": switches,
                "ui_polls": proctree.count_polls(pid, wakeup) if wakeup else None}

    # --- secondary windows (the shell only: the bare engine opens none)
    def windows(self):
        if self.stand_in:
            self.results["windows"] = {"skipped": "the bare engine opens no secondary windows"}
            return
        self.serve("windows")
        _, since, _, _ = self.launch_loaded(self.app)
        try:
            opened = self.server.wait_reports(since, "secondary", count=5, timeout=60,
                                              process=self.app.process)
            time.sleep(self.settle)
            self.results["windows"] = {"opened": len(opened),
                                       "memory": proctree.memory(self.app.process.pid)}
        except RuntimeError as error:
            self.results["windows"] = {"error": str(error)}
        finally:
            self.app.stop()
        log("secondary windows")

    def profile(self, engine):
        """perf record of the UI process and of the web processes (VELMORA_BENCH_PERF=1), into
        perf-ENGINE-KIND-PID.data beside the results."""
        profilers = []
        for pid in proctree.descendants(engine.process.pid):
            kind = proctree.kind(pid)
            if pid != engine.process.pid and kind != "WebKitWebProcess":
                continue
            data = os.path.join(self.out_dir, f"perf-{engine.name}-{kind}-{pid}.data")
            profilers.append(subprocess.Popen(
                ["perf", "record", "-q", "-g", "-F", "2000", "-o", data, "-p", str(pid)],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        time.sleep(0.5)
        return profilers

    # --- bridge round trips, measured by the page
    def bridge(self):
        config = {
            "poll_ms": 200,
            "warmup": 100,
            "rounds": setting("BRIDGE_ROUNDS", 10, 4),
            "sequential": setting("BRIDGE_CALLS", 1000, 200),
            "batch": 10,
            "concurrent": setting("BRIDGE_CONCURRENT", 5000, 1000),
            "inflight": setting("BRIDGE_INFLIGHT", 100, 100),
        }
        launches = setting("BRIDGE_LAUNCHES", 2, 1)
        self.results["settings"]["bridge"] = dict(config, launches=launches)
        with open(os.path.join(self.pages, "bench-config.json"), "w", encoding="utf-8") as file:
            json.dump(config, file)
        self.serve("bridge", isolated=True)
        go = os.path.join(self.pages, "bench-go")
        runs = []
        for launch in range(launches):
            order = (self.app, self.bare) if launch % 2 == 0 else (self.bare, self.app)
            for engine in order:
                try:
                    _, since, _, _ = self.launch_loaded(engine, echo=True)
                    quiet_after = self.wait_quiet(engine)
                    before = proctree.cpu(engine.process.pid)
                    profilers = self.profile(engine) if self.perf else []
                    open(go, "w").close()
                    _, body = self.server.wait_reports(since, "bridge", timeout=180,
                                                       process=engine.process)[0]
                    for profiler in profilers:
                        profiler.send_signal(signal.SIGINT)
                        profiler.wait(timeout=60)
                    body["cpu"] = proctree.cpu_delta(before, proctree.cpu(engine.process.pid))
                    body["quiet_after_s"] = quiet_after
                except RuntimeError as error:
                    body = {"error": str(error)}
                finally:
                    engine.stop()
                    if os.path.exists(go):
                        os.remove(go)
                runs.append(dict(body, engine=engine.name))
                log(f"bridge: {engine.name}, launch {launch + 1} of {launches}")
        self.results["bridge"] = {"launches": runs}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", required=True, help="the shell binary (or the bare engine)")
    parser.add_argument("--bare", required=True, help="the bare engine binary")
    parser.add_argument("--pages", required=True, help="the folder the fake server serves")
    parser.add_argument("--out", required=True)
    parser.add_argument("--only",
                        help="comma-separated phases: startup,setup,keychain,steady,windows,bridge")
    args = parser.parse_args()

    bench = Bench(args)
    phases = ["startup", "setup", "keychain", "steady", "windows", "bridge"]
    if args.only:
        phases = [p for p in phases if p in args.only.split(",")]
    started = time.time()
    bench.results["load_average_start"] = os.getloadavg()
    for phase in phases:
        try:
            getattr(bench, phase)()
        except RuntimeError as error:
            log(f"{phase} failed: {error}")
            bench.results[phase] = {"error": str(error)}
    bench.results["desktop_s"] = time.time() - started
    bench.results["load_average_end"] = os.getloadavg()
    with open(args.out, "w", encoding="utf-8") as file:
        json.dump(bench.results, file, indent=1)
    # The programs' output and the server's log go beside the results, since the test
    # desktop's run folder lives in its private /tmp.
    run = os.environ["VELMORA_TEST_RUN_DIR"]
    shutil.copytree(os.path.join(run, "bench-logs"), os.path.join(bench.out_dir, "logs"),
                    dirs_exist_ok=True)
    shutil.copy(os.path.join(run, "server.log"), bench.out_dir)
    return 0


if __name__ == "__main__":
    sys.exit(main())
