// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "externaladdress/LookupService.h"
#include "platform/AddressStatus.h"
#include "platform/Platform.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class ExternalAddresses;
class ReachabilityMonitor;
struct NetworkSnapshot;

// The status worked out by a command on its own, when no Tarnwick runs to ask: the interfaces
// and the routes read from the system, the external address looked up with the user's
// settings and services, nothing shown.
class StandaloneStatus : public QObject {
    Q_OBJECT
public:
    // platform: the lister, the probe, the monitor factory, the HTTP client and the settings.
    // Without lookup no request is made and the external address stays unknown.
    StandaloneStatus(const Platform& platform, const QList<LookupService>& services, bool lookup,
                     QObject* parent = nullptr);
    ~StandaloneStatus() override;

    // Reads the network once; statusChanged() follows once the lookups have ended.
    void read();
    // Follows the network from now on: statusChanged() at once with what is known without the
    // lookup (the local addresses, and the lookup under way), then as the answers come and after
    // each change. False, with the reason, when the network cannot be watched.
    bool watch(QString* error);

    AddressStatus status() const;

signals:
    // Only when it differs from the last one told. After read(), only the lookup's verdict;
    // while watched, also a status without external address while its lookup is awaited, but
    // never an address that is about to change.
    void statusChanged(const AddressStatus& status);

private:
    void show(const QList<InterfaceAddress>& addresses);
    void onNetworkChanged(const NetworkSnapshot& snapshot);
    void report();

    Platform platform_;
    ExternalAddresses* external_;
    std::unique_ptr<ReachabilityMonitor> monitor_;
    QList<LocalAddressRecord> local_;
    std::optional<AddressStatus> told_;
    bool watching_ = false;
};
