// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline/StandaloneStatus.h"

#include "externaladdress/ExternalAddresses.h"
#include "localaddresses/ShownLocalAddresses.h"
#include "platform/InterfaceLister.h"
#include "platform/ReachabilityMonitor.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsKeys.h"

StandaloneStatus::StandaloneStatus(const Platform& platform, const QList<LookupService>& services,
                                   bool lookup, QObject* parent)
    : QObject(parent),
      platform_(platform),
      external_(new ExternalAddresses(*platform.httpClient, *platform.userDefaults, services,
                                      platform.locationDatabase, this)) {
    external_->setLookupsEnabled(lookup);
    connect(external_, &ExternalAddresses::answersChanged, this, &StandaloneStatus::report);
    connect(external_, &ExternalAddresses::notConnected, this, &StandaloneStatus::report);
    connect(external_, &ExternalAddresses::lookupsOff, this, &StandaloneStatus::report);
}

StandaloneStatus::~StandaloneStatus() = default;

void StandaloneStatus::read() {
    show(platform_.interfaceLister->listInterfaceAddresses());
    // Without a route or without lookups the status is whole at once.
    external_->lookUp(*platform_.reachabilityProbe);
}

bool StandaloneStatus::watch(QString* error) {
    monitor_ = platform_.makeReachabilityMonitor(error);
    if (!monitor_) {
        return false;
    }
    watching_ = true;
    connect(monitor_.get(), &ReachabilityMonitor::reachabilityChanged, this,
            &StandaloneStatus::onNetworkChanged);
    // The first reading counts as a change.
    if (!monitor_->start()) {
        *error = tr("cannot watch the network");
        monitor_.reset();
        return false;
    }
    return true;
}

void StandaloneStatus::onNetworkChanged(const NetworkSnapshot& snapshot) {
    // A lookup in flight was made for the network as it was.
    external_->invalidate();
    show(snapshot.addresses);
    external_->lookUp(snapshot.flags, snapshot.ipv6Flags);
    // A change that starts no lookup (a new address on a network without a route) is whole now.
    report();
}

void StandaloneStatus::show(const QList<InterfaceAddress>& addresses) {
    local_ = localAddressRecords(shownLocalAddresses(
        addresses, platform_.userDefaults->boolValue(settingskeys::kShowIPv6Addresses)));
}

AddressStatus StandaloneStatus::status() const {
    return external_->status(local_);
}

void StandaloneStatus::report() {
    const AddressStatus now = status();
    // Once, the verdict is the answer. Watched, what is known comes at once, but an address
    // held while the lookup that may replace it is awaited would be told as current.
    if (external_->isLookingUp() && (!watching_ || now.external)) {
        return;
    }
    if (told_ != now) {
        told_ = now;
        emit statusChanged(now);
    }
}
