// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/flags/FolderFlagImages.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

const QString kPackageFolder = QStringLiteral("iso-flags-png-320x240");
// The package's pictures are 320x240; anything far larger is no flag and is not decoded.
constexpr int kMaxSourceSide = 4096;

QImage readFlag(const QString& path) {
    QImageReader reader(path, QByteArrayLiteral("png"));
    // PNG's reader alone: a file of another kind under the name is not read at all.
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid() || size.isEmpty() || size.width() > kMaxSourceSide ||
        size.height() > kMaxSourceSide) {
        return {};
    }
    reader.setScaledSize(size.scaled(FlagImages::kMaxSize, Qt::KeepAspectRatio));
    return reader.read();
}

}  // namespace

QStringList usualFlagFolders() {
    QStringList folders;
    for (const QString& data :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        folders.append(QDir(data).filePath(kPackageFolder));
    }
    return folders;
}

FolderFlagImages::FolderFlagImages(QStringList folders) : folders_(std::move(folders)) {}

QImage FolderFlagImages::flag(const QString& code) {
    static const QRegularExpression letters(QStringLiteral("^[A-Z]{2}$"));
    if (!letters.match(code).hasMatch()) {
        return {};
    }
    if (const auto it = read_.constFind(code); it != read_.cend()) {
        return *it;
    }
    const QString name = code.toLower() + QStringLiteral(".png");
    for (const QString& folder : folders_) {
        const QString path = QDir(folder).filePath(name);
        if (!QFileInfo(path).isFile()) {
            continue;
        }
        QImage image = readFlag(path);
        if (!image.isNull()) {
            read_.insert(code, image);
            return image;
        }
    }
    return {};
}
