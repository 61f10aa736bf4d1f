// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/icons/IconLooks.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace {

constexpr QRgb kMaskFill = qRgb(0xff, 0xff, 0xff);
constexpr QRgb kMaskRim = qRgb(0x00, 0x00, 0x00);

// The mask's shape filled with one colour.
QImage tinted(const QImage& mask, QRgb colour) {
    QImage image(mask.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, mask);
    return image;
}

}  // namespace

QImage drawTemplateLook(const QIcon& icon, int size) {
    // The rim grows with the size: a fixed pixel is lost beside a large glyph's light strokes,
    // and the glyph reads pale on a light panel.
    const int rim = std::max(1, size / 16);
    const QImage mask = icon.pixmap(size - 2 * rim, size - 2 * rim)
                            .toImage()
                            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage rimImage = tinted(mask, kMaskRim);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The mask stamped around a disc of the rim's radius.
    for (int dx = -rim; dx <= rim; ++dx) {
        for (int dy = -rim; dy <= rim; ++dy) {
            if (dx * dx + dy * dy <= rim * rim + rim) {
                painter.drawImage(rim + dx, rim + dy, rimImage);
            }
        }
    }
    painter.drawImage(rim, rim, tinted(mask, kMaskFill));
    return image;
}

QImage drawPlainLook(const QIcon& icon, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, QRect(0, 0, size, size));
    return image;
}
