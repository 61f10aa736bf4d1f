// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The general clipboard.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    virtual void clearContents() = 0;
    virtual void setString(const QString& text) = 0;
};
