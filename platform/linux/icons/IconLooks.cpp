// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/icons/IconLooks.h"

#include <QPainter>
#include <QPixmap>

namespace {

constexpr QRgb kMaskFill = qRgb(0xf2, 0xf2, 0xf2);
constexpr QRgb kMaskRim = qRgb(0x20, 0x20, 0x20);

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
    // One pixel of room on every side for the rim.
    const QImage mask = icon.pixmap(size - 2, size - 2)
                            .toImage()
                            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage rim = tinted(mask, kMaskRim);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (int dx = 0; dx <= 2; ++dx) {
        for (int dy = 0; dy <= 2; ++dy) {
            painter.drawImage(dx, dy, rim);
        }
    }
    painter.drawImage(1, 1, tinted(mask, kMaskFill));
    return image;
}

QImage drawPlainLook(const QIcon& icon, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, QRect(0, 0, size, size));
    return image;
}
