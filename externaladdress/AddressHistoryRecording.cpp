// SPDX-License-Identifier: GPL-3.0-or-later
#include "externaladdress/AddressHistoryRecording.h"

#include "externaladdress/ExternalAddresses.h"
#include "platform/AddressHistory.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsKeys.h"

AddressHistoryRecording::AddressHistoryRecording(const ExternalAddresses& addresses,
                                                 AddressHistory& history,
                                                 const UserDefaults& settings, QObject* parent,
                                                 Clock clock)
    : QObject(parent),
      addresses_(addresses),
      history_(history),
      settings_(settings),
      clock_(std::move(clock)) {
    connect(&addresses_, &ExternalAddresses::answersChanged, this,
            &AddressHistoryRecording::record);
}

void AddressHistoryRecording::record() {
    // Settings stored before the history existed: it is kept.
    const QVariant keep = settings_.value(settingskeys::kKeepHistory);
    if (keep.isValid() && !keep.toBool()) {
        return;
    }
    // The file holds whole seconds: an entry read back is the one written.
    QDateTime now = clock_().toUTC();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    // Each family's answer; the history passes over one that is not a change.
    for (const std::optional<LookupAnswer>* answer :
         {&addresses_.ipv4Answer(), &addresses_.ipv6Answer()}) {
        if (!*answer || !(*answer)->address.ip) {
            continue;
        }
        const IPAddress& record = (*answer)->address;
        history_.append({now, *record.ip, record.organisation, record.city, record.country,
                         (*answer)->service});
    }
}
