// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/session/SingleInstance.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>

namespace {

constexpr uint kDoNotQueue = 4;  // DBUS_NAME_FLAG_DO_NOT_QUEUE
constexpr uint kPrimaryOwner = 1;
constexpr uint kAlreadyOwner = 4;

}  // namespace

SingleInstance::SingleInstance(QString name, QDBusConnection connection, QObject* parent)
    : QObject(parent), name_(std::move(name)), connection_(std::move(connection)) {}

void SingleInstance::claim() {
    if (claimed_) {
        return;
    }
    claimed_ = true;
    if (!connection_.isConnected()) {
        // Still from the event loop, so callers see one order whatever the bus does.
        QTimer::singleShot(0, this, [this] { settle(BusNameClaim::NoBus); });
        return;
    }
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    // Not queued: a second instance must hear "taken" now, not own the name later.
    request << name_ << kDoNotQueue;
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(request), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                const QDBusPendingReply<uint> reply = *call;
                call->deleteLater();
                if (!reply.isValid()) {
                    settle(BusNameClaim::NoBus);
                } else if (reply.value() == kPrimaryOwner || reply.value() == kAlreadyOwner) {
                    settle(BusNameClaim::Owned);
                } else {
                    settle(BusNameClaim::Taken);
                }
            });
}

void SingleInstance::settle(BusNameClaim claim) {
    result_ = claim;
    emit settled(claim);
}
