// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The general clipboard. One call puts the text there: the selection changes owner once.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    virtual void setText(const QString& text) = 0;
};
