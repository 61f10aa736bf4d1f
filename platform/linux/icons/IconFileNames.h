// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The names of the pictures the build draws into the bundle's Contents/Resources.

// An image of the bundle at one size: "Icon-16.png", and as a template "Icon-template-16.png".
inline QString iconFileName(const QString& name, int size, bool asTemplate) {
    return QStringLiteral("%1%2-%3.png")
        .arg(name, asTemplate ? QStringLiteral("-template") : QString())
        .arg(size);
}

// A fully transparent picture: "no icon", for hosts that would otherwise draw a broken one.
inline const QString kBlankIconFile = QStringLiteral("Blank.png");
inline constexpr int kBlankIconSize = 22;
