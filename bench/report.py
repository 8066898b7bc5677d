#!/usr/bin/python3
"""Turns the raw figures of one bench/run-bench run into the results table.

  report.py --run DIR --json FILE --markdown FILE [--elapsed S]

DIR holds micro.json, desktop.json and sizes.json (any may be missing). Prints the table,
writes all figures with the summary as JSON, and the table with the breakdowns as Markdown.
"""

import argparse
import datetime
import json
import os
import platform
import statistics
import sys

TARGETS = {"startup": 1.05, "memory": 1.10, "idle_cpu": 1.10, "bridge_p50": 1.20}
# Limits on a figure itself rather than on its ratio to the bare engine's.
LIMITS = {"page_request_gap_ms": 30.0, "keychain_get_p50_ms": 8.0}

# A single round trip is timed one by one only when the page's clock steps finely enough.
FINE_CLOCK_MS = 0.025


METHOD = """How the figures are taken (bench/run-bench, on the test desktop of tests/env/sandbox):

- Start-up: from just before exec to the workspace page's load event, as the page reports it
  (performance.timeOrigin + performance.now(), posted to the fake server's /report); the shell
  and the bare engine (bench/bare_engine: one GTK window, one web view, a persistent data folder,
  the web-process sandbox on) alternate on the same page. Cold runs start from an empty data
  folder. "GET /" is the page request's arrival at the server.
- Memory: summed PSS (/proc/PID/smaps_rollup) of the UI process and everything below it (network
  and web processes, bwrap, xdg-dbus-proxy), several launches each, the median launch shown.
- Idle: scheduler CPU time of every thread of the same tree over the idle window, which starts
  once the tree has spent a whole second under 3 % of a core, in the same launches (median);
  wake-ups are the UI process's voluntary context switches and its poll/ppoll calls under strace.
- Start-up ratio: the launches of one run follow each other, so the median of the per-run
  ratios is what the target is read against; the ratio of the medians moves with the machine's
  load over the phase.
- Bridge: a page in the main window times core.invoke("is_desktop") one call at a time and with
  a fixed number in flight; the page is served cross-origin isolated so that its clock steps in
  20 µs. The raw figures come from the same page in the bare engine, through a script message
  handler with reply that echoes the message.
- Setup: bench/setup_bench is the shell's own start-up (the same builder, context thread,
  application and setup steps, in the same order) with a clock read between the steps; cold
  launches in turns with the bare engine, medians.
- Keychain: bench/keychain_bench stores, reads and deletes one item of its own against the test
  desktop's gnome-keyring, through a backend that opens a fresh connection for every call and
  through one that keeps its connection, in turns.
- These are figures, not pass/fail checks; on a loaded machine wall-clock figures spread widely,
  the CPU-time rows less so."""


def load(folder, name):
    try:
        with open(os.path.join(folder, name), encoding="utf-8") as file:
            return json.load(file)
    except FileNotFoundError:
        return {}


def percentile(values, fraction):
    ordered = sorted(values)
    if not ordered:
        return None
    rank = fraction * (len(ordered) - 1)
    low = int(rank)
    high = min(low + 1, len(ordered) - 1)
    return ordered[low] + (ordered[high] - ordered[low]) * (rank - low)


