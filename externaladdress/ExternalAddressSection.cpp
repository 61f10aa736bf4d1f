// SPDX-License-Identifier: GPL-3.0-or-later
#include "externaladdress/ExternalAddressSection.h"

#include "externaladdress/AddressHistoryRecording.h"
#include "externaladdress/AddressText.h"
#include "externaladdress/ExternalAddressLookup.h"
#include "externaladdress/ExternalAddresses.h"
#include "externaladdress/IPAddress.h"
#include "platform/FlagImages.h"
#include "platform/HttpClient.h"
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
      addresses_(new ExternalAddresses(*platform.httpClient, *platform.userDefaults, services,
                                       platform.locationDatabase, this)) {
    connect(addresses_, &ExternalAddresses::notConnected, this,
            &ExternalAddressSection::showNotConnected);
    connect(addresses_, &ExternalAddresses::answersChanged, this,
            &ExternalAddressSection::showAnswers);
    connect(addresses_, &ExternalAddresses::lookupsOff, this,
            &ExternalAddressSection::showLookupsOff);
    connect(addresses_, &ExternalAddresses::lookingUp, this,
            &ExternalAddressSection::showLookingUp);
    if (platform.addressHistory) {
        new AddressHistoryRecording(*addresses_, *platform.addressHistory, *platform.userDefaults,
                                    this);
    }
}

ExternalAddressSection::~ExternalAddressSection() = default;

ExternalAddressLookup* ExternalAddressSection::lookup() const {
    return addresses_->lookup();
}

ExternalAddressLookup* ExternalAddressSection::ipv6Lookup() const {
    return addresses_->ipv6Lookup();
}

void ExternalAddressSection::invalidate() {
    addresses_->invalidate();
}

void ExternalAddressSection::update() {
    addresses_->lookUp(*platform_.reachabilityProbe);
}

void ExternalAddressSection::refresh() {
    addresses_->refresh(*platform_.reachabilityProbe);
}

void ExternalAddressSection::show(const std::optional<ReachabilityFlags>& flags,
                                  const std::optional<ReachabilityFlags>& ipv6Flags) {
    // The section keeps its lines until the answers come.
    addresses_->lookUp(flags, ipv6Flags);
}

void ExternalAddressSection::showPlaceholder(const QString& text) {
    setLines({{QStringLiteral("placeholder"), MenuLine::Kind::Placeholder, text, {}}});
}

void ExternalAddressSection::showNotConnected() {
    showPlaceholder(tr("Not Connected"));
    address_.reset();
    countryCode_.reset();
    answeringService_.clear();
    emit notConnected();
}

void ExternalAddressSection::showLookupsOff() {
    showPlaceholder(tr("Lookups off"));
    // The next answer after lookups are on again is no change to notify of.
    address_.reset();
    countryCode_.reset();
    answeringService_.clear();
    emit lookupsOff();
}

// Only while no answer is held: a lookup that confirms the address shown changes nothing.
void ExternalAddressSection::showLookingUp() {
    showPlaceholder(tr("Looking up…"));
    answeringService_.clear();
    emit lookingUp();
}

void ExternalAddressSection::handleLookupReply(const HttpReply& reply) {
    std::optional<LookupAnswer> answer;
    if (reply.body) {
        answer = decodeServiceReply(lookup()->service(), *reply.body);
    }
    handleLookupAnswer(answer);
}

void ExternalAddressSection::handleLookupAnswer(const std::optional<LookupAnswer>& answer) {
    addresses_->handleLookupAnswer(answer);
}

void ExternalAddressSection::handleIPv6LookupAnswer(const std::optional<LookupAnswer>& answer) {
    addresses_->handleIPv6LookupAnswer(answer);
}

std::optional<QString> ExternalAddressSection::ipv6Address() const {
    const std::optional<LookupAnswer>& answer = addresses_->ipv6Answer();
    return answer ? answer->address.ip : std::nullopt;
}

void ExternalAddressSection::showAnswers() {
    const std::optional<LookupAnswer>& primary = addresses_->primaryAnswer();
    if (!primary) {
        // The other family's lookup may still answer.
        if (addresses_->isLookingUp()) {
            showLookingUp();
            return;
        }
        // Every lookup failed: no address is current, but the panel and the next change
        // notification still go by the last one.
        showPlaceholder(tr("No answer from the lookup services"));
        answeringService_.clear();
        emit failed();
        return;
    }
    const IPAddress& record = primary->address;
    answeringService_ = primary->service;

    const QString address = *record.ip;
    notifyAddressChange(address_, address);
    address_ = address;
    countryCode_ = record.countryCode;

    QStringList toolTip;
    setLines(answerLines(*primary, &toolTip));
    emit answered(toolTip);
}

void ExternalAddressSection::redraw() {
    if (const std::optional<LookupAnswer>& primary = addresses_->primaryAnswer()) {
        QStringList toolTip;
        setLines(answerLines(*primary, &toolTip));
        emit answered(toolTip);
    }
}

// While no answer is held, a placeholder shows and there is nothing to warn of.
void ExternalAddressSection::showWarning() {
    if (const std::optional<LookupAnswer>& primary = addresses_->primaryAnswer()) {
        QStringList toolTip;
        setLines(answerLines(*primary, &toolTip));
    }
}

QList<MenuLine> ExternalAddressSection::answerLines(const LookupAnswer& primary,
                                                    QStringList* toolTip) const {
    const bool showIpAddress = platform_.userDefaults->boolValue(settingskeys::kShowIpAddress);
    const std::optional<QString> secondAddress =
        addresses_->ipv4Answer() && addresses_->ipv6Answer() ? ipv6Address() : std::nullopt;
    return warningLines() + lines(primary.address, secondAddress, showIpAddress, toolTip);
}

// Each reason names its address when both families' answers are unexpected.
QList<MenuLine> ExternalAddressSection::warningLines() const {
    const QList<UnexpectedAnswer> unexpected = addresses_->unexpectedAnswers();
    if (unexpected.isEmpty()) {
        return {};
    }
    QList<MenuLine> lines{
        {QStringLiteral("unexpected"), MenuLine::Kind::Placeholder, tr("Unexpected address"), {}}};
    for (const UnexpectedAnswer& answer : unexpected) {
        for (const QString& reason : answer.reasons) {
            const QString text =
                unexpected.size() > 1
                    ? tr("%1: %2").arg(answer.address.ip.value_or(QString()), reason)
                    : reason;
            lines.append({QStringLiteral("unexpected-reason"), MenuLine::Kind::Detail, text, {}});
        }
    }
    return lines;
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
        const QString code = record.countryCode.value_or(QString());
        QImage flag;
        if (platform_.flagImages && !code.isEmpty()) {
            flag = platform_.flagImages->flag(code);
        }
        lines.append({QStringLiteral("location"),
                      MenuLine::Kind::Detail,
                      tr("Location: %1").arg(*location),
                      {},
                      flag});
        if (showIpAddress) {
            // The panel's text begins with the flag; so does the tooltip's place.
            const QString flagText =
                platform_.userDefaults->boolValue(settingskeys::kShowCountryFlag)
                    ? addresstext::flagText(code)
                    : QString();
            toolTip->append(flagText.isEmpty() ? *location
                                               : flagText + QLatin1Char(' ') + *location);
        }
    }
    return lines;
}
