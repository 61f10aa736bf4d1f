// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/notifications/DBusNotificationCenter.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMetaObject>
#include <QStringList>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The server decides how long a notification stays.
constexpr qint32 kServerDefaultTimeout = -1;

}  // namespace

DBusNotificationCenter::DBusNotificationCenter(QString appName, QString desktopEntry,
                                               QObject* parent)
    : QObject(parent), appName_(std::move(appName)), desktopEntry_(std::move(desktopEntry)) {}

void DBusNotificationCenter::requestAuthorization(int /*options*/,
                                                  AuthorizationCompletion completion) {
    if (!completion) {
        return;
    }
    // Answered later, as a system that asks the user would.
    QMetaObject::invokeMethod(
        this, [completion] { completion(true, QString()); }, Qt::QueuedConnection);
}

void DBusNotificationCenter::addRequest(const QString& /*identifier*/,
                                        const NotificationContent& content) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    // Whether the body is read as markup is the server's choice, asked afresh each time: the
    // server may have been replaced since the last notification.
    const QDBusMessage capabilities = QDBusMessage::createMethodCall(
        kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(capabilities), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, content](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<QStringList> reply = *call;
                // No server, or none that answers: no notification.
                if (reply.isError()) {
                    return;
                }
                notify(content, reply.value().contains(QStringLiteral("body-markup")));
            });
}

void DBusNotificationCenter::notify(const NotificationContent& content, bool serverReadsMarkup) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const QVariantMap hints{
        {QStringLiteral("desktop-entry"), desktopEntry_},
        {QStringLiteral("suppress-sound"), true},
    };
    message << appName_ << quint32(0) << QString() << content.title
            << bodyText(content.body, serverReadsMarkup) << QStringList() << hints
            << kServerDefaultTimeout;
    // The id the server gives back is not needed: nothing is replaced or withdrawn.
    QDBusConnection::sessionBus().asyncCall(message);
}

QString DBusNotificationCenter::bodyText(const QString& body, bool serverReadsMarkup) {
    if (!serverReadsMarkup) {
        return body;
    }
    QString escaped;
    escaped.reserve(body.size());
    for (const QChar c : body) {
        if (c == QLatin1Char('&')) {
            escaped.append(QStringLiteral("&amp;"));
        } else if (c == QLatin1Char('<')) {
            escaped.append(QStringLiteral("&lt;"));
        } else if (c == QLatin1Char('>')) {
            escaped.append(QStringLiteral("&gt;"));
        } else {
            escaped.append(c);
        }
    }
    return escaped;
}
