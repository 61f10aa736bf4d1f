// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/RunningInstance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

class QDBusServiceWatcher;
class QDBusPendingCallWatcher;

// The running program through org.tarnwick.Tarnwick1 on the given connection. readStatus()
// waits for the answer: a command has nothing else to do meanwhile. While watched, the status
// is kept from PropertiesChanged; signals of the wrong shape are ignored.
class BusRunningInstance final : public RunningInstance {
    Q_OBJECT
public:
    explicit BusRunningInstance(QDBusConnection connection = QDBusConnection::sessionBus(),
                                QObject* parent = nullptr);

    bool isRunning() override;
    std::optional<AddressStatus> readStatus(QString* error) override;
    // When it appears, appeared() comes at once and statusChanged() once it has answered.
    bool watch(QString* error) override;

private slots:
    void onPropertiesChanged(const QDBusMessage& message);

private:
    void onOwnerChanged(const QString& oldOwner, const QString& newOwner);
    // Asks for every property without waiting; statusChanged() follows a good answer.
    void readAllLater();
    void onReadAll(QDBusPendingCallWatcher* call);

    QDBusConnection connection_;
    QDBusServiceWatcher* ownerWatcher_ = nullptr;
    // Every property of the last status known, demarshalled; empty before the first answer.
    QVariantMap properties_;
};
