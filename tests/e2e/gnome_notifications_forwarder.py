#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""GNOME Shell serves org.freedesktop.Notifications through a small service of its own
(/usr/share/gnome-shell/org.gnome.Shell.Notifications, run by gjs), which the session bus
starts. Where gjs is not installed (Debian 12 without it), this does the same: it owns the name,
hands each call to the shell's object at /org/freedesktop/Notifications with the caller's pid, and
sends the shell's ActionInvoked and NotificationClosed back to the caller that made the
notification."""
import sys
from gi.repository import Gio, GLib

IFACE = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
XML = """<node><interface name="org.freedesktop.Notifications">
<method name="Notify"><arg type="s" direction="in"/><arg type="u" direction="in"/>
<arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="s" direction="in"/>
<arg type="as" direction="in"/><arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
<arg type="u" direction="out"/></method>
<method name="CloseNotification"><arg type="u" direction="in"/></method>
<method name="GetCapabilities"><arg type="as" direction="out"/></method>
<method name="GetServerInformation"><arg type="s" direction="out"/><arg type="s" direction="out"/>
<arg type="s" direction="out"/><arg type="s" direction="out"/></method>
<signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
<signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
</interface></node>"""

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
node = Gio.DBusNodeInfo.new_for_xml(XML)
senders = {}  # notification id -> the caller that made it


def shell(method, params, rtype):
    return bus.call_sync("org.gnome.Shell", PATH, IFACE, method, params,
                         GLib.VariantType(rtype) if rtype else None, 0, 10000, None)


def pid_of(sender):
    return bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "GetConnectionUnixProcessID", GLib.Variant("(s)", (sender,)),
                         GLib.VariantType("(u)"), 0, 5000, None).unpack()[0]


def on_call(conn, sender, path, iface, method, params, invocation):
    try:
        if method == "Notify":
            # The hints keep their own types; the caller's pid is added as the service adds it.
            children = [params.get_child_value(i) for i in range(params.n_children())]
            hints = children[6]
            entries = [hints.get_child_value(i) for i in range(hints.n_children())]
            entries.append(GLib.Variant.new_dict_entry(
                GLib.Variant("s", "sender-pid"), GLib.Variant("v", GLib.Variant("u", pid_of(sender)))))
            children[6] = GLib.Variant.new_array(GLib.VariantType("{sv}"), entries)
            reply = shell("Notify", GLib.Variant.new_tuple(*children), "(u)")
            senders[reply.unpack()[0]] = sender
            invocation.return_value(reply)
        else:
            invocation.return_value(shell(method, params, None))
    except GLib.Error as e:
        invocation.return_dbus_error("org.freedesktop.DBus.Error.Failed", e.message)


def on_shell_signal(conn, sender, path, iface, signal, params):
    nid = params.get_child_value(0).get_uint32()
    target = senders.get(nid)
    if target:
        bus.emit_signal(target, PATH, IFACE, signal, params)
    if signal == "NotificationClosed":
        senders.pop(nid, None)


bus.register_object(PATH, node.interfaces[0], on_call, None, None)
owner = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                      "GetNameOwner", GLib.Variant("(s)", ("org.gnome.Shell",)),
                      GLib.VariantType("(s)"), 0, 5000, None).unpack()[0]
bus.signal_subscribe(owner, IFACE, None, PATH, None, Gio.DBusSignalFlags.NONE, on_shell_signal)
Gio.bus_own_name_on_connection(bus, IFACE, Gio.BusNameOwnerFlags.REPLACE, None, None)
print("forwarding", flush=True)
GLib.MainLoop().run()
