// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/system/PlistBundle.h"

#include "platform/linux/icons/IconFileNames.h"
#include "platform/linux/icons/IconSizes.h"

#include <QDir>
#include <QFileInfo>

// Tries each size in kIconPixmapSizes, once as a plain and once as a template picture, and keeps
// the files that exist, keyed by size. Missing sizes are left out, so an unknown name gives two
// empty sets.
BundleImage PlistBundle::imageNamed(const QString& name) const {
    const QDir resources(bundlePath() + QStringLiteral("/Contents/Resources"));
    BundleImage::Files plain;
    BundleImage::Files asTemplate;
    for (const int size : kIconPixmapSizes) {
        for (const bool isTemplate : {false, true}) {
            const QString path = resources.absoluteFilePath(iconFileName(name, size, isTemplate));
            if (QFileInfo::exists(path)) {
                (isTemplate ? asTemplate : plain).insert(size, path);
            }
        }
    }
    return {plain, asTemplate};
}
