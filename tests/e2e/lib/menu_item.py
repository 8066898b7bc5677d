#!/usr/bin/python3
"""Picks an item of the application's menu bar by its label, as a global-menu desktop does:
reads the menu model the application exports on the session bus (org.gtk.Menus) and
activates the item's action with its target (org.gtk.Actions).

usage: menu_item.py BUS_NAME OBJECT_PATH LABEL
"""
import sys

from gi.repository import Gio, GLib


def main():
    bus_name, path, label = sys.argv[1:4]
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def call(object_path, interface, method, args, reply):
        return bus.call_sync(bus_name, object_path, interface, method, args,
                             GLib.VariantType(reply), Gio.DBusCallFlags.NONE, 5000, None)

    # Subscribing to every group up to a bound covers the menu bar and its submenus.
    groups = call(path + "/menus/menubar", "org.gtk.Menus", "Start",
                  GLib.Variant("(au)", (list(range(64)),)), "(a(uuaa{sv}))").get_child_value(0)
    for g in range(groups.n_children()):
        items = groups.get_child_value(g).get_child_value(2)
        for i in range(items.n_children()):
            item = items.get_child_value(i)
            text = item.lookup_value("label", GLib.VariantType("s"))
            action = item.lookup_value("action", GLib.VariantType("s"))
            if text is None or action is None or text.get_string().replace("_", "") != label:
                continue
            target = item.lookup_value("target", None)
            scope, _, name = action.get_string().partition(".")
            params = [GLib.Variant.new_variant(target)] if target is not None else []
            args = GLib.Variant.new_tuple(GLib.Variant("s", name),
                                          GLib.Variant.new_array(GLib.VariantType("v"), params),
                                          GLib.Variant("a{sv}", {}))
            call(path, "org.gtk.Actions", "Activate", args, "()")
            print(f"activated {scope}.{name} {target}")
            return 0
    print(f"no menu item labelled {label!r}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
