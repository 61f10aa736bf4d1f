// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/InterfaceLister.h"
#include "platform/ReachabilityFlags.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// What the monitor read when the network changed: the reachability of the internet and the
// machine's addresses, so that nobody has to ask the system again for the same state.
struct NetworkSnapshot {
    std::optional<ReachabilityFlags> flags;  // over IPv4; absent when the state could not be read
    // As an InterfaceLister gives them (IPv4 and IPv6), in the system's order.
    QList<InterfaceAddress> addresses;
    std::optional<ReachabilityFlags> ipv6Flags;  // the flags over IPv6
    // The interface the route to the internet leaves by, per family; empty without one.
    // (Initialised here so that snapshots written as {flags, addresses, ipv6Flags} stay
    // complete.)
    QString routeInterface = QString();
    QString ipv6RouteInterface = QString();

    friend bool operator==(const NetworkSnapshot&, const NetworkSnapshot&) = default;
};

// Watches the network's state on a thread of its own.
class ReachabilityMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ReachabilityMonitor() override = default;

    // Reads the current state, which counts as a change. False when watching cannot start.
    virtual bool start() = 0;

signals:
    // Posted on the main thread, only when the state differs from the last one posted, with
    // the state that was read.
    void reachabilityChanged(const NetworkSnapshot& snapshot);
};

// Gives no monitor, and fills in the system's error, when one cannot be created.
using ReachabilityMonitorFactory =
    std::function<std::unique_ptr<ReachabilityMonitor>(QString* error)>;
