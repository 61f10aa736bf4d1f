// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FlagImages.h"

#include <QHash>
#include <QStringList>

// The folders Debian's iso-flags-png-320x240 package puts its pictures in, looked for under each
// of the XDG data folders ($XDG_DATA_HOME, then $XDG_DATA_DIRS), whether installed or not.
QStringList usualFlagFolders();

// Flags as PNG files named by the lower-case code ("gb.png") in the first of the folders that has
// one, read with Qt's PNG reader alone.
class FolderFlagImages final : public FlagImages {
public:
    explicit FolderFlagImages(QStringList folders);

    QImage flag(const QString& code) override;

private:
    QStringList folders_;
    // Only flags found: a package installed later is seen at the next answer.
    QHash<QString, QImage> read_;
};
