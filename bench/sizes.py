#!/usr/bin/python3
"""Sizes of what ships: the app binary as built and stripped, and the .deb from cpack.

  sizes.py --build build/release --app BINARY --out FILE [--no-deb]
"""

import argparse
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile


def stripped_size(binary):
    with tempfile.TemporaryDirectory() as folder:
        copy = os.path.join(folder, "stripped")
        subprocess.run(["strip", "--strip-all", "-o", copy, binary], check=True)
        return os.path.getsize(copy)


def deb_size(build):
    """Runs cpack -G DEB in a scratch folder; gives (size, file name) or (None, why)."""
    if not os.path.exists(os.path.join(build, "CPackConfig.cmake")):
        return None, "no CPack configuration in the build"
    with tempfile.TemporaryDirectory() as folder:
        run = subprocess.run(["cpack", "-G", "DEB", "--config",
                              os.path.join(build, "CPackConfig.cmake"), "-B", folder],
                             cwd=build, capture_output=True, text=True, timeout=600)
        debs = glob.glob(os.path.join(folder, "*.deb"))
        if run.returncode != 0 or not debs:
            lines = (run.stderr or run.stdout).strip().splitlines() or ["no output"]
            return None, f"cpack failed: {lines[-1]}"
        return os.path.getsize(debs[0]), os.path.basename(debs[0])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--app", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--no-deb", action="store_true")
    args = parser.parse_args()

    sizes = {"binary": os.path.basename(args.app), "binary_bytes": os.path.getsize(args.app)}
    if shutil.which("strip"):
        sizes["stripped_bytes"] = stripped_size(args.app)
    if args.no_deb:
        sizes["deb_note"] = "skipped (--no-deb)"
    else:
        size, note = deb_size(args.build)
        sizes["deb_bytes"] = size
        sizes["deb_note"] = note
    with open(args.out, "w", encoding="utf-8") as file:
        json.dump(sizes, file, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
