// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

// Texts that others give the program to keep and show (what a lookup service or a location
// database says of an address, a service's name in the user's services file): a menu line
// holds a few hundred characters, and the menu, the status for scripts and every history
// entry hold them again, so nothing longer is kept.
namespace boundedtext {

// In UTF-16 code units, the ellipsis included.
inline constexpr qsizetype kMaxLength = 256;

// The text as it is when it has kMaxLength code units at most; else its start, cut at a
// character boundary (never inside a surrogate pair or before a combining mark) and without the
// blanks before the cut, followed by "…".
QString cut(QStringView text);

// The UTF-8 text decoded and cut as above; of a long text only the start is decoded.
QString fromUtf8(const char* utf8, qsizetype size);

}  // namespace boundedtext