class Table:
    def __init__(self):
        self.rows = []

    def add(self, group, figure, app, bare=None, unit="", target=None, lower_is_better=True,
            note="", ratio=None, limit=None):
        if ratio is None and isinstance(app, (int, float)) and isinstance(bare, (int, float)) and bare:
            ratio = app / bare if lower_is_better else bare / app
        verdict = ""
        if target is not None and ratio is not None:
            verdict = "meets" if ratio <= target else "misses"
        if limit is not None and isinstance(app, (int, float)):
            verdict = "meets" if app <= limit else "misses"
        self.rows.append({"group": group, "figure": figure, "app": app, "bare": bare, "unit": unit,
                          "ratio": ratio, "target": target, "limit": limit, "verdict": verdict,
                          "note": note})

    def cells(self, row):
        def number(value):
            if value is None:
                return "–"
            if isinstance(value, str):
                return value
            if abs(value) >= 100:
                return f"{value:,.0f}"
            if abs(value) >= 10:
                return f"{value:.1f}"
            return f"{value:.2f}" if abs(value) >= 0.1 else f"{value:.3g}"
        unit = f" {row['unit']}" if row["unit"] else ""
        return [row["group"], row["figure"],
                number(row["app"]) + (unit if row["app"] is not None else ""),
                number(row["bare"]) + (unit if row["bare"] is not None else ""),
                f"{row['ratio']:.2f}×" if row["ratio"] is not None else "–",
                f"≤ {row['target']:.2f}×" if row["target"] else
                f"≤ {row['limit']:g} {row['unit']}" if row.get("limit") is not None else "",
                row["verdict"], row["note"]]

    HEADER = ["", "figure", "shell", "bare engine", "ratio", "target", "", "note"]

    def text(self):
        lines = [self.HEADER] + [self.cells(row) for row in self.rows]
        widths = [max(len(line[i]) for line in lines) for i in range(len(self.HEADER))]
        out = []
        for n, line in enumerate(lines):
            out.append("  ".join(cell.ljust(widths[i]) for i, cell in enumerate(line)).rstrip())
            if n == 0:
                out.append("  ".join("-" * w for w in widths))
        return "\n".join(out)

    def markdown(self):
        lines = ["| " + " | ".join(self.HEADER) + " |", "|" + "---|" * len(self.HEADER)]
        for row in self.rows:
            lines.append("| " + " | ".join(c.replace("|", "\\|") for c in self.cells(row)) + " |")
        return "\n".join(lines)


def startup_rows(table, desktop):
    startup = desktop.get("startup", {})
    if "error" in startup:
        table.add("start-up", "error", startup["error"])
        return
    for mode in ("cold", "warm"):
        samples = startup.get(mode)
        if not samples:
            continue
        median = {name: statistics.median(s["load_ms"] for s in runs)
                  for name, runs in samples.items() if runs}
        spread = {name: (min(s["load_ms"] for s in runs), max(s["load_ms"] for s in runs))
                  for name, runs in samples.items() if runs}
        note = (f"{len(samples['app'])} runs each; range shell {spread['app'][0]:.0f}–"
                f"{spread['app'][1]:.0f}, bare {spread['bare'][0]:.0f}–{spread['bare'][1]:.0f} ms")
        table.add("start-up", f"{mode}: exec → page load, median", median.get("app"),
                  median.get("bare"), "ms", note=note)
        # Each run's two launches follow each other, so their ratio is the least touched by a
        # machine whose load drifts over the phase.
        pairs = [ours["load_ms"] / theirs["load_ms"]
                 for ours, theirs in zip(samples["app"], samples["bare"])]
        table.add("start-up", f"{mode}: median of the per-run ratios", None, None,
                  target=TARGETS["startup"], ratio=statistics.median(pairs),
                  note="ratio of the launches run back to back in each run")
        gaps = [ours["page_request_ms"] - theirs["page_request_ms"]
                 for ours, theirs in zip(samples["app"], samples["bare"])]
        medians = [statistics.median(s["page_request_ms"] for s in samples[name])
                   for name in ("app", "bare")]
        table.add("start-up", f"{mode}: GET / at the server, shell after the bare engine",
                  statistics.median(gaps), None, "ms",
                  limit=LIMITS["page_request_gap_ms"] if mode == "cold" else None,
                  note=f"median of the per-run differences; of the medians "
                       f"{medians[0] - medians[1]:.0f} ms")
        for key, figure in (("page_request_ms", "exec → GET / at the server"),
                            ("navigation_ms", "navigation start → page load"),
                            ("cpu_ms", "CPU time of the tree until load"),
                            ("ui_cpu_ms", "CPU time of the UI process until load")):
            if not all(key in s for runs in samples.values() for s in runs):
                continue
            part = {name: statistics.median(s[key] for s in runs)
                    for name, runs in samples.items() if runs}
            table.add("start-up", f"{mode}: {figure}, median", part.get("app"), part.get("bare"),
                      "ms")


