// SPDX-License-Identifier: GPL-3.0-or-later
#include "externaladdress/ExternalAddresses.h"

#include "externaladdress/ExpectedAddressRules.h"
#include "externaladdress/ExternalAddressLookup.h"
#include "platform/ReachabilityProbe.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsKeys.h"

namespace {

// A reply without an address has nothing to show: it counts as a failed lookup.
std::optional<LookupAnswer> withAddress(const std::optional<LookupAnswer>& answer) {
    return answer && answer->address.ip ? answer : std::nullopt;
}

}  // namespace

// A change of database cancels what is in flight, so an answer that comes while one is in use
// is an echo service's.
std::optional<LookupAnswer> ExternalAddresses::located(
    const std::optional<LookupAnswer>& answer) const {
    if (!answer || !locations_.inUse()) {
        return answer;
    }
    return locations_.located(*answer);
}

ExternalAddresses::ExternalAddresses(HttpClient& client, UserDefaults& settings,
                                     const QList<LookupService>& services,
                                     LocationDatabase* database, QObject* parent)
    : QObject(parent),
      settings_(settings),
      locations_(database, settings),
      lookup_(new ExternalAddressLookup(client, services, this)),
      ipv6Lookup_(new ExternalAddressLookup(client, services, IpFamily::IPv6, this)) {
    connect(lookup_, &ExternalAddressLookup::finished, this,
            &ExternalAddresses::handleLookupAnswer);
    connect(ipv6Lookup_, &ExternalAddressLookup::finished, this,
            &ExternalAddresses::handleIPv6LookupAnswer);
}

ExternalAddresses::~ExternalAddresses() = default;

bool ExternalAddresses::lookupsAllowed() const {
    const QVariant setting = settings_.value(settingskeys::kExternalLookups);
    return lookupsEnabled_ && (!setting.isValid() || setting.toBool());
}

bool ExternalAddresses::showsIPv6() const {
    return settings_.boolValue(settingskeys::kShowIPv6Addresses);
}

void ExternalAddresses::invalidate() {
    lookup_->invalidate();
    ipv6Lookup_->invalidate();
}

void ExternalAddresses::lookUp(ReachabilityProbe& probe) {
    lookUp(probe.readFlags(), showsIPv6() ? probe.readIPv6Flags() : std::nullopt);
}

void ExternalAddresses::refresh(ReachabilityProbe& probe) {
    lookUp(probe.readFlags(), showsIPv6() ? probe.readIPv6Flags() : std::nullopt, Asking::Refresh);
}

void ExternalAddresses::forgetAnswers() {
    lookup_->cancel();
    ipv6Lookup_->cancel();
    ipv4Answer_.reset();
    ipv6Answer_.reset();
    ipv4Failed_ = false;
    ipv6Failed_ = false;
}

void ExternalAddresses::lookUp(const std::optional<ReachabilityFlags>& flags,
                               const std::optional<ReachabilityFlags>& ipv6Flags) {
    lookUp(flags, ipv6Flags, Asking::Request);
}

void ExternalAddresses::lookUp(const std::optional<ReachabilityFlags>& flags,
                               const std::optional<ReachabilityFlags>& ipv6Flags, Asking asking) {
    // Also with lookups off or no route, so that the preferences tell how the database fares.
    if (locations_.follow()) {
        invalidate();
    }
    lookup_->setEchoOnly(locations_.inUse());
    ipv6Lookup_->setEchoOnly(locations_.inUse());
    const bool ipv6Shown = showsIPv6();
    const bool overIPv4 = flags && isNetworkReachable(*flags);
    const bool overIPv6 = ipv6Shown && ipv6Flags && isNetworkReachable(*ipv6Flags);
    // The route is told as it is read, whatever the lookups do.
    reachable_ = overIPv4 || overIPv6;
    off_ = !lookupsAllowed();
    if (off_) {
        forgetAnswers();
        emit lookupsOff();
        return;
    }
    if (!reachable_) {
        forgetAnswers();
        emit notConnected();
        return;
    }
    // What is shown stays until the answers come. A lookup in flight answers for this call
    // too. A changed choice of service counts from the next lookup on.
    bool dropped = false;
    if (overIPv4) {
        lookup_->setChosenService(settings_.value(settingskeys::kLookupService).toString());
        // Beside an IPv6 address, the first must be the IPv4 one.
        lookup_->setFamily(ipv6Shown ? IpFamily::IPv4 : IpFamily::Any);
        ipv4LookupThroughVpn_ = flags->testFlag(ReachabilityFlag::ThroughVpn);
        asking == Asking::Refresh ? lookup_->refresh() : lookup_->request();
    } else {
        lookup_->cancel();
        dropped = ipv4Answer_.has_value() || ipv4Failed_;
        ipv4Answer_.reset();
        ipv4Failed_ = false;
    }
    if (overIPv6) {
        ipv6LookupThroughVpn_ = ipv6Flags->testFlag(ReachabilityFlag::ThroughVpn);
        asking == Asking::Refresh ? ipv6Lookup_->refresh() : ipv6Lookup_->request();
    } else {
        ipv6Lookup_->cancel();
        dropped = dropped || ipv6Answer_.has_value() || ipv6Failed_;
        ipv6Answer_.reset();
        ipv6Failed_ = false;
    }
    // An address of a family without a route is no longer shown, whatever the other does.
    if (dropped) {
        emit answersChanged();
    } else if (!primaryAnswer() && isLookingUp()) {
        emit lookingUp();
    }
}

