// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The XDG Base Directory specification: a relative path in one of its variables is invalid and
// is ignored, so the default applies. Removes such values from this process's environment (the
// programs it starts inherit the corrected one). Call before anything reads a standard path.
void ignoreRelativeXdgPaths();

// $XDG_CONFIG_HOME/tarnwick/<name>, ~/.config/tarnwick/<name> without the variable.
QString tarnwickConfigPath(const QString& name);
