// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/BundleImage.h"

#include <QString>

// The program's icon as a notification names it: by its theme name where the hicolor theme of
// $XDG_DATA_HOME or $XDG_DATA_DIRS has it (as the installed package puts it there), else as the
// file URI of the largest of the bundle's own pictures (a program run from its build folder);
// empty with neither.
QString notificationIcon(const QString& themeName, const BundleImage& image);