void ExternalAddresses::handleLookupAnswer(const std::optional<LookupAnswer>& answer) {
    ipv4Answer_ = withAddress(located(answer));
    ipv4Failed_ = !ipv4Answer_;
    // Only the latest request's reply comes: it went over the route read for that request.
    ipv4AnswerThroughVpn_ = ipv4LookupThroughVpn_;
    emit answersChanged();
}

void ExternalAddresses::handleIPv6LookupAnswer(const std::optional<LookupAnswer>& answer) {
    ipv6Answer_ = withAddress(located(answer));
    ipv6Failed_ = !ipv6Answer_;
    ipv6AnswerThroughVpn_ = ipv6LookupThroughVpn_;
    emit answersChanged();
}

bool ExternalAddresses::isLookingUp() const {
    return lookup_->isPending() || ipv6Lookup_->isPending();
}

LookupState ExternalAddresses::lookupState() const {
    if (off_) {
        return LookupState::Off;
    }
    if (!reachable_ || primaryAnswer()) {
        return LookupState::Idle;
    }
    if (isLookingUp()) {
        return LookupState::LookingUp;
    }
    return ipv4Failed_ || ipv6Failed_ ? LookupState::Failed : LookupState::Idle;
}

const std::optional<LookupAnswer>& ExternalAddresses::primaryAnswer() const {
    return ipv4Answer_ ? ipv4Answer_ : ipv6Answer_;
}

AddressStatus ExternalAddresses::status(const QList<LocalAddressRecord>& local) const {
    AddressStatus status;
    status.local = local;
    status.reachable = reachable_;
    if (const std::optional<LookupAnswer>& answer = primaryAnswer()) {
        const IPAddress& record = answer->address;
        status.external = ExternalAddressRecord{record.ip.value_or(QString()),
                                                record.organisation.value_or(QString()),
                                                record.city.value_or(QString()),
                                                record.country.value_or(QString()),
                                                answer->service,
                                                record.countryCode.value_or(QString())};
    }
    if (ipv6Answer_) {
        status.externalV6 = ipv6Answer_->address.ip.value_or(QString());
    }
    status.expected = unexpectedAnswers().isEmpty();
    status.lookupState = lookupState();
    return status;
}

QList<UnexpectedAnswer> ExternalAddresses::unexpectedAnswers() const {
    if (!settings_.boolValue(settingskeys::kWarnUnexpectedAddress)) {
        return {};
    }
    const ExpectedAddressRules rules = ExpectedAddressRules::fromSettings(settings_);
    QList<UnexpectedAnswer> unexpected;
    // An IPv6 answer counts as much as the IPv4 one: it may be a way past the tunnel.
    for (const auto& [answer, throughVpn] : {std::pair{&ipv4Answer_, ipv4AnswerThroughVpn_},
                                             std::pair{&ipv6Answer_, ipv6AnswerThroughVpn_}}) {
        if (!*answer) {
            continue;
        }
        const QStringList reasons = rules.unexpectedReasons((*answer)->address, throughVpn);
        if (!reasons.isEmpty()) {
            unexpected.append({(*answer)->address, reasons});
        }
    }
    return unexpected;
}