SETUP_STEPS = [("main", "context", "context thread (the application context)"),
               ("context", "app_built", "application build"),
               ("app_built", "hook", "event loop start until the setup hook"),
               ("hook", "menu", "setup: application menu"),
               ("menu", "status_icon", "setup: status icon"),
               ("status_icon", "read_auth_token", "setup: keychain read of auth_token"),
               ("read_auth_token", "read_base_url", "setup: keychain read of base_url"),
               ("read_base_url", "data_folder", "setup: web data folder"),
               ("data_folder", "main_window", "setup: main window build")]


def setup_rows(table, desktop):
    setup = desktop.get("setup", {})
    if "error" in setup or "skipped" in setup:
        if setup:
            table.add("setup", "setup hook", setup.get("error") or setup.get("skipped"))
        return
    ours, bare = setup.get("setup"), setup.get("bare")
    if not ours or not bare:
        return
    note = f"{len(ours)} cold launches of bench/setup_bench, in turns with the bare engine"
    table.add("setup", "exec → main()", statistics.median(
        s["marks_ms"]["main"] - s["exec_ms"] for s in ours), None, "ms",
        note=note + "; loader, libraries, static initialisers")
    for start, end, label in SETUP_STEPS:
        table.add("setup", label, statistics.median(
            s["marks_ms"][end] - s["marks_ms"][start] for s in ours), None, "ms")
    table.add("setup", "exec → main window built", statistics.median(
        s["marks_ms"]["main_window"] - s["exec_ms"] for s in ours), None, "ms")
    table.add("setup", "main window built → GET / at the server", statistics.median(
        s["page_request_ms"] - s["marks_ms"]["main_window"] for s in ours), None, "ms",
        note="network and web processes, the TLS connection")
    table.add("setup", "exec → GET / at the server", statistics.median(
        s["page_request_ms"] - s["exec_ms"] for s in ours), statistics.median(
        s["page_request_ms"] - s["exec_ms"] for s in bare), "ms",
        note="the same launches; the bare engine has no menu, icon, keychain or context")


def keychain_rows(table, desktop, summary):
    keychain = desktop.get("keychain", {})
    if "error" in keychain or "skipped" in keychain:
        if keychain:
            table.add("keychain", "keychain_bench", keychain.get("error") or keychain.get("skipped"))
        return
    if "kept" not in keychain:
        return
    figures = {}
    for op in ("get", "store", "delete"):
        kept, fresh = keychain["kept"][f"{op}_ms"], keychain["fresh"][f"{op}_ms"]
        figures[op] = {mode: {"p50_ms": percentile(values, 0.50), "p99_ms": percentile(values, 0.99)}
                       for mode, values in (("kept", kept), ("fresh", fresh))}
        for stat, label in (("p50_ms", "p50"), ("p99_ms", "p99")):
            ours, theirs = figures[op]["kept"][stat], figures[op]["fresh"][stat]
            table.add("keychain", f"{op} {label}, kept connection (fresh per call)", ours, None,
                      "ms", limit=LIMITS["keychain_get_p50_ms"] if (op, label) == ("get", "p50")
                      else None,
                      note=f"fresh connection per call {theirs:.2f} ms, {theirs / ours:.1f}× as "
                           f"long; {len(kept)} calls each, in turns")
    summary["keychain"] = figures


def mb(kb):
    return kb / 1024.0 if kb is not None else None


