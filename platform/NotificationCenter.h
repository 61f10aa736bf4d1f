// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>

struct NotificationContent {
    QString title;
    QString body;
};

class NotificationCenter {
public:
    // Desktop notifications have alerts only: no badges, no sounds of their own.
    enum AuthorizationOption { Alert = 1 };
    using AuthorizationCompletion = std::function<void(bool granted, const QString& error)>;

    virtual ~NotificationCenter() = default;
    virtual void requestAuthorization(int options, AuthorizationCompletion completion) = 0;
    // Delivered at once; every identifier gives a notification of its own.
    virtual void addRequest(const QString& identifier, const NotificationContent& content) = 0;
};
