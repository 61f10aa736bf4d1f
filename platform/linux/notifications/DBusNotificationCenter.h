// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/NotificationCenter.h"

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class QDBusServiceWatcher;

// Desktop notifications through org.freedesktop.Notifications on the session bus. Every call is
// asynchronous; without a notification server nothing happens and nothing is logged.
class DBusNotificationCenter final : public QObject, public NotificationCenter {
    Q_OBJECT
public:
    // appName is shown as the sender; desktopEntry names the program's desktop file (without
    // ".desktop"); appIcon is the program's icon by theme name or file URI (see
    // notificationIcon()), empty for none.
    DBusNotificationCenter(QString appName, QString desktopEntry, QString appIcon = QString(),
                           QObject* parent = nullptr);

    // Nothing to ask for on Linux: the user's notification settings live in the server.
    void requestAuthorization(int options, AuthorizationCompletion completion) override;
    // Each request is a new notification (replaces_id 0). The identifier is not sent: the server
    // gives every notification an id of its own. The action is shown where the server offers
    // actions, and called when the server that showed it reports it picked; the dismissal is
    // reported when that server says the user closed it.
    void addRequest(const QString& identifier, const NotificationContent& content) override;

    // The body as the server will read it: with body markup, '&', '<' and '>' are escaped so
    // that text from outside cannot add markup or links.
    static QString bodyText(const QString& body, bool serverReadsMarkup);

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& key);
    void onNotificationClosed(uint id, uint reason);

private:
    struct Shown {
        uint id = 0;
        NotificationAction action;  // none called where the server shows no button
        std::function<void()> dismissed;
    };

    // startServer: whether the bus may start a server to answer.
    void askCapabilities(bool startServer);
    void onOwnerChanged(const QString& newOwner);
    void notify(const NotificationContent& content);
    void listenForActions();

    QString appName_;
    QString desktopEntry_;
    QString appIcon_;
    QDBusServiceWatcher* watcher_ = nullptr;
    // What the server that owns the name now offers; unknown until it answers.
    std::optional<QStringList> capabilities_;
    bool asking_ = false;
    // Counts the servers seen: an answer from one that has gone since is not used.
    quint64 serverGeneration_ = 0;
    // Requests made before the server answered, sent once it has.
    QList<NotificationContent> waiting_;
    bool listening_ = false;
    // The notifications shown with an action or a dismissal to report, newest last; the oldest are
    // forgotten first.
    QList<Shown> shown_;
};
