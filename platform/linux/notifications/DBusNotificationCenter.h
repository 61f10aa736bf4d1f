// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/NotificationCenter.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

// Desktop notifications through org.freedesktop.Notifications on the session bus. Every call is
// asynchronous; without a notification server nothing happens and nothing is logged.
class DBusNotificationCenter final : public QObject, public NotificationCenter {
    Q_OBJECT
public:
    // appName is shown as the sender; desktopEntry names the program's desktop file (without
    // ".desktop").
    DBusNotificationCenter(QString appName, QString desktopEntry, QObject* parent = nullptr);

    // Nothing to ask for on Linux: the user's notification settings live in the server.
    void requestAuthorization(int options, AuthorizationCompletion completion) override;
    // Each request is a new notification (replaces_id 0). The identifier is not sent: the server
    // gives every notification an id of its own.
    void addRequest(const QString& identifier, const NotificationContent& content) override;

    // The body as the server will read it: with body markup, '&', '<' and '>' are escaped so
    // that text from outside cannot add markup or links.
    static QString bodyText(const QString& body, bool serverReadsMarkup);

private:
    void notify(const NotificationContent& content, bool serverReadsMarkup);

    QString appName_;
    QString desktopEntry_;
};
