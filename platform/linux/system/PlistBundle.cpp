#include "platform/linux/system/PlistBundle.h"

#include <QFileInfo>

QIcon PlistBundle::imageNamed(const QString& name) const {
    const QString resources = bundlePath() + QStringLiteral("/Contents/Resources/");
    for (const char* suffix : {".svg", ".png"}) {
        const QString path = resources + name + QLatin1String(suffix);
        if (QFileInfo::exists(path)) {
            return QIcon(path);
        }
    }
    return {};
}
