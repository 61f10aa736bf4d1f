// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/notifications/NotificationIcon.h"

#include "platform/linux/sni/ThemeIcon.h"

#include <QUrl>

QString notificationIcon(const QString& themeName, const BundleImage& image) {
    if (hicolorHasIcon(themeName)) {
        return themeName;
    }
    if (image.isNull()) {
        return {};
    }
    // Servers take a file by URI; a bare path is read as an icon name by some.
    return QUrl::fromLocalFile(image.files().last()).toString(QUrl::FullyEncoded);
}
