#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Clicks, opens and closes the status item's menu over the bus at argv[1], on the item whose
# connection is argv[2], clicking the item with id argv[3]; prints the caller's uid, then one
# line per call: its name and "ok" or the name of the D-Bus error it got.
import os
import sys

import dbus


def main():
    bus = dbus.bus.BusConnection(sys.argv[1])
    service, click = sys.argv[2], int(sys.argv[3])
    menu = dbus.Interface(bus.get_object(service, "/MenuBar", introspect=False),
                          "com.canonical.dbusmenu")
    item = dbus.Interface(bus.get_object(service, "/StatusNotifierItem", introspect=False),
                          "org.kde.StatusNotifierItem")
    nothing = dbus.Int32(0, variant_level=1)
    event = (dbus.Int32(click), "clicked", nothing, dbus.UInt32(0))
    closed = (dbus.Int32(0), "closed", nothing, dbus.UInt32(0))
    calls = [
        ("Event", lambda: menu.Event(*event, signature="isvu")),
        ("EventGroup", lambda: menu.EventGroup([event], signature="a(isvu)")),
        ("AboutToShow", lambda: menu.AboutToShow(0, signature="i")),
        ("Event", lambda: menu.Event(*closed, signature="isvu")),
        ("AboutToShowGroup", lambda: menu.AboutToShowGroup([0], signature="ai")),
        ("Event", lambda: menu.Event(*closed, signature="isvu")),
        ("Activate", lambda: item.Activate(0, 0, signature="ii")),
        ("SecondaryActivate", lambda: item.SecondaryActivate(0, 0, signature="ii")),
        ("ContextMenu", lambda: item.ContextMenu(0, 0, signature="ii")),
        ("Scroll", lambda: item.Scroll(1, "vertical", signature="is")),
    ]
    print("uid", os.getuid())
    for name, call in calls:
        try:
            call()
            print(name, "ok")
        except dbus.exceptions.DBusException as error:
            print(name, error.get_dbus_name())


main()
