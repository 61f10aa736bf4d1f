// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

import org.kde.plasma.workspace.dbus as DBus

// What the running program publishes on org.tarnwick.Tarnwick1. Plasma 6.3's D-Bus module calls
// and watches names but delivers no signals, so while the name has an owner its properties are
// read with one asynchronous GetAll every half second: a change shows within a second, and no
// process is started for it. The name's owner is pushed by the bus.
Item {
    id: status

    readonly property string service: "org.tarnwick.Tarnwick"
    readonly property string objectPath: "/org/tarnwick/Tarnwick"
    readonly property string iface: "org.tarnwick.Tarnwick1"

    readonly property bool running: watcher.registered
    // Until the first answer after the name got its owner.
    property bool known: false
    property string externalAddress: ""
    property string externalAddressV6: ""
    property string organisation: ""
    property string city: ""
    property string country: ""
    property string lookupState: ""
    property bool reachable: false
    property bool expected: true
    // [{interfaceName, address, kind, down, inUse}] in menu order.
    property var localAddresses: []

    property bool reading: false

    signal copyFailed(string message)

    DBus.DBusServiceWatcher {
        id: watcher
        busType: DBus.BusType.Session
        watchedService: status.service
        onRegisteredChanged: {
            if (!registered) {
                status.clear();
            }
        }
    }

    Timer {
        interval: 500
        repeat: true
        triggeredOnStart: true
        running: watcher.registered
        onTriggered: status.read()
    }

    function clear() {
        known = false;
        externalAddress = "";
        externalAddressV6 = "";
        organisation = "";
        city = "";
        country = "";
        lookupState = "";
        reachable = false;
        expected = true;
        localAddresses = [];
    }

    // The module hands each D-Bus value over wrapped in a typed object ({value: ...}).
    function plain(value) {
        // Lists come as sequences that are no JS arrays.
        if (value !== null && typeof value === "object" && typeof value.length === "number") {
            return Array.from(value, plain);
        }
        if (value !== null && typeof value === "object" && "value" in value) {
            return plain(value.value);
        }
        return value;
    }

    function text(value) {
        return typeof value === "string" ? value : "";
    }

    function list(value) {
        return Array.isArray(value) ? value : [];
    }

    // Assigns only what changed, so that bindings and what is drawn move only on a change.
    function take(properties) {
        const set = (name, value) => {
            if (status[name] !== value) {
                status[name] = value;
            }
        };
        set("externalAddress", text(properties.ExternalAddress));
        set("externalAddressV6", text(properties.ExternalAddressV6));
        set("organisation", text(properties.Organisation));
        set("city", text(properties.City));
        set("country", text(properties.Country));
        // Values this widget does not know are read as "", as the interface asks.
        const state = text(properties.LookupState);
        set("lookupState", ["off", "looking-up", "failed"].includes(state) ? state : "");
        set("reachable", properties.Reachable === true);
        set("expected", properties.Expected !== false);

        const down = list(properties.DownInterfaces);
        const inUse = list(properties.AddressesInUse);
        const lines = list(properties.LocalAddresses).filter(entry => Array.isArray(entry) && entry.length === 3).map(entry => ({
                    interfaceName: text(entry[0]),
                    address: text(entry[1]),
                    kind: text(entry[2]),
                    down: down.includes(text(entry[0])),
                    inUse: inUse.includes(text(entry[1]))
                }));
        if (JSON.stringify(lines) !== JSON.stringify(localAddresses)) {
            localAddresses = lines;
        }
        known = true;
    }

    function read() {
        if (reading) {
            return;
        }
        reading = true;
        const reply = DBus.SessionBus.asyncCall({
            service: service,
            path: objectPath,
            iface: "org.freedesktop.DBus.Properties",
            member: "GetAll",
            arguments: [iface]

        });
        reply.finished.connect(() => {
            reading = false;
            if (!reply.isError && reply.value && watcher.registered) {
                const properties = {};
                for (const name in reply.value) {
                    properties[name] = plain(reply.value[name]);
                }
                take(properties);
            }
        });
    }

    // Copies through the running program, which owns the clipboard as the menu's lines do.
    function copy(which) {
        const reply = DBus.SessionBus.asyncCall({
            service: service,
            path: objectPath,
            iface: iface,
            member: "Copy",
            arguments: [which]
        });
        reply.finished.connect(() => {
            if (reply.isError) {
                copyFailed(reply.error.message);
            }
        });
    }
}
