#include "app/SettingsKeys.h"
#include "externaladdress/ExternalAddressLookup.h"
#include "externaladdress/IPAddress.h"
#include "externaladdress/LookupService.h"
#include "platform/ReachabilityProbe.h"
#include "platform/UserDefaults.h"
#include "statusmenu/MenuSection.h"
#include "statusmenu/StatusItemManager.h"

namespace {

const QString kNotConnected = QStringLiteral("Not Connected");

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

void StatusItemManager::updateExternalAddress() {
    showExternalAddress(platform_.reachabilityProbe->readFlags());
}

void StatusItemManager::showExternalAddress(const std::optional<ReachabilityFlags>& flags) {
    if (flags && isNetworkReachable(*flags)) {
        // The section keeps its lines until the answer comes. A lookup in flight answers for
        // this call too. A changed choice of service counts from the next lookup on.
        lookup_->setChosenService(
            platform_.userDefaults->objectForKey(settingskeys::kLookupService).toString());
        lookup_->request();
        return;
    }
    lookup_->cancel();
    showNotConnected();
}

void StatusItemManager::showNotConnected() {
    if (externalSection_) {
        externalSection_->setLines(
            {{QStringLiteral("placeholder"), MenuLine::Kind::Placeholder, kNotConnected, {}}},
            showHiddenItems_);
    }
    externalAddress_.reset();
    answeringService_.clear();
    displayIcon();
    setToolTipItems({kNotConnected});
}

void StatusItemManager::handleLookupReply(const HttpReply& reply) {
    std::optional<LookupAnswer> answer;
    if (reply.body) {
        answer = decodeServiceReply(lookup_->service(), *reply.body);
    }
    handleLookupAnswer(answer);
}

void StatusItemManager::handleLookupAnswer(const std::optional<LookupAnswer>& answer) {
    // A reply without an address has nothing to show: it is handled as one that could not be
    // decoded, which leaves the section empty and the address as it was.
    if (!answer || !answer->address.ip) {
        if (externalSection_) {
            externalSection_->clear();
        }
        answeringService_.clear();
        setToolTipItems({});
        return;
    }
    const IPAddress& record = answer->address;
    answeringService_ = answer->service;

    const QString address = *record.ip;
    notifyAddressChange(externalAddress_, address);
    externalAddress_ = address;

    const bool showIpAddress = platform_.userDefaults->boolForKey(settingskeys::kShowIpAddress);
    if (showIpAddress) {
        displayIpAddress();
    }
    QStringList toolTip;
    const QList<MenuLine> lines = externalLines(record, showIpAddress, &toolTip);
    if (externalSection_) {
        externalSection_->setLines(lines, showHiddenItems_);
    }
    setToolTipItems(toolTip);
}

// The address line, then the organisation and the location where the reply has them. While
// the panel shows the address, the tooltip carries the details; otherwise the address.
QList<MenuLine> StatusItemManager::externalLines(const IPAddress& record, bool showIpAddress,
                                                 QStringList* toolTip) const {
    const QString& address = *record.ip;
    QList<MenuLine> lines{{QStringLiteral("address"), MenuLine::Kind::Address, address, address}};
    if (!showIpAddress) {
        toolTip->append(address);
    }
    if (record.organisation) {
        lines.append({QStringLiteral("organisation"),
                      MenuLine::Kind::Detail,
                      QStringLiteral("Organisation: ") + *record.organisation,
                      {}});
        if (showIpAddress) {
            toolTip->append(*record.organisation);
        }
    }
    if (const std::optional<QString> location = locationText(record)) {
        lines.append({QStringLiteral("location"),
                      MenuLine::Kind::Detail,
                      QStringLiteral("Location: ") + *location,
                      {}});
        if (showIpAddress) {
            toolTip->append(*location);
        }
    }
    return lines;
}
