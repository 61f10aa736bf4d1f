// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Whether the hicolor theme holds an icon of that name where a host looks it up:
// <dir>/icons/hicolor/<size>/apps/<name>.png or .svg, for $XDG_DATA_HOME and each
// $XDG_DATA_DIRS entry (their defaults when unset). A plain look at the files: Qt's own lookup
// (QIcon::hasThemeIcon) reads and keeps every theme's index. Directories only this program
// knows, such as its own install prefix, do not count: a host could not resolve the name there.
bool hicolorHasIcon(const QString& name);
