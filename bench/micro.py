#!/usr/bin/python3
"""Runs the in-process Google Benchmark binaries that exist in the build's bench folder and
collects their JSON output into one file.

  micro.py --bench-dir build/release/bench --out FILE

VELMORA_BENCH_MIN_TIME sets --benchmark_min_time (seconds; default 0.5, quick 0.05).
"""

import argparse
import json
import os
import subprocess
import sys

BINARIES = ["url_bench", "url_pattern_bench", "context_bench", "bridge_bench"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench-dir", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    quick = os.environ.get("VELMORA_BENCH_QUICK") == "1"
    min_time = os.environ.get("VELMORA_BENCH_MIN_TIME") or ("0.05" if quick else "0.5")

    results = {"min_time_s": float(min_time), "binaries": {}}
    for name in BINARIES:
        binary = os.path.join(args.bench_dir, name)
        if not os.access(binary, os.X_OK):
            results["binaries"][name] = {"missing": True}
            continue
        print(f"bench: {name}", file=sys.stderr, flush=True)
        run = subprocess.run([binary, "--benchmark_format=json",
                              f"--benchmark_min_time={min_time}"],
                             stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=600)
        try:
            output = json.loads(run.stdout)
        except ValueError:
            results["binaries"][name] = {"error": f"exit {run.returncode}: " +
                                         (run.stderr.strip().splitlines() or ["no output"])[-1]}
            continue
        results["binaries"][name] = {"context": output.get("context", {}),
                                     "benchmarks": output.get("benchmarks", [])}
    with open(args.out, "w", encoding="utf-8") as file:
        json.dump(results, file, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
