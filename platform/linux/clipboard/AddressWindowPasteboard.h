// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Pasteboard.h"

#include <memory>

class AddressWindow;

// Copying where the program cannot set the clipboard from the background: each copied
// address is shown in an AddressWindow, which copies it once it has focus.
class AddressWindowPasteboard final : public Pasteboard {
public:
    AddressWindowPasteboard();
    ~AddressWindowPasteboard() override;

    // Nothing to empty before the window's copy, which replaces the clipboard whole.
    void setText(const QString& text) override;

    // The window, once a copy has made it.
    AddressWindow* window() const { return window_.get(); }

private:
    std::unique_ptr<AddressWindow> window_;
};
