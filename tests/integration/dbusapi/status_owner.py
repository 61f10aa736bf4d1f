#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Owns org.tarnwick.Tarnwick on the bus at argv[1] and answers GetAll of org.tarnwick.Tarnwick1
# with a status (external address 203.0.113.7 in Leeds). Prints "owned" once the name is its
# own. Each line on its standard input "<property> <text>" sets a string property and announces
# it with PropertiesChanged; "burst <count> <size>" sets Organisation count times to a text of
# size characters, each change announced; it prints "done" after each line. Ends when its
# standard input closes.
import os
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

INTERFACE = "org.tarnwick.Tarnwick1"
PROPERTIES = "org.freedesktop.DBus.Properties"


class Status(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/tarnwick/Tarnwick")
        self.values = {
            "ExternalAddress": dbus.String("203.0.113.7"),
            "Organisation": dbus.String("Example Networks"),
            "City": dbus.String("Leeds"),
            "Country": dbus.String("United Kingdom"),
            "Source": dbus.String("Double"),
            "Reachable": dbus.Boolean(True),
            "LocalAddresses": dbus.Array(
                [dbus.Struct(("eth0", "192.0.2.10", "Ethernet"), signature="sss")],
                signature="(sss)"),
            "ExternalAddressV6": dbus.String(""),
            "Expected": dbus.Boolean(True),
        }

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return dbus.Dictionary(self.values if interface == INTERFACE else {}, signature="sv")

    @dbus.service.signal(PROPERTIES, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass

    def set(self, name, text):
        self.values[name] = dbus.String(text)
        self.PropertiesChanged(INTERFACE, dbus.Dictionary({name: self.values[name]},
                                                          signature="sv"), [])


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(sys.argv[1])
    status = Status(bus)
    reply = bus.request_name("org.tarnwick.Tarnwick", dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
    if reply != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
        print("taken", flush=True)
        return
    print("owned", flush=True)
    loop = GLib.MainLoop()

    pending = [b""]

    def on_input(source, condition):
        data = os.read(0, 65536)
        if not data:
            loop.quit()
            return False
        pending[0] += data
        *lines, pending[0] = pending[0].split(b"\n")
        for line in lines:
            words = line.decode().split(" ", 1)
            if words[0] == "burst":
                count, size = (int(word) for word in words[1].split())
                for i in range(count):
                    status.set("Organisation", ("%d " % i).ljust(size, "x"))
            else:
                status.set(words[0], words[1])
            print("done", flush=True)
        return True

    GLib.io_add_watch(0, GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, on_input)
    loop.run()


main()
