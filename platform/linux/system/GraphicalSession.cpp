// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/system/GraphicalSession.h"

#include <QtGlobal>

#include <unistd.h>
#include <cstdio>

namespace {

// Replaces Qt's abort over a missing display with one readable line, in two stages:
// missingDisplay() looks at the environment alone, and DisplayFailureGuard catches the fatal
// message when opening the display fails. previousHandler is shared by the whole process, so only
// one guard may live at a time: a second would save onMessage as its own predecessor, which would
// then call itself without end.
QtMessageHandler previousHandler = nullptr;

QString displayName() {
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    const QString x11 = qEnvironmentVariable("DISPLAY");
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    // With DISPLAY=:0 and WAYLAND_DISPLAY=wayland-0 the Wayland name is reported, unless
    // QT_QPA_PLATFORM starts with xcb; then it is DISPLAY=:0.
    if (!x11.isEmpty() && (wayland.isEmpty() || platform.startsWith(QLatin1String("xcb")))) {
        return QStringLiteral("DISPLAY=") + x11;
    }
    if (!wayland.isEmpty()) {
        return QStringLiteral("WAYLAND_DISPLAY=") + wayland;
    }
    return QStringLiteral("QT_QPA_PLATFORM=") + platform;
}

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (previousHandler) {
        previousHandler(type, context, message);
    } else if (type != QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(message));
    }
    // Qt aborts once the handler returns from a fatal message, so the program has to end in here.
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "tarnwick: cannot open the display (%s)\n",
                     qUtf8Printable(displayName()));
        std::fflush(stderr);
        // Nothing of ours exists yet that would need cleaning up.
        ::_exit(1);
    }
}

}  // namespace

std::optional<QString> missingDisplay(const QProcessEnvironment& environment) {
    // A platform chosen by the user (offscreen, eglfs, vnc...) may need no display at all.
    if (!environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty()) {
        return std::nullopt;
    }
    // A variable set to an empty string counts as unset.
    if (!environment.value(QStringLiteral("DISPLAY")).isEmpty() ||
        !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()) {
        return std::nullopt;
    }
    return QStringLiteral(
        "tarnwick: no graphical session: neither DISPLAY nor WAYLAND_DISPLAY is set");
}

// Any fatal message is reported as a display failure while the guard lives, so it should not
// outlast the opening of the display.
DisplayFailureGuard::DisplayFailureGuard() {
    previousHandler = qInstallMessageHandler(onMessage);
}

DisplayFailureGuard::~DisplayFailureGuard() {
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
}
