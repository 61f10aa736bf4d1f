// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>

// The Qt platform plugins to ask for on this session: "xcb;wayland" on a Wayland session that
// also offers X11 (Xwayland) when the user named none, so that Qt's X11 clipboard (which
// GNOME and weston bridge to Wayland) and the reading of the modifier keys work; Wayland
// stays the fallback should X11 fail. Empty otherwise: Qt's own choice.
QByteArray qtPlatformForSession(const QProcessEnvironment& environment);

// Sets QT_QPA_PLATFORM for the QApplication about to be made; true when it did. Call
// forgetQtPlatformChoice() once the QApplication exists, so that programs started later see
// the user's own environment.
bool chooseQtPlatformForSession();
void forgetQtPlatformChoice();
