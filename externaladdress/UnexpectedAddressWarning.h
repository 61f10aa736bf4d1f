// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "externaladdress/ExternalAddresses.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <optional>

class NotificationCenter;
class Pasteboard;
class UserDefaults;

// Holds the external addresses to the user's expected-address rules: says while one is
// unexpected, and tells the user once when that starts and once when it ends.
class UnexpectedAddressWarning : public QObject {
    Q_OBJECT
public:
    UnexpectedAddressWarning(ExternalAddresses& addresses, UserDefaults& settings,
                             NotificationCenter* notifications, Pasteboard* pasteboard,
                             QObject* parent = nullptr);

    // Whether an address held now is unexpected.
    bool isActive() const { return active_; }

signals:
    // Whether the warning is on changed, or why it is (a rule changed while it stays on).
    void changed();

private:
    void reassess();
    void notifyUnexpected(const QList<UnexpectedAnswer>& unexpected);
    void notifyExpectedAgain();

    ExternalAddresses& addresses_;
    UserDefaults& settings_;
    NotificationCenter* notifications_;
    // Where the notification's "Copy" puts the address; absent, the notification has no button.
    Pasteboard* pasteboard_;
    bool active_ = false;
    // Each unexpected answer's address and reasons, as last assessed.
    QStringList reasons_;
    // What the user was last told: nothing yet, or whether the address was unexpected. A time
    // without an answer tells nothing, so the same verdict after it is not told again.
    std::optional<bool> toldUnexpected_;
};
