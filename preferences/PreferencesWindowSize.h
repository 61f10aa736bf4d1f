// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

// The preferences window's sizes. Its sections scroll: the window takes their whole height
// where the screen's free area has room for it and the frame, else what is left, and it may be
// made smaller down to a few lines. It is never narrower than the sections' widest line with the
// scroll bar beside them, so nothing is ever cut off at the side.
struct PreferencesWindowSizes {
    QSize minimum;
    QSize initial;
};

// sections: the sections' full size; sectionsMinimumWidth: the narrowest they can be;
// fewLinesHeight: the least height worth showing; available: the screen's free area;
// decoration: the window manager's frame around the window.
PreferencesWindowSizes preferencesWindowSizes(QSize sections, int sectionsMinimumWidth,
                                              int scrollBarWidth, int fewLinesHeight,
                                              const QRect& available, const QMargins& decoration);
