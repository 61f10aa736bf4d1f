// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace tooltiptext {

// The tooltip's text as a host shows it under the item's title: a first line that is the title,
// or that leads it before a colon ("Unexpected address" under "Unexpected address: 203.0.113.7"),
// is not said twice.
QString belowTitle(const QString& title, const QString& toolTip);

}  // namespace tooltiptext
