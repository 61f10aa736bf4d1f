// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/wayland/QtPlatformChoice.h"

namespace {

const char kPlatformVariable[] = "QT_QPA_PLATFORM";

}  // namespace

QByteArray qtPlatformForSession(const QProcessEnvironment& environment) {
    const auto isSet = [&environment](const char* name) {
        return !environment.value(QString::fromLatin1(name)).isEmpty();
    };
    if (isSet("WAYLAND_DISPLAY") && isSet("DISPLAY") && !isSet(kPlatformVariable)) {
        return QByteArrayLiteral("xcb;wayland");
    }
    return {};
}

bool chooseQtPlatformForSession() {
    const QByteArray platform = qtPlatformForSession(QProcessEnvironment::systemEnvironment());
    if (platform.isEmpty()) {
        return false;
    }
    qputenv(kPlatformVariable, platform);
    return true;
}

void forgetQtPlatformChoice() {
    qunsetenv(kPlatformVariable);
}
