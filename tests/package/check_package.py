#!/usr/bin/python3
"""check_package.py PACKAGE_DIR APP_ID

Holds the Debian package that build-deb left in PACKAGE_DIR against what a packager and a
desktop check: lintian with no error and no warning, the desktop entry under
desktop-file-validate, the AppStream data under appstreamcli, and the launcher icons at every
size, drawn from the same mark as the status icon. Every check runs; the exit status is 1 when
any failed."""

import glob
import os
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

ICON_SIZES = (32, 48, 64, 128, 256)
# Mean difference per channel, 0 to 1, between the scalable mark drawn at 32 px and the 32 px
# status icon, both over white. The same mark measures 0.04 (edge smoothing differs); a mark
# moved by two pixels 0.10, flipped 0.13.
MARK_TOLERANCE = 0.06

failures = []


def check(ok, what, detail=""):
    print(("ok: " if ok else "FAIL: ") + what)
    if detail and not ok:
        print("  " + detail.replace("\n", "\n  "))
    if not ok:
        failures.append(what)
    return ok


def run(*command, stdin=None):
    """(exit status, stdout + stderr) of a command; a missing program is a failed command."""
    try:
        done = subprocess.run(command, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    except OSError as error:
        return 127, str(error).encode()
    return done.returncode, done.stdout


def text(output):
    return output.decode("utf-8", "replace").strip()


def tag_lines(output, prefixes):
    """The lines of a validator's report that start (after indentation) with one of prefixes."""
    return [line for line in text(output).splitlines() if line.lstrip().startswith(prefixes)]


def png_size(path):
    """(width, height, colour type) from a PNG's header, or None when it is no PNG."""
    with open(path, "rb") as f:
        head = f.read(26)
    if len(head) < 26 or head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    width, height = struct.unpack(">II", head[16:24])
    return width, height, head[25]


def rgb_over_white(path, size):
    """The RGB bytes of a size x size image over a white ground, via ImageMagick."""
    status, out = run("convert", path, "-background", "white", "-flatten", "-depth", "8", "rgb:-")
    return out if status == 0 and len(out) == size * size * 3 else None


def check_lintian(deb):
    status, out = run("lintian", "--display-info", "--show-overrides", deb)
    print(text(out))
    bad = tag_lines(out, ("E:", "W:"))
    check(status == 0 and not bad, "lintian reports no error and no warning",
          "\n".join(bad) or f"lintian exited with {status}")


def check_overrides(root, package):
    """Each lintian override sits under a comment that gives its reason."""
    path = os.path.join(root, "usr/share/lintian/overrides", package)
    if not os.path.exists(path):
        print("ok: no lintian overrides")
        return
    previous = ""
    unexplained = []
    for line in open(path, encoding="utf-8"):
        line = line.strip()
        if line and not line.startswith("#") and not previous.startswith("#"):
            unexplained.append(line)
        previous = line
    check(not unexplained, "every lintian override has its reason above it", "\n".join(unexplained))


def desktop_entry(path):
    keys = {}
    group = None
    for line in open(path, encoding="utf-8"):
        line = line.strip()
        if line.startswith("["):
            group = line
        elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
            key, value = line.split("=", 1)
            keys[key.strip()] = value.strip()
    return keys


def check_desktop_entry(root, app_id):
    path = os.path.join(root, "usr/share/applications", app_id + ".desktop")
    if not check(os.path.isfile(path), f"the package holds {app_id}.desktop"):
        return
    status, out = run("desktop-file-validate", path)
    # Hints (two main categories, say) leave the exit status at 0 but are printed.
    check(status == 0 and not text(out), "desktop-file-validate finds no error and no hint",
          text(out) or f"exit status {status}")
    keys = desktop_entry(path)
    check(keys.get("Icon") == app_id, f"the entry's icon is {app_id} (got {keys.get('Icon')})")
    program = keys.get("Exec", "").split(" ")[0]
    check(bool(program) and os.path.isfile(os.path.join(root, "usr/bin", program)),
          f"the entry runs a program of the package (Exec={keys.get('Exec')})")


def check_metainfo(root, app_id, version):
    path = os.path.join(root, "usr/share/metainfo", app_id + ".metainfo.xml")
    if not check(os.path.isfile(path), f"the package holds metainfo/{app_id}.metainfo.xml"):
        return
    status, out = run("appstreamcli", "validate", "--no-net", path)
    print(text(out))
    bad = tag_lines(out, ("E:", "W:"))
    check(status == 0 and not bad, "appstreamcli validate --no-net finds no error and no warning",
          "\n".join(bad) or f"exit status {status}")
    try:
        component = ET.parse(path).getroot()
    except ET.ParseError as error:
        check(False, "the AppStream data parses", str(error))
        return
    check(component.findtext("id") == app_id, f"the component id is {app_id}")
    launchable = component.findtext("launchable[@type='desktop-id']") or ""
    check(bool(launchable) and os.path.isfile(os.path.join(root, "usr/share/applications", launchable)),
          f"the launchable names the package's desktop entry (got '{launchable}')")
    releases = [r.get("version") for r in component.findall("releases/release")]
    check(version in releases, f"a release entry for {version} (got {releases})")


def check_icons(root, app_id):
    base = os.path.join(root, "usr/share/icons/hicolor")
    for size in ICON_SIZES:
        path = os.path.join(base, f"{size}x{size}/apps/{app_id}.png")
        got = png_size(path) if os.path.isfile(path) else None
        # Colour types 4 and 6 carry alpha: the rounded corners are see-through.
        check(got is not None and got[:2] == (size, size) and got[2] in (4, 6),
              f"{size}x{size}/apps/{app_id}.png is a {size} x {size} PNG with alpha (got {got})")
    svg = os.path.join(base, f"scalable/apps/{app_id}.svg")
    if not check(os.path.isfile(svg), f"scalable/apps/{app_id}.svg is there"):
        return
    with tempfile.TemporaryDirectory() as tmp:
        drawn = os.path.join(tmp, "mark.png")
        status, out = run("rsvg-convert", "--width", "32", "--height", "32", "--output", drawn, svg)
        if not check(status == 0 and png_size(drawn) is not None, "the scalable icon renders", text(out)):
            return
        mark = rgb_over_white(drawn, 32)
        status_icon = rgb_over_white(os.path.join(base, f"32x32/apps/{app_id}.png"), 32)
        if not check(mark is not None and status_icon is not None, "both marks read as 32 x 32 RGB"):
            return
        difference = sum(abs(a - b) for a, b in zip(mark, status_icon)) / len(mark) / 255
        check(difference < MARK_TOLERANCE,
              f"the scalable mark looks like the status icon (difference {difference:.3f})")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    package_dir, app_id = sys.argv[1:]
    debs = glob.glob(os.path.join(package_dir, "*.deb"))
    if not check(len(debs) == 1, f"one package in {package_dir} (found {len(debs)})"):
        sys.exit(1)
    deb = debs[0]
    status, fields = run("dpkg-deb", "--showformat=${Package}\n${Version}\n", "--show", deb)
    if not check(status == 0 and len(text(fields).splitlines()) == 2, "dpkg-deb reads the package",
                 text(fields)):
        sys.exit(1)
    package, version = text(fields).splitlines()

    check_lintian(deb)
    with tempfile.TemporaryDirectory() as root:
        status, out = run("dpkg-deb", "--extract", deb, root)
        if not check(status == 0, "dpkg-deb extracts the package", text(out)):
            sys.exit(1)
        check_overrides(root, package)
        check_desktop_entry(root, app_id)
        check_metainfo(root, app_id, version)
        check_icons(root, app_id)

    if failures:
        print(f"{len(failures)} check(s) failed", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
