// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/StatusAreaShell.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

class QDBusServiceWatcher;

// The status area on the session bus (a StatusNotifierWatcher) and GNOME Shell's AppIndicator
// extension, asked through the shell's own org.gnome.Shell.Extensions. Outside GNOME (by
// XDG_CURRENT_DESKTOP) or without GNOME Shell on the bus, nothing is needed. Every call is
// asynchronous and starts nothing on the bus.
class GnomeShellStatusArea final : public StatusAreaShell {
    Q_OBJECT
public:
    // The extension's uuid as Debian, Fedora and the extension's own site install it, then as
    // Ubuntu does.
    static QStringList extensionUuids();

    // currentDesktop: XDG_CURRENT_DESKTOP's value (colon-separated names).
    explicit GnomeShellStatusArea(const QString& currentDesktop,
                                  QDBusConnection connection = QDBusConnection::sessionBus(),
                                  QObject* parent = nullptr);
    ~GnomeShellStatusArea() override;

    bool statusAreaPresent() const override { return present_; }
    void findExtension(ExtensionFound found) override;
    void enableExtension(EnableDone done) override;

    // How GNOME Shell's state number reads here; Missing for a number it does not know.
    static Extension extensionForState(double state);

private:
    void setPresent(bool present);

    bool gnome_ = false;
    QDBusConnection connection_;
    QDBusServiceWatcher* watcher_ = nullptr;
    bool present_ = false;
    // The uuid of the installed extension, once found; the first known one before.
    QString uuid_;
};
