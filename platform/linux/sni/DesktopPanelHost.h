// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/PanelHost.h"

#include <QDBusConnection>

// The panel as the session bus and the environment tell it: the program that owns the
// StatusNotifierWatcher, else XDG_CURRENT_DESKTOP. Asked each time, as the watcher may change.
class DesktopPanelHost final : public PanelHost {
public:
    explicit DesktopPanelHost(QDBusConnection connection = QDBusConnection::sessionBus());
    Kind kind() const override;

private:
    QDBusConnection connection_;
};