def phase_pair(table, desktop, phase, group):
    """The shell's and the bare engine's figures of a phase, or (None, None) when the phase
    failed (which then gets its own row) or did not run."""
    figures = desktop.get(phase, {})
    if "error" in figures:
        table.add(group, "error", figures["error"])
        return None, None
    app, bare = figures.get("app"), figures.get("bare")
    return (app, bare) if app and bare else (None, None)


def median_memory(figures, when):
    """The memory reading (settled or quiet) of the launch with the median summed PSS."""
    readings = sorted((run[when] for run in figures["memory_runs"]), key=lambda m: m["pss_kb"])
    return readings[(len(readings) - 1) // 2] if readings else None


def median_idle(figures):
    """The idle reading of the launch with the median CPU time."""
    readings = sorted(figures["idle_runs"], key=lambda r: r["idle_cpu"]["cpu_s"])
    return readings[(len(readings) - 1) // 2]


def steady_rows(table, desktop):
    app, bare = phase_pair(table, desktop, "steady", "memory")
    if not app:
        return
    settings = desktop["settings"]
    ours, theirs = median_memory(app, "settled"), median_memory(bare, "settled")
    spread = {name: [mb(run["settled"]["pss_kb"]) for run in figures["memory_runs"]]
              for name, figures in (("shell", app), ("bare", bare))}
    table.add("memory", f"PSS of the process tree, {settings['settle_s']} s after load, median",
              mb(ours["pss_kb"]), mb(theirs["pss_kb"]), "MiB", TARGETS["memory"],
              note=f"{settings['memory_runs']} launches each; shell " +
                   "/".join(f"{v:.0f}" for v in spread["shell"]) + ", bare " +
                   "/".join(f"{v:.0f}" for v in spread["bare"]) + " MiB")
    ours_quiet, theirs_quiet = median_memory(app, "quiet"), median_memory(bare, "quiet")
    table.add("memory", "PSS of the process tree once quiet, median", mb(ours_quiet["pss_kb"]),
              mb(theirs_quiet["pss_kb"]), "MiB",
              note=f"{len(ours['processes'])} vs {len(theirs['processes'])} processes")
    quiet = {name: [run["quiet_after_s"] for run in figures["memory_runs"]]
             for name, figures in (("app", app), ("bare", bare))}
    if all(v is not None for values in quiet.values() for v in values):
        table.add("idle", "busy after the memory reading, until quiet for 1 s, median",
                  statistics.median(quiet["app"]), statistics.median(quiet["bare"]), "s",
                  note="a second under 3 % of a core")
    if not app.get("idle_runs") or not bare.get("idle_runs"):
        return
    polls = {"app": app["idle_runs"][0]["ui_polls"], "bare": bare["idle_runs"][0]["ui_polls"]}
    app, bare = median_idle(app), median_idle(bare)
    idle = app["idle_s"]
    table.add("idle", f"CPU time of the tree over {idle} s idle, median",
              app["idle_cpu"]["cpu_s"] * 1000, bare["idle_cpu"]["cpu_s"] * 1000, "ms",
              TARGETS["idle_cpu"],
              note=f"{len(desktop['steady']['app']['idle_runs'])} launches each, from the first "
                   "quiet second on; scheduler time of every thread")
    table.add("idle", "UI process: voluntary context switches",
              app["ui_context_switches"]["voluntary"] / idle,
              bare["ui_context_switches"]["voluntary"] / idle, "/s",
              note=f"{app['ui_context_switches']['threads']} vs "
                   f"{bare['ui_context_switches']['threads']} threads")
    if polls["app"] and polls["bare"]:
        table.add("idle", f"UI process: poll/ppoll calls (strace, {polls['app']['seconds']} s)",
                  polls["app"]["per_s"], polls["bare"]["per_s"], "/s")


def windows_rows(table, desktop):
    windows = desktop.get("windows", {})
    if "memory" not in windows:
        if windows:
            table.add("memory", "secondary windows", windows.get("error") or windows.get("skipped"))
        return
    memory = windows["memory"]
    note = f"{len(memory['processes'])} processes"
    single = desktop.get("steady", {}).get("app", {})
    if single.get("memory_runs"):
        one = median_memory(single, "settled")["pss_kb"]
        note += f"; +{mb(memory['pss_kb'] - one):.0f} MiB over one window"
    table.add("memory", f"PSS with {windows['opened']} secondary windows open",
              mb(memory["pss_kb"]), None, "MiB", note=note)


def pooled_forms(launches):
    """Each message form's figures pooled over the launches that ran it."""
    forms = {}
    for launch in launches:
        for name, result in launch.get("forms", {}).items():
            pool = forms.setdefault(name, {"samples_ms": [], "sends_ms": [], "batches_ms": [],
                                           "concurrent": 0, "concurrent_ms": 0.0,
                                           "resolution_ms": launch["resolution_ms"],
                                           "batch": launch["batch"]})
            for key in ("samples_ms", "sends_ms", "batches_ms"):
                pool[key] += result[key]
            pool["concurrent"] += result["concurrent"]
            pool["concurrent_ms"] += result["concurrent_ms"]
            pool["resolution_ms"] = max(pool["resolution_ms"], launch["resolution_ms"])
    return forms


def bridge_summary(result):
    """p50, p99 and mean (µs), the page's side of sending and calls per second of one form,
    and how they were taken."""
    fine = result["resolution_ms"] <= FINE_CLOCK_MS
    values = result["samples_ms"] if fine else result["batches_ms"]
    how = ("each call timed" if fine else
           f"page clock steps {result['resolution_ms'] * 1000:.0f} µs: "
           f"means of batches of {result['batch']}")
    return {"p50_us": percentile(values, 0.50) * 1000, "p99_us": percentile(values, 0.99) * 1000,
            "mean_us": statistics.mean(result["samples_ms"]) * 1000,
            "send_p50_us": percentile(result["sends_ms"], 0.50) * 1000,
            "calls_per_s": result["concurrent"] / (result["concurrent_ms"] / 1000),
            "calls": len(result["samples_ms"]), "how": how}


def bridge_rows(table, desktop, summary):
    bridge = desktop.get("bridge", {})
    if "error" in bridge:
        table.add("bridge", "error", bridge["error"])
        return
    launches = bridge.get("launches", [])
    for launch in launches:
        if "error" in launch:
            table.add("bridge", f"{launch['engine']}: error", launch["error"])
    forms = {name: bridge_summary(result)
             for name, result in pooled_forms([l for l in launches if "error" not in l]).items()}
    summary["bridge"] = forms
    ours, raw = forms.get("bridge"), forms.get("echo")
    if not ours or not raw:
        return
    count = {name: sum(1 for l in launches if l.get("engine") == name and "error" not in l)
             for name in ("app", "bare")}
    inflight = desktop["settings"]["bridge"]["inflight"]
    table.add("bridge", "core.invoke(\"is_desktop\") round trip p50, against a raw echo of true",
              ours["p50_us"], raw["p50_us"], "µs", TARGETS["bridge_p50"],
              note=f"{ours['calls']} calls over {count['app']} vs {count['bare']} launches; "
                   f"{ours['how']}")
    table.add("bridge", "round trip p99", ours["p99_us"], raw["p99_us"], "µs")
    table.add("bridge", "round trip mean", ours["mean_us"], raw["mean_us"], "µs")
    table.add("bridge", "page side of sending (until the call returns), p50", ours["send_p50_us"],
              raw["send_p50_us"], "µs", note="in the web process")
    table.add("bridge", f"{inflight} in flight", ours["calls_per_s"], raw["calls_per_s"],
              "calls/s", lower_is_better=False)
    for form, label, note in (
            ("text", "the relay's text", "key, page address and request as one string"),
            ("object", "that text as an object", "the same three strings as an object")):
        theirs = forms.get(form)
        if not theirs:
            continue
        table.add("bridge", f"round trip p50, against a raw echo of {label}", ours["p50_us"],
                  theirs["p50_us"], "µs", note=note + "; in turns with the echo of true")
        table.add("bridge", f"{inflight} in flight, against a raw echo of {label}",
                  ours["calls_per_s"], theirs["calls_per_s"], "calls/s", lower_is_better=False)


def unit_ns(benchmark, key):
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[benchmark.get("time_unit", "ns")]
    return benchmark[key] * scale


def duration(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("µs", 1e3)):
        if ns >= scale:
            return ns / scale, unit
    return ns, "ns"


def bridge_bench_rows(table, micro):
    """The in-process bridge benchmark's pairs, page bridge against the bare handler."""
    result = micro.get("binaries", {}).get("bridge_bench", {})
    found = {b["name"].split("/")[0]: b for b in result.get("benchmarks", [])
             if "items_per_second" in b}
    for mode, label, target in (("Sequential", "sequential", TARGETS["bridge_p50"]),
                                ("InFlight", "all in flight", None)):
        ours, raw = found.get(f"BM_Bridge_{mode}"), found.get(f"BM_Raw_{mode}")
        if ours and raw:
            table.add("bridge", f"bridge_bench (in process): per call, {label}",
                      1e6 / ours["items_per_second"], 1e6 / raw["items_per_second"], "µs", target,
                      note="batches of 100 calls timed in the page")


def micro_rows(table, micro):
    for binary, result in micro.get("binaries", {}).items():
        if result.get("missing"):
            table.add("micro", binary, "not built")
            continue
        if "error" in result:
            table.add("micro", binary, result["error"])
            continue
        for benchmark in result["benchmarks"]:
            if benchmark.get("run_type") == "aggregate":
                continue
            value, unit = duration(unit_ns(benchmark, "real_time"))
            extras = []
            if "items_per_second" in benchmark:
                rate = benchmark["items_per_second"]
                extras.append(f"{rate / 1e6:.2f} M items/s" if rate >= 1e6 else
                              f"{rate:,.0f} items/s, {1e6 / rate:.1f} µs each")
            if "bytes_per_second" in benchmark:
                extras.append(f"{benchmark['bytes_per_second'] / 2**20:.0f} MiB/s")
            table.add("micro", f"{binary}: {benchmark['name']}", value, None, unit,
                      note=", ".join(extras))


def size_rows(table, sizes, desktop):
    steady = desktop.get("steady", {})
    if steady.get("app", {}).get("memory_runs") and steady.get("bare", {}).get("memory_runs"):
        table.add("size", "RSS of the UI process alone, after load",
                  mb(median_memory(steady["app"], "settled")["ui_rss_kb"]),
                  mb(median_memory(steady["bare"], "settled")["ui_rss_kb"]),
                  "MiB", note="shared libraries counted in full")
    if not sizes:
        return
    stand_in = desktop.get("stand_in", False)
    label = "bare engine (stand-in)" if stand_in else sizes["binary"]
    table.add("size", f"binary as built ({label})", sizes["binary_bytes"] / 1024, None, "KiB")
    if "stripped_bytes" in sizes:
        table.add("size", "binary stripped", sizes["stripped_bytes"] / 1024, None, "KiB")
    if sizes.get("deb_bytes"):
        table.add("size", ".deb (cpack -G DEB)", sizes["deb_bytes"] / 1024, None, "KiB",
                  note=sizes["deb_note"])
    else:
        table.add("size", ".deb", "skipped", note=sizes.get("deb_note", ""))


def breakdown(title, app, bare, unit, scale):
    """A Markdown table of a figure per process kind."""
    kinds = sorted(set(app) | set(bare), key=lambda k: -(app.get(k, 0) + bare.get(k, 0)))
    lines = [f"**{title}**", "", f"| process | shell ({unit}) | bare engine ({unit}) |",
             "|---|---|---|"]
    for kind in kinds:
        lines.append(f"| {kind} | {app.get(kind, 0) * scale:.1f} | {bare.get(kind, 0) * scale:.1f} |")
    return "\n".join(lines)


def pss_by_kind(memory):
    totals = {}
    for process in memory["processes"]:
        totals[process["kind"]] = totals.get(process["kind"], 0) + process["pss_kb"]
    return totals


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--run", required=True)
    parser.add_argument("--json", required=True)
    parser.add_argument("--markdown", required=True)
    parser.add_argument("--elapsed", type=int)
    args = parser.parse_args()

    micro = load(args.run, "micro.json")
    desktop = load(args.run, "desktop.json")
    sizes = load(args.run, "sizes.json")
    stand_in = desktop.get("stand_in", False)
    machine = {"date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
               "cores": os.cpu_count(), "kernel": platform.release(),
               "quick": os.environ.get("VELMORA_BENCH_QUICK") == "1",
               "elapsed_s": args.elapsed, "stand_in": stand_in}
    cpu_model = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo")
                      if line.startswith("model name")), "")
    machine["cpu"] = cpu_model

    table = Table()
    summary = {}
    startup_rows(table, desktop)
    setup_rows(table, desktop)
    keychain_rows(table, desktop, summary)
    steady_rows(table, desktop)
    windows_rows(table, desktop)
    bridge_rows(table, desktop, summary)
    bridge_bench_rows(table, micro)
    size_rows(table, sizes, desktop)
    micro_rows(table, micro)

    heading = (f"{machine['date']}, {machine['cores']} cores ({cpu_model}), kernel "
               f"{machine['kernel']}" + (", quick mode" if machine["quick"] else "") +
               (f", {args.elapsed} s" if args.elapsed is not None else ""))
    if desktop.get("load_average_start"):
        heading += (f", load average {desktop['load_average_start'][0]:.1f} at the start, "
                    f"{desktop['load_average_end'][0]:.1f} at the end")
    if stand_in:
        heading += "; the shell was not built, the bare engine stood in for it"
    print(heading)
    print(table.text())

    with open(args.json, "w", encoding="utf-8") as file:
        json.dump({"machine": machine, "rows": table.rows, "summary": summary, "micro": micro,
                   "desktop": desktop, "sizes": sizes}, file, indent=1)

    parts = ["# Benchmark results", "", heading, "", table.markdown(), "", METHOD]
    steady = desktop.get("steady", {})
    if steady.get("app", {}).get("idle_runs") and steady.get("bare", {}).get("idle_runs"):
        idle = {name: median_idle(steady[name]) for name in ("app", "bare")}
        for when, label in (("settled", "after load"), ("quiet", "once quiet")):
            parts += ["", breakdown(f"PSS per process kind, {label} (median launch)",
                                    pss_by_kind(median_memory(steady["app"], when)),
                                    pss_by_kind(median_memory(steady["bare"], when)), "MiB",
                                    1 / 1024)]
        parts += ["", breakdown(f"CPU time per process kind over {idle['app']['idle_s']} s idle "
                                "(median launch)", idle["app"]["idle_cpu"]["by_kind"],
                                idle["bare"]["idle_cpu"]["by_kind"], "ms", 1000)]
        threads = {name: idle[name]["idle_cpu"].get("by_thread", {}) for name in ("app", "bare")}
        if threads["app"] or threads["bare"]:
            top = sorted(set(threads["app"]) | set(threads["bare"]),
                         key=lambda k: -(threads["app"].get(k, 0) + threads["bare"].get(k, 0)))[:8]
            parts += ["", breakdown("The busiest threads over the idle window (median launch)",
                                    {k: threads["app"].get(k, 0) for k in top},
                                    {k: threads["bare"].get(k, 0) for k in top}, "ms", 1000)]
    with open(args.markdown, "w", encoding="utf-8") as file:
        file.write("\n".join(parts) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
