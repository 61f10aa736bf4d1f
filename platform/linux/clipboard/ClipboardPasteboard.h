// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Pasteboard.h"

// Qt's clipboard. The program must keep running for the text to stay available: the X11 and
// Wayland clipboards are served by their owner.
class ClipboardPasteboard final : public Pasteboard {
public:
    void setText(const QString& text) override;
};
