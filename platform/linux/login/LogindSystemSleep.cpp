// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/login/LogindSystemSleep.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QLoggingCategory>

namespace {

// Quiet unless asked for: a machine without a system bus is no fault of the user's.
Q_LOGGING_CATEGORY(lcSleep, "tarnwick.sleep", QtInfoMsg)

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSignal = QStringLiteral("PrepareForSleep");

}  // namespace

LogindSystemSleep::LogindSystemSleep(QObject* parent) : SystemSleep(parent) {
    QDBusConnection bus = QDBusConnection::systemBus();
    // Matched by logind's bus name, which QtDBus follows to whoever owns it: the same signal
    // from any other connection is not taken for a suspend.
    listening_ = bus.isConnected() && bus.connect(kService, kPath, kInterface, kSignal, this,
                                                  SLOT(onPrepareForSleep(bool)));
    if (!listening_) {
        qCDebug(lcSleep) << "Not watching for suspend and resume: no system bus:"
                         << bus.lastError().message();
    }
}

void LogindSystemSleep::onPrepareForSleep(bool start) {
    if (start) {
        emit aboutToSleep();
    } else {
        emit resumed();
    }
}
