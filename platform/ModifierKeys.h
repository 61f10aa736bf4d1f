// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <Qt>
#include <optional>

class ModifierKeys {
public:
    virtual ~ModifierKeys() = default;
    // Nothing where the state of the keys cannot be read.
    virtual std::optional<Qt::KeyboardModifiers> currentModifiers() const = 0;
};

// Alt held while the menu opens reveals the detail lines.
inline bool isRevealModifierHeld(const std::optional<Qt::KeyboardModifiers>& modifiers) {
    return modifiers && modifiers->testFlag(Qt::AltModifier);
}
