#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Owns org.tarnwick.Tarnwick on the bus at argv[1] and never reads a message: a program that
# hangs. Prints "owned" once the name is its own; ends when its standard input closes.
import sys

import dbus


def main():
    bus = dbus.bus.BusConnection(sys.argv[1])
    reply = bus.request_name("org.tarnwick.Tarnwick", dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
    if reply != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
        print("taken", flush=True)
        return
    print("owned", flush=True)
    sys.stdin.read()


main()
