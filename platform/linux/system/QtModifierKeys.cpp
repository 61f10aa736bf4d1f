// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/system/QtModifierKeys.h"

#include <QGuiApplication>

std::optional<Qt::KeyboardModifiers> QtModifierKeys::currentModifiers() const {
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland"))) {
        return std::nullopt;
    }
    // Under Xwayland (X11 inside a Wayland session) the X server learns the keys only while one
    // of its windows has focus; the only such window we can know of is one of ours.
    const bool underXwayland =
        platform == QLatin1String("xcb") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (underXwayland && !QGuiApplication::focusWindow()) {
        return std::nullopt;
    }
    return QGuiApplication::queryKeyboardModifiers();
}
