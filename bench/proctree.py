"""A process and everything it started, read from /proc: memory, CPU time, wake-ups."""

import os
import re
import signal
import subprocess
import tempfile
import time

CLOCK_TICK = os.sysconf("SC_CLK_TCK")


def _stat(pid):
    """Fields of /proc/PID/stat after the command name (state is [0]), and the name."""
    with open(f"/proc/{pid}/stat", encoding="utf-8", errors="replace") as file:
        text = file.read()
    name = text[text.index("(") + 1: text.rindex(")")]
    return text[text.rindex(")") + 2:].split(), name


def alive(pid):
    try:
        return _stat(pid)[0][0] != "Z"
    except (FileNotFoundError, ProcessLookupError):
        return False


def descendants(root):
    """root and every living process below it (bwrap's children included), root first."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                fields, _ = _stat(int(entry))
            except (FileNotFoundError, ProcessLookupError):
                continue
            if fields[0] != "Z":
                parents[int(entry)] = int(fields[1])
    tree, frontier = [root], [root]
    while frontier:
        children = [pid for pid, parent in parents.items() if parent in frontier]
        tree += children
        frontier = children
    return [pid for pid in tree if pid in parents]


def kind(pid):
    """What the process is: its executable's name (bwrap's own copies count as bwrap)."""
    try:
        return os.path.basename(os.readlink(f"/proc/{pid}/exe"))
    except OSError:
        try:
            return _stat(pid)[1]
        except OSError:
            return "?"


def _status_kb(pid, path, key):
    with open(f"/proc/{pid}/{path}", encoding="utf-8") as file:
        for line in file:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def memory(root):
    """Summed PSS of the tree, per process kind, and the RSS of root alone (kB)."""
    processes = []
    for pid in descendants(root):
        try:
            processes.append({"pid": pid, "kind": kind(pid),
                              "pss_kb": _status_kb(pid, "smaps_rollup", "Pss"),
                              "rss_kb": _status_kb(pid, "status", "VmRSS")})
        except (FileNotFoundError, ProcessLookupError):
            continue
    return {"pss_kb": sum(p["pss_kb"] for p in processes),
            "ui_rss_kb": next((p["rss_kb"] for p in processes if p["pid"] == root), 0),
            "ui_pss_kb": next((p["pss_kb"] for p in processes if p["pid"] == root), 0),
            "processes": processes}


def cpu(root):
    """utime+stime in seconds per living process of the tree, with its kind."""
    times = {}
    for pid in descendants(root):
        try:
            fields, _ = _stat(pid)
        except (FileNotFoundError, ProcessLookupError):
            continue
        times[pid] = (kind(pid), (int(fields[11]) + int(fields[12])) / CLOCK_TICK)
    return times


def cpu_of(pid):
    """utime+stime in seconds of one process."""
    try:
        fields, _ = _stat(pid)
    except (FileNotFoundError, ProcessLookupError):
        return 0.0
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICK


def cpu_delta(before, after):
    """CPU seconds spent between two cpu() readings, in total and per kind. A process that
    appeared in between counts from zero."""
    by_kind = {}
    for pid, (name, seconds) in after.items():
        spent = seconds - (before[pid][1] if pid in before else 0.0)
        by_kind[name] = by_kind.get(name, 0.0) + spent
    return {"cpu_s": sum(by_kind.values()), "by_kind": by_kind}


def cpu_threads(root):
    """Time on CPU in seconds of each thread of each living process of the tree, from the
    scheduler's nanosecond counters (/proc/PID/task/TID/schedstat), with the process's kind.
    Finer than the clock ticks of cpu(), but a thread's time leaves with it."""
    times = {}
    for pid in descendants(root):
        threads = {}
        try:
            tasks = os.listdir(f"/proc/{pid}/task")
        except FileNotFoundError:
            continue
        for task in tasks:
            try:
                with open(f"/proc/{pid}/task/{task}/schedstat", encoding="utf-8") as file:
                    seconds = int(file.read().split()[0]) / 1e9
                with open(f"/proc/{pid}/task/{task}/comm", encoding="utf-8") as file:
                    threads[task] = (file.read().strip(), seconds)
            except (FileNotFoundError, ProcessLookupError, IndexError, ValueError):
                continue
        times[pid] = (kind(pid), threads)
    return times


def cpu_threads_delta(before, after):
    """As cpu_delta, over two cpu_threads() readings, thread by thread; also per
    "kind/thread name"."""
    by_kind, by_thread = {}, {}
    for pid, (name, threads) in after.items():
        earlier = before.get(pid, (name, {}))[1]
        for task, (thread, seconds) in threads.items():
            spent = seconds - earlier.get(task, (thread, 0.0))[1]
            by_kind[name] = by_kind.get(name, 0.0) + spent
            key = f"{name}/{thread}"
            by_thread[key] = by_thread.get(key, 0.0) + spent
    return {"cpu_s": sum(by_kind.values()), "by_kind": by_kind,
            "by_thread": {k: v for k, v in by_thread.items() if v > 0}}


def context_switches(pid):
    """Voluntary and involuntary context switches of each of pid's threads. A voluntary switch
    is a thread going to sleep, so each one is followed by a wake-up."""
    threads = {}
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except FileNotFoundError:
        return threads
    for task in tasks:
        counts = {}
        try:
            with open(f"/proc/{pid}/task/{task}/status", encoding="utf-8") as file:
                for line in file:
                    match = re.match(r"(non)?voluntary_ctxt_switches:\s+(\d+)", line)
                    if match:
                        counts["nonvoluntary" if match.group(1) else "voluntary"] = int(
                            match.group(2))
        except FileNotFoundError:
            continue
        threads[task] = counts
    return threads


def switches_delta(before, after):
    """Switches between two context_switches() readings, summed over the threads alive at the
    second; a thread started in between counts from zero."""
    totals = {"voluntary": 0, "nonvoluntary": 0, "threads": len(after)}
    for task, counts in after.items():
        for key in ("voluntary", "nonvoluntary"):
            totals[key] += counts.get(key, 0) - before.get(task, {}).get(key, 0)
    return totals


def count_polls(pid, seconds):
    """poll/ppoll calls of every thread of pid over seconds, by strace -c; None without
    strace."""
    try:
        tasks = sorted(os.listdir(f"/proc/{pid}/task"), key=int)
    except FileNotFoundError:
        return None
    with tempfile.NamedTemporaryFile("r", suffix=".strace") as summary:
        argv = ["strace", "-f", "-c", "-e", "trace=poll,ppoll", "-o", summary.name]
        for task in tasks:
            argv += ["-p", task]
        try:
            tracer = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
        except FileNotFoundError:
            return None
        time.sleep(seconds)
        tracer.send_signal(signal.SIGINT)
        tracer.wait(timeout=10)
        calls = {}
        for line in summary.read().splitlines():
            fields = line.split()
            if len(fields) >= 5 and fields[-1] in ("poll", "ppoll") and fields[3].isdigit():
                calls[fields[-1]] = int(fields[3])
    return {"seconds": seconds, "threads": len(tasks), "calls": calls,
            "per_s": sum(calls.values()) / seconds}
