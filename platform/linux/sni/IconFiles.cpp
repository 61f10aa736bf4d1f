/*
 * Turns images into PNG files that a host can load by path, writing each distinct picture once. An
 * image is brought to ARGB32 and hashed, and the hash serves both as the key into the table of
 * written files and as part of the file name. The directory is made on the first image that needs
 * it, and a failure at any step gives an empty path.
 */
#include "platform/linux/sni/IconFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
constexpr int kBlankSize = 22;
}

IconFiles::IconFiles() = default;
IconFiles::~IconFiles() = default;

QString IconFiles::pathFor(const QImage& image) {
    if (image.isNull()) {
        return {};
    }
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The size is hashed with the pixels because bytes alone don't tell shapes apart: 2x8 and 4x4
    // images both hold 64 bytes.
    hash.addData(QByteArray::number(argb.width()) + 'x' + QByteArray::number(argb.height()));
    hash.addData(
        QByteArrayView(reinterpret_cast<const char*>(argb.constBits()), argb.sizeInBytes()));
    const QByteArray key = hash.result().toHex().left(16);
    if (const auto it = written_.constFind(key); it != written_.cend()) {
        return *it;
    }
    if (!dir_) {
        QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (base.isEmpty()) {
            base = QDir::tempPath();
        }
        dir_ = std::make_unique<QTemporaryDir>(base + QStringLiteral("/tarnwick-icons-XXXXXX"));
    }
    if (!dir_->isValid()) {
        return {};
    }
    const QString path = dir_->filePath(QStringLiteral("tarnwick-") + QString::fromLatin1(key) +
                                        QStringLiteral(".png"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !argb.save(&file, "PNG") || !file.commit()) {
        return {};
    }
    // Recorded only after the commit, so an image whose write failed is tried again on the next
    // call.
    written_.insert(key, path);
    return path;
}

QString IconFiles::blankPath() {
    QImage blank(kBlankSize, kBlankSize, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    return pathFor(blank);
}
