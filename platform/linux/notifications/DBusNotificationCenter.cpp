// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/notifications/DBusNotificationCenter.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QMetaObject>
#include <QVariantMap>

#include <algorithm>
#include <utility>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The server decides how long a notification stays.
constexpr qint32 kServerDefaultTimeout = -1;
// Notifications come a few a day; a burst while the server is slow to answer is cut short here.
constexpr qsizetype kMaxWaiting = 8;
// Servers that never say a notification closed must not make the list grow without end.
constexpr qsizetype kMaxShown = 16;

}  // namespace

DBusNotificationCenter::DBusNotificationCenter(QString appName, QString desktopEntry,
                                               QString appIcon, QObject* parent)
    : QObject(parent),
      appName_(std::move(appName)),
      desktopEntry_(std::move(desktopEntry)),
      appIcon_(std::move(appIcon)) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    // Another server may take the name at any time (a desktop restarted, a daemon replaced):
    // what it offers and the ids it gave are its own.
    watcher_ =
        new QDBusServiceWatcher(kService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                onOwnerChanged(newOwner);
            });
    // A server the bus starts on demand is started by the first notification, not by the
    // program's start.
    askCapabilities(false);
}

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
    if (!QDBusConnection::sessionBus().isConnected()) {
        return;
    }
    if (capabilities_) {
        notify(content);
        return;
    }
    if (waiting_.size() < kMaxWaiting) {
        waiting_.append(content);
    }
    askCapabilities(true);
}

void DBusNotificationCenter::askCapabilities(bool startServer) {
    if (asking_) {
        return;
    }
    asking_ = true;
    QDBusMessage capabilities = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                               QStringLiteral("GetCapabilities"));
    capabilities.setAutoStartService(startServer);
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(capabilities), this);
    const quint64 generation = serverGeneration_;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, generation, startServer](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                if (generation != serverGeneration_) {
                    return;
                }
                asking_ = false;
                const QDBusPendingReply<QStringList> reply = *call;
                // A request came while the bus was asked not to start a server: now it may.
                if (reply.isError() && !startServer && !waiting_.isEmpty()) {
                    askCapabilities(true);
                    return;
                }
                const QList<NotificationContent> waiting = std::exchange(waiting_, {});
                // No server, or none that answers: no notification. The next request asks again.
                if (reply.isError()) {
                    return;
                }
                capabilities_ = reply.value();
                for (const NotificationContent& content : waiting) {
                    notify(content);
                }
            });
}

void DBusNotificationCenter::onOwnerChanged(const QString& newOwner) {
    ++serverGeneration_;
    asking_ = false;
    capabilities_.reset();
    shown_.clear();
    if (!newOwner.isEmpty() || !waiting_.isEmpty()) {
        askCapabilities(!waiting_.isEmpty());
    }
}

void DBusNotificationCenter::notify(const NotificationContent& content) {
    const bool serverReadsMarkup = capabilities_->contains(QStringLiteral("body-markup"));
    const bool withAction = content.action && content.action->invoked &&
                            capabilities_->contains(QStringLiteral("actions"));
    const bool followed = withAction || content.dismissed;
    QStringList actions;
    if (withAction) {
        actions << content.action->key << content.action->label;
    }
    if (followed) {
        listenForActions();
    }
    QDBusMessage message =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const QVariantMap hints{
        {QStringLiteral("desktop-entry"), desktopEntry_},
        {QStringLiteral("suppress-sound"), true},
    };
    message << appName_ << quint32(0) << appIcon_ << content.title
            << bodyText(content.body, serverReadsMarkup) << actions << hints
            << kServerDefaultTimeout;
    const QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(message);
    // Without an action or a dismissal to report the id is not needed: nothing is replaced or
    // withdrawn.
    if (!followed) {
        return;
    }
    Shown shown;
    if (withAction) {
        shown.action = *content.action;
    }
    shown.dismissed = content.dismissed;
    auto* watcher = new QDBusPendingCallWatcher(pending, this);
    const quint64 generation = serverGeneration_;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, generation, shown](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<uint> reply = *call;
                if (generation != serverGeneration_ || reply.isError()) {
                    return;
                }
                const uint id = reply.value();
                // A server that reuses an id has closed the notification that had it.
                shown_.removeIf([id](const Shown& s) { return s.id == id; });
                if (shown_.size() >= kMaxShown) {
                    shown_.removeFirst();
                }
                shown_.append(shown);
                shown_.last().id = id;
            });
}

void DBusNotificationCenter::listenForActions() {
    if (listening_) {
        return;
    }
    listening_ = true;
    // Named by the service, QtDBus takes these signals from the name's current owner alone: no
    // other client on the bus can pick an action for the user.
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(onNotificationClosed(uint, uint)));
}

void DBusNotificationCenter::onActionInvoked(uint id, const QString& key) {
    const auto shown =
        std::find_if(shown_.begin(), shown_.end(), [id](const Shown& s) { return s.id == id; });
    // Another program's notification, or the body clicked ("default"): not ours to act on.
    if (shown == shown_.end() || !shown->action.invoked || shown->action.key != key) {
        return;
    }
    // The user answered: the close that servers send after an action is no dismissal.
    shown->dismissed = nullptr;
    // Copied out first: the action may post a notification of its own.
    const std::function<void()> invoked = shown->action.invoked;
    invoked();
}

void DBusNotificationCenter::onNotificationClosed(uint id, uint reason) {
    // 2: the user closed it. Expired (1), withdrawn (3) and the rest are not the user's word.
    constexpr uint kDismissedByUser = 2;
    const auto shown =
        std::find_if(shown_.cbegin(), shown_.cend(), [id](const Shown& s) { return s.id == id; });
    if (shown == shown_.cend()) {
        return;
    }
    const std::function<void()> dismissed = shown->dismissed;
    shown_.removeIf([id](const Shown& s) { return s.id == id; });
    if (reason == kDismissedByUser && dismissed) {
        dismissed();
    }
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
