// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QObject>
#include <functional>

class AddressHistory;
class ExternalAddresses;
class UserDefaults;

// Hands every answer of the lookups to the history, which keeps the changes, while the
// "keepHistory" setting is on. Off, nothing is added and what is kept stays.
class AddressHistoryRecording : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    AddressHistoryRecording(const ExternalAddresses& addresses, AddressHistory& history,
                            const UserDefaults& settings, QObject* parent = nullptr,
                            Clock clock = &QDateTime::currentDateTimeUtc);

private:
    void record();

    const ExternalAddresses& addresses_;
    AddressHistory& history_;
    const UserDefaults& settings_;
    Clock clock_;
};
