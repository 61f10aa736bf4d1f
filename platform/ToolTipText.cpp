// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ToolTipText.h"

namespace tooltiptext {

QString belowTitle(const QString& title, const QString& toolTip) {
    const qsizetype end = toolTip.indexOf(QLatin1Char('\n'));
    const QString first = end < 0 ? toolTip : toolTip.left(end);
    // The whole title, or what leads it before a colon: a first word alone is no repetition.
    // (French sets a space before the colon.)
    const bool said = !first.isEmpty() && title.startsWith(first) &&
                      (title.size() == first.size() ||
                       QStringView(title).mid(first.size()).trimmed().startsWith(u':'));
    if (!said) {
        return toolTip;
    }
    return end < 0 ? QString() : toolTip.mid(end + 1);
}

}  // namespace tooltiptext
