// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// A QAction's text as a menu label over D-Bus: Qt marks the mnemonic with '&' and a literal '&'
// with "&&"; the menu protocol marks the mnemonic with '_' and a literal '_' with "__".
QString dbusMenuLabel(const QString& qtText);
