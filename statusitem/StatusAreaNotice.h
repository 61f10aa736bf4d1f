// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "externaladdress/LookupTimer.h"
#include "platform/StatusAreaShell.h"

#include <QObject>
#include <QString>
#include <memory>

class NotificationCenter;
class UserDefaults;

// Where the shell shows status items only through an extension that is missing or off (GNOME
// without the AppIndicator extension), the status item is nowhere to be seen: one notification
// says so a few seconds after the start, with "Enable" where the extension is only turned off.
// Once per run, and never again once the user closed it.
class StatusAreaNotice : public QObject {
    Q_OBJECT
public:
    // How long a status area may take to come before the user is told: at login the shell's
    // extensions and the program start side by side.
    static constexpr LookupTimer::Time kWait = std::chrono::seconds(5);
    static constexpr const char* kEnableAction = "enable";
    static constexpr const char* kPackage = "gnome-shell-extension-appindicator";

    StatusAreaNotice(StatusAreaShell& shell, NotificationCenter& notifications,
                     UserDefaults& settings, std::unique_ptr<LookupTimer> timer,
                     QObject* parent = nullptr);
    ~StatusAreaNotice() override;

    // The wait begins now.
    void start();

private:
    void waitOver();
    void tell(StatusAreaShell::Extension extension);
    void enable();

    StatusAreaShell& shell_;
    NotificationCenter& notifications_;
    UserDefaults& settings_;
    std::unique_ptr<LookupTimer> timer_;
    bool started_ = false;
    bool told_ = false;
};
