// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Pasteboard.h"

#include <QString>
#include <memory>

// How the program copies on this desktop.
enum class PasteboardKind {
    DataControl,    // the compositor's data-control device: no focus needed
    QtClipboard,    // Qt's clipboard: X11, or Xwayland where the compositor bridges it
    AddressWindow,  // a window that copies once it has focus
};

struct PasteboardSituation {
    QString qtPlatform;           // QGuiApplication::platformName()
    bool waylandSession = false;  // a Wayland compositor answered our own connection
    bool seat = false;            // it offers a seat
    bool dataControl = false;     // it offers a data-control manager
};

// Data-control wherever the compositor offers it with a seat. Else Qt's clipboard, except
// where it cannot reach the session's clipboard from the background: Qt on Wayland (its
// clipboard needs a focused window of ours) or a compositor without a seat.
PasteboardKind choosePasteboard(const PasteboardSituation& situation);

// Looks at the running session once and makes the pasteboard it calls for. Made after the
// QApplication.
std::unique_ptr<Pasteboard> makeSessionPasteboard();
