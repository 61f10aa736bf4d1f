// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>
#include <optional>

// A button on a notification. Where the desktop shows no buttons, the notification goes without.
struct NotificationAction {
    // Reported back when the user picks it; not shown.
    QString key;
    QString label;
    // Called on the main thread when the user picks this action of this notification.
    std::function<void()> invoked;
};

struct NotificationContent {
    QString title;
    QString body;
    std::optional<NotificationAction> action = std::nullopt;
    // Called on the main thread when the user closed this notification without picking its
    // action; not when it expired, was withdrawn or went with its server.
    std::function<void()> dismissed = nullptr;
};

class NotificationCenter {
public:
    // Desktop notifications have alerts only: no badges, no sounds of their own.
    enum AuthorizationOption { Alert = 1 };
    using AuthorizationCompletion = std::function<void(bool granted, const QString& error)>;

    virtual ~NotificationCenter() = default;
    virtual void requestAuthorization(int options, AuthorizationCompletion completion) = 0;
    // Delivered at once; every identifier gives a notification of its own. The content's action,
    // if any, is called for this notification alone, and only while the notification is shown.
    virtual void addRequest(const QString& identifier, const NotificationContent& content) = 0;
};
