// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class LoginItems {
public:
    virtual ~LoginItems() = default;
    // Registers (and starts) or removes (and stops) the login item with that identifier.
    virtual bool setEnabled(const QString& identifier, bool enabled) = 0;
};
