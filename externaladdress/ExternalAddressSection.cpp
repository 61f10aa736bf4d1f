// SPDX-License-Identifier: GPL-3.0-or-later
#include "externaladdress/ExternalAddressSection.h"

#include "externaladdress/ExternalAddressLookup.h"
#include "externaladdress/IPAddress.h"
#include "platform/HttpClient.h"
#include "platform/ReachabilityProbe.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsKeys.h"

namespace {

// City and country joined; the city alone when the service gives no country.
std::optional<QString> locationText(const IPAddress& record) {
    if (record.city && record.country) {
        return *record.city + QStringLiteral(", ") + *record.country;
    }
    if (record.country) {
        return record.country;
    }
    return record.city;
}

}  // namespace

ExternalAddressSection::ExternalAddressSection(const Platform& platform,
                                               const QList<LookupService>& services,
                                               QObject* parent)
    : AddressSection(parent),
      platform_(platform),
      lookup_(new ExternalAddressLookup(*platform.httpClient, services, this)),
      ipv6Lookup_(new ExternalAddressLookup(*platform.httpClient, services, IpFamily::IPv6, this)) {
    connect(lookup_, &ExternalAddressLookup::finished, this,
            &ExternalAddressSection::handleLookupAnswer);
    connect(ipv6Lookup_, &ExternalAddressLookup::finished, this,
            &ExternalAddressSection::handleIPv6LookupAnswer);
}

ExternalAddressSection::~ExternalAddressSection() = default;

bool ExternalAddressSection::showsIPv6() const {
    return platform_.userDefaults->boolValue(settingskeys::kShowIPv6Addresses);
}

void ExternalAddressSection::invalidate() {
    lookup_->invalidate();
    ipv6Lookup_->invalidate();
}

void ExternalAddressSection::update() {
    // IPv6's route is not even read while IPv6 is not shown.
    show(platform_.reachabilityProbe->readFlags(),
         showsIPv6() ? platform_.reachabilityProbe->readIPv6Flags() : std::nullopt);
}

void ExternalAddressSection::show(const std::optional<ReachabilityFlags>& flags,
                                  const std::optional<ReachabilityFlags>& ipv6Flags) {
    const bool ipv6Shown = showsIPv6();
    const bool overIPv4 = flags && isNetworkReachable(*flags);
    const bool overIPv6 = ipv6Shown && ipv6Flags && isNetworkReachable(*ipv6Flags);
    if (!overIPv4 && !overIPv6) {
        lookup_->cancel();
        ipv6Lookup_->cancel();
        showNotConnected();
        return;
    }
    // The section keeps its lines until the answers come. A lookup in flight answers for this
    // call too. A changed choice of service counts from the next lookup on.
    bool dropped = false;
    if (overIPv4) {
        lookup_->setChosenService(
            platform_.userDefaults->value(settingskeys::kLookupService).toString());
        // Beside an IPv6 line, the first line must be the IPv4 address.
        lookup_->setFamily(ipv6Shown ? IpFamily::IPv4 : IpFamily::Any);
        lookup_->request();
    } else {
        lookup_->cancel();
        dropped = ipv4Answer_.has_value();
        ipv4Answer_.reset();
    }
    if (overIPv6) {
        ipv6Lookup_->request();
    } else {
        ipv6Lookup_->cancel();
        dropped = dropped || ipv6Answer_.has_value();
        ipv6Answer_.reset();
    }
    // An address of a family without a route is no longer shown, whatever the other does.
    if (dropped) {
        showAnswers();
    }
}

void ExternalAddressSection::showNotConnected() {
    setLines(
        {{QStringLiteral("placeholder"), MenuLine::Kind::Placeholder, tr("Not Connected"), {}}});
    address_.reset();
    answeringService_.clear();
    ipv4Answer_.reset();
    ipv6Answer_.reset();
    emit notConnected();
}

void ExternalAddressSection::handleLookupReply(const HttpReply& reply) {
    std::optional<LookupAnswer> answer;
    if (reply.body) {
        answer = decodeServiceReply(lookup_->service(), *reply.body);
    }
    handleLookupAnswer(answer);
}

namespace {

// A reply without an address has nothing to show: it counts as a failed lookup.
std::optional<LookupAnswer> withAddress(const std::optional<LookupAnswer>& answer) {
    return answer && answer->address.ip ? answer : std::nullopt;
}

}  // namespace

void ExternalAddressSection::handleLookupAnswer(const std::optional<LookupAnswer>& answer) {
    ipv4Answer_ = withAddress(answer);
    showAnswers();
}

void ExternalAddressSection::handleIPv6LookupAnswer(const std::optional<LookupAnswer>& answer) {
    ipv6Answer_ = withAddress(answer);
    showAnswers();
}

std::optional<QString> ExternalAddressSection::ipv6Address() const {
    return ipv6Answer_ ? ipv6Answer_->address.ip : std::nullopt;
}

void ExternalAddressSection::showAnswers() {
    const std::optional<LookupAnswer>& primary = ipv4Answer_ ? ipv4Answer_ : ipv6Answer_;
    // Every lookup failed: the section empties and the address stays as it was.
    if (!primary) {
        clear();
        answeringService_.clear();
        emit failed();
        return;
    }
    const IPAddress& record = primary->address;
    answeringService_ = primary->service;

    const QString address = *record.ip;
    notifyAddressChange(address_, address);
    address_ = address;

    const bool showIpAddress = platform_.userDefaults->boolValue(settingskeys::kShowIpAddress);
    QStringList toolTip;
    const std::optional<QString> secondAddress =
        ipv4Answer_ && ipv6Answer_ ? ipv6Answer_->address.ip : std::nullopt;
    setLines(lines(record, secondAddress, showIpAddress, &toolTip));
    emit answered(toolTip);
}

// The address line (and the IPv6 address's beside it), then the organisation and the location
// where the reply has them. While the panel shows the address, the tooltip carries the details;
// otherwise the address.
QList<MenuLine> ExternalAddressSection::lines(const IPAddress& record,
                                              const std::optional<QString>& ipv6Address,
                                              bool showIpAddress, QStringList* toolTip) const {
    const QString& address = *record.ip;
    QList<MenuLine> lines{{QStringLiteral("address"), MenuLine::Kind::Address, address, address}};
    if (ipv6Address) {
        lines.append(
            {QStringLiteral("ipv6-address"), MenuLine::Kind::Address, *ipv6Address, *ipv6Address});
    }
    if (!showIpAddress) {
        toolTip->append(address);
    }
    if (record.organisation) {
        lines.append({QStringLiteral("organisation"),
                      MenuLine::Kind::Detail,
                      tr("Organisation: %1").arg(*record.organisation),
                      {}});
        if (showIpAddress) {
            toolTip->append(*record.organisation);
        }
    }
    if (const std::optional<QString> location = locationText(record)) {
        lines.append({QStringLiteral("location"),
                      MenuLine::Kind::Detail,
                      tr("Location: %1").arg(*location),
                      {}});
        if (showIpAddress) {
            toolTip->append(*location);
        }
    }
    return lines;
}
