#pragma once

#include <Qt>
#include <optional>

class ModifierKeys {
public:
    virtual ~ModifierKeys() = default;
    // Nothing where the state of the keys cannot be read.
    virtual std::optional<Qt::KeyboardModifiers> currentModifiers() const = 0;
};

// The key that reveals the detail lines is Alt, the Option key's place on PC keyboards.
inline bool isOptionKeyHeld(const std::optional<Qt::KeyboardModifiers>& modifiers) {
    return modifiers && modifiers->testFlag(Qt::AltModifier);
}
