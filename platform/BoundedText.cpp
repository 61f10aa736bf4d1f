// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/BoundedText.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace boundedtext {

namespace {

const QChar kEllipsis(0x2026);

}  // namespace

QString cut(QStringView text) {
    if (text.size() <= kMaxLength) {
        return text.toString();
    }
    // Whether a place is a boundary depends on the character after it as well: one is kept.
    const QString head = text.first(kMaxLength).toString();
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, head);
    graphemes.setPosition(kMaxLength - 1);
    qsizetype keep = graphemes.isAtBoundary() ? kMaxLength - 1 : graphemes.toPreviousBoundary();
    keep = std::max<qsizetype>(keep, 0);
    while (keep > 0 && head.at(keep - 1).isSpace()) {
        --keep;
    }
    return head.first(keep) + kEllipsis;
}

QString fromUtf8(const char* utf8, qsizetype size) {
    // No character takes more than three bytes per UTF-16 code unit: this many bytes give more
    // code units than are kept, the last ones perhaps of a character cut short.
    constexpr qsizetype kEnough = 3 * (kMaxLength + 1);
    return cut(QString::fromUtf8(utf8, std::min(size, kEnough)));
}

}  // namespace boundedtext
