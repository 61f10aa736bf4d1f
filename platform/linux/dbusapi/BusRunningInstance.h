// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/RunningInstance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>
#include <chrono>

class QDBusServiceWatcher;
class QDBusPendingCallWatcher;

class QTimer;

// How long the running program is waited for.
struct BusAnswerPatience {
    // Long enough for a busy desktop, short enough for a command someone waits on.
    std::chrono::milliseconds answer{5000};
    // After an unanswered read, the pause before the next, doubling up to the longest.
    std::chrono::milliseconds firstPause{1000};
    std::chrono::milliseconds longestPause{4000};
};

// The running program through org.tarnwick.Tarnwick1 on the given connection. readStatus()
// waits for the answer: a command has nothing else to do meanwhile. While watched, the status
// is kept from PropertiesChanged; signals of the wrong shape are ignored. A watched program that
// does not answer (stopped, or busy) is asked again, less and less often, until it does.
class BusRunningInstance final : public RunningInstance {
    Q_OBJECT
public:
    using Patience = BusAnswerPatience;

    explicit BusRunningInstance(QDBusConnection connection = QDBusConnection::sessionBus(),
                                Patience patience = {}, QObject* parent = nullptr);

    bool isRunning() override;
    std::optional<AddressStatus> readStatus(QString* error) override;
    // When it appears, appeared() comes at once and statusChanged() once it has answered.
    bool watch(QString* error) override;
    // Copy on the bus, without starting a program the bus could activate.
    CopyResult copy(CopiedAddress which) override;

private slots:
    void onPropertiesChanged(const QDBusMessage& message);

private:
    void onOwnerChanged(const QString& oldOwner, const QString& newOwner);
    // Asks for every property without waiting; statusChanged() follows a good answer, and
    // another read after a pause follows any other, while the name has an owner.
    void readAllLater();
    void onReadAll(QDBusPendingCallWatcher* call);

    QDBusConnection connection_;
    Patience patience_;
    QDBusServiceWatcher* ownerWatcher_ = nullptr;
    QDBusPendingCallWatcher* pendingRead_ = nullptr;  // at most one read at a time
    QTimer* retry_ = nullptr;
    std::chrono::milliseconds nextPause_;
    // Every property of the last status known, demarshalled; empty before the first answer.
    QVariantMap properties_;
};
