// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/clipboard/AddressWindowPasteboard.h"

#include "platform/linux/clipboard/AddressWindow.h"

AddressWindowPasteboard::AddressWindowPasteboard() = default;

AddressWindowPasteboard::~AddressWindowPasteboard() = default;

void AddressWindowPasteboard::setText(const QString& text) {
    // One window, reused: a second copy replaces the first address.
    if (!window_) {
        window_ = std::make_unique<AddressWindow>();
    }
    window_->showAddress(text);
}
