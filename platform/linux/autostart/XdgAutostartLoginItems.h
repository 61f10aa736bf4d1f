// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Bundle.h"
#include "platform/LoginItems.h"

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <optional>

// Login items as XDG autostart entries. Enabling writes
// <autostart directory>/<identifier>.desktop for the login item of that identifier inside the
// main bundle (Contents/Library/LoginItems/*.app) and starts it, as a login would; disabling
// removes the entry and stops the running item, found as the owner of its identifier on the
// session bus.
class XdgAutostartLoginItems final : public LoginItems {
public:
    // $XDG_CONFIG_HOME/autostart (~/.config/autostart when unset).
    static QString defaultAutostartDirectory();

    explicit XdgAutostartLoginItems(const Bundle& mainBundle,
                                    QString autostartDirectory = defaultAutostartDirectory(),
                                    QDBusConnection bus = QDBusConnection::sessionBus());

    bool setEnabled(const QString& identifier, bool enabled) override;

    QString entryPath(const QString& identifier) const;
    // The executable of the login item with that identifier; nothing when there is none.
    std::optional<QString> loginItemExecutable(const QString& identifier) const;

    // The command the entry runs for an executable, and the entry's whole text. The text is
    // absent when the path cannot stand in a desktop entry.
    static QStringList launchCommand(const QString& executable);
    static std::optional<QByteArray> entryText(const QString& executable);
    // A name usable as a desktop file id and a bus name: dot-separated words of letters,
    // digits, '_' and '-'.
    static bool isValidIdentifier(const QString& identifier);

private:
    bool enable(const QString& identifier);
    bool disable(const QString& identifier);
    bool stopRunningItem(const QString& identifier);

    const Bundle& mainBundle_;
    QString autostartDirectory_;
    QDBusConnection bus_;
};
