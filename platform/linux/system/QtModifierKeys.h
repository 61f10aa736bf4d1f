// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ModifierKeys.h"

// Qt's reading of the keyboard. Wayland gives no state to a program without focus, and
// Xwayland none while no window of ours has focus, so there the state counts as unknown.
class QtModifierKeys final : public ModifierKeys {
public:
    std::optional<Qt::KeyboardModifiers> currentModifiers() const override;
};
