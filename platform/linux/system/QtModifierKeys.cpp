#include "platform/linux/system/QtModifierKeys.h"

#include <QGuiApplication>

std::optional<Qt::KeyboardModifiers> QtModifierKeys::currentModifiers() const {
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland"))) {
        return std::nullopt;
    }
    return QGuiApplication::queryKeyboardModifiers();
}
