#!/usr/bin/python3
"""The application windows a Wayland compositor knows, from weston's protocol dump
(`weston-debug proto`): every xdg_toplevel any client made, in order, as a JSON list of
  {"client", "title", "app_id", "min": [w, h], "max": [w, h], "size": [w, h] (window geometry),
   "alive": bool, "focused": bool (it holds the keyboard focus)}
Sizes are null until the client sets them; a max of [0, 0] means no maximum.

usage: wayland_windows.py PROTO_LOG
"""
import json
import re
import sys

LINE = re.compile(r"^\[[^\]]*\]\[proto\] client (\S+) (rq|ev) (\w+)@(\d+)\.(\w+)\((.*)\)$")
ARG = re.compile(r'"((?:[^"\\]|\\.)*)"|new id (\w+)@(\d+)|(\w+)@(\d+)|(-?\d+)')


def args_of(text):
    out = []
    for m in ARG.finditer(text):
        if m.group(1) is not None:
            # Escapes are C's; other bytes are the UTF-8 text as sent.
            text = m.group(1).encode().decode("unicode_escape")
            out.append(text.encode("latin-1").decode("utf-8"))
        elif m.group(3) is not None:
            out.append(int(m.group(3)))
        elif m.group(5) is not None:
            out.append(int(m.group(5)))
        else:
            out.append(int(m.group(6)))
    return out


def main():
    windows = []
    xdg_surfaces = {}  # (client, xdg_surface id) -> wl_surface id
    toplevels = {}  # (client, xdg_toplevel id) -> window
    by_xdg = {}  # (client, xdg_surface id) -> window
    focus = None  # (client, wl_surface id)
    for line in open(sys.argv[1], encoding="utf-8", errors="replace"):
        m = LINE.match(line.rstrip("\n"))
        if not m:
            continue
        client, kind, iface, oid, msg, rest = m.groups()
        oid = int(oid)
        a = args_of(rest)
        if iface == "xdg_wm_base" and msg == "get_xdg_surface":
            xdg_surfaces[(client, a[0])] = a[1]
        elif iface == "xdg_surface" and msg == "get_toplevel":
            w = {"client": client, "title": None, "app_id": None, "min": None, "max": None,
                 "size": None, "alive": True, "surface": xdg_surfaces.get((client, oid))}
            windows.append(w)
            toplevels[(client, a[0])] = w
            by_xdg[(client, oid)] = w
        elif iface == "xdg_surface" and msg == "set_window_geometry" and (client, oid) in by_xdg:
            by_xdg[(client, oid)]["size"] = a[2:4]
        elif iface == "xdg_toplevel" and (client, oid) in toplevels:
            w = toplevels[(client, oid)]
            if msg == "set_title":
                w["title"] = a[0]
            elif msg == "set_app_id":
                w["app_id"] = a[0]
            elif msg == "set_min_size":
                w["min"] = a[0:2]
            elif msg == "set_max_size":
                w["max"] = a[0:2]
            elif msg == "destroy":
                w["alive"] = False
                del toplevels[(client, oid)]
                by_xdg = {k: v for k, v in by_xdg.items() if v is not w}
        elif iface == "wl_keyboard" and msg == "enter":
            focus = (client, a[1])
        elif iface == "wl_keyboard" and msg == "leave" and focus == (client, a[1]):
            focus = None
    for w in windows:
        w["focused"] = w["alive"] and (w["client"], w.pop("surface")) == focus
    json.dump(windows, sys.stdout, ensure_ascii=False)
    print()


if __name__ == "__main__":
    main()
