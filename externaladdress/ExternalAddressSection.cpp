#include "app/SettingsKeys.h"
#include "externaladdress/IPAddress.h"
#include "platform/HttpClient.h"
#include "platform/ReachabilityProbe.h"
#include "platform/UserDefaults.h"
#include "statusmenu/StatusItemManager.h"

#include <QAction>
#include <QPointer>

namespace {

// Two fixed items stand between the local and the external section.
constexpr int kFixedItemsBetweenSections = 2;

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
    const std::optional<ReachabilityFlags> flags = platform_.reachabilityProbe->readFlags();
    if (flags && isNetworkReachable(*flags)) {
        // Every reply is handled, in arrival order; the last to arrive decides the section.
        QPointer<StatusItemManager> self(this);
        platform_.httpClient->get(lookupUrl_, [self](const HttpReply& reply) {
            if (self) {
                self->handleLookupReply(reply);
            }
        });
        return;
    }

    removeSection(externalAddressItems_, externalAddressHiddenItems_);
    resetToolTip();
    externalAddressItems_.append(makePlaceholderLine());
    externalAddress_.reset();
    displayIcon();
    insertSection(externalAddressItems_,
                  static_cast<int>(localAddressItems_.size()) + 1 + kFixedItemsBetweenSections);
    toolTipItems_.append(QStringLiteral("Not Connected"));
    applyToolTip();
}

void StatusItemManager::handleLookupReply(const HttpReply& reply) {
    removeSection(externalAddressItems_, externalAddressHiddenItems_);
    resetToolTip();

    std::optional<IPAddress> record;
    if (reply.body) {
        record = decodeLookupReply(*reply.body);
    }
    // A reply without an address has nothing to show: it is handled as one that could not be
    // decoded.
    if (record && record->ip) {
        const QString address = *record->ip;
        externalAddressItems_.append(makeAddressLine(address, address));

        notifyAddressChange(externalAddress_, address);
        externalAddress_ = address;

        const bool showIpAddress = platform_.userDefaults->boolForKey(settingskeys::kShowIpAddress);
        if (showIpAddress) {
            displayIpAddress();
        } else {
            toolTipItems_.append(address);
        }

        if (record->organisation) {
            QAction* line =
                makeDetailLine(QStringLiteral("Organisation: ") + *record->organisation);
            externalAddressItems_.append(line);
            externalAddressHiddenItems_.append(line);
            if (showIpAddress) {
                toolTipItems_.append(*record->organisation);
            }
        }

        if (const std::optional<QString> location = locationText(*record)) {
            QAction* line = makeDetailLine(QStringLiteral("Location: ") + *location);
            externalAddressItems_.append(line);
            externalAddressHiddenItems_.append(line);
            if (showIpAddress) {
                toolTipItems_.append(*location);
            }
        }
    }

    insertSection(externalAddressItems_,
                  static_cast<int>(localAddressItems_.size()) + 1 + kFixedItemsBetweenSections);
    applyToolTip();
}
