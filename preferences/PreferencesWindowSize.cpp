// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences/PreferencesWindowSize.h"

#include <algorithm>

PreferencesWindowSizes preferencesWindowSizes(QSize sections, int sectionsMinimumWidth,
                                              int scrollBarWidth, int fewLinesHeight,
                                              const QRect& available, const QMargins& decoration) {
    // The scroll bar's room is kept also while it is hidden: a window made lower later shows it
    // without squeezing a line.
    const int width = std::max(sections.width(), sectionsMinimumWidth) + scrollBarWidth;
    const int room = available.height() - decoration.top() - decoration.bottom();
    const int height = std::max(std::min(sections.height(), room), 1);
    return {QSize(width, std::min(fewLinesHeight, height)), QSize(width, height)};
}
