#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""gnome_screenshot.py FILE X Y W H: an area of the screen as GNOME Shell draws it. The shell
serves its screenshot call only to callers it lets in, by bus name, so this owns one of those
first. FILE must be absolute."""
import os
import sys
from gi.repository import Gio, GLib

path, x, y, w, h = sys.argv[1], *map(int, sys.argv[2:6])
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
              "RequestName", GLib.Variant("(su)", ("org.gnome.Screenshot", 4)),
              GLib.VariantType("(u)"), 0, 10000, None)
ok, written = bus.call_sync("org.gnome.Shell", "/org/gnome/Shell/Screenshot",
                            "org.gnome.Shell.Screenshot", "ScreenshotArea",
                            GLib.Variant("(iiiibs)", (x, y, w, h, False, os.path.abspath(path))),
                            GLib.VariantType("(bs)"), 0, 10000, None).unpack()
print(written)
sys.exit(0 if ok else 1)
