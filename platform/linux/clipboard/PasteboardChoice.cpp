// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/clipboard/PasteboardChoice.h"

#include "platform/linux/clipboard/AddressWindowPasteboard.h"
#include "platform/linux/clipboard/ClipboardPasteboard.h"
#include "platform/linux/clipboard/DataControlPasteboard.h"
#include "platform/linux/wayland/DataControlClient.h"

#include <QGuiApplication>

PasteboardKind choosePasteboard(const PasteboardSituation& situation) {
    const bool qtOnWayland = situation.qtPlatform.startsWith(QLatin1String("wayland"));
    if (!situation.waylandSession && !qtOnWayland) {
        return PasteboardKind::QtClipboard;
    }
    if (situation.seat && situation.dataControl) {
        return PasteboardKind::DataControl;
    }
    if (qtOnWayland || !situation.seat) {
        return PasteboardKind::AddressWindow;
    }
    // Qt on X11 through Xwayland; GNOME and weston carry its clipboard over to Wayland.
    return PasteboardKind::QtClipboard;
}

namespace {

std::unique_ptr<Pasteboard> makePasteboard(PasteboardKind kind) {
    if (kind == PasteboardKind::AddressWindow) {
        return std::make_unique<AddressWindowPasteboard>();
    }
    return std::make_unique<ClipboardPasteboard>();
}

}  // namespace

std::unique_ptr<Pasteboard> makeSessionPasteboard() {
    std::unique_ptr<DataControlClient> client = DataControlClient::connectToSession();
    PasteboardSituation situation;
    situation.qtPlatform = QGuiApplication::platformName();
    situation.waylandSession = client != nullptr;
    situation.seat = client && client->globals().seat;
    situation.dataControl = client && client->protocol() != DataControlProtocol::None;

    const PasteboardKind kind = choosePasteboard(situation);
    if (kind != PasteboardKind::DataControl) {
        return makePasteboard(kind);
    }
    // Should the device go later, copying goes on the way it would without data-control.
    situation.dataControl = false;
    return std::make_unique<DataControlPasteboard>(std::move(client),
                                                   makePasteboard(choosePasteboard(situation)));
}
