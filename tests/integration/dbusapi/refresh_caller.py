#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Calls Refresh on the running Tarnwick over the bus at argv[1], or Copy with the word argv[3]
# when argv[2] is "Copy"; prints the caller's uid, then "ok" (Copy: "ok" and the address
# copied) or the name of the D-Bus error it got.
import os
import sys

import dbus


def main():
    bus = dbus.bus.BusConnection(sys.argv[1])
    tarnwick = bus.get_object("org.tarnwick.Tarnwick", "/org/tarnwick/Tarnwick", introspect=False)
    print("uid", os.getuid())
    try:
        if len(sys.argv) > 3 and sys.argv[2] == "Copy":
            copied = tarnwick.Copy(sys.argv[3], dbus_interface="org.tarnwick.Tarnwick1")
            print("ok", copied)
        else:
            tarnwick.Refresh(dbus_interface="org.tarnwick.Tarnwick1")
            print("ok")
    except dbus.exceptions.DBusException as error:
        print(error.get_dbus_name())


main()
