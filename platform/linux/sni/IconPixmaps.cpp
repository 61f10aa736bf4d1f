#include "platform/linux/sni/IconPixmaps.h"

#include <QPainter>
#include <QPixmap>
#include <QtEndian>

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

QImage renderMask(const QIcon& icon, int size) {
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

QImage render(const QIcon& icon, int size) {
    if (icon.isMask()) {
        return renderMask(icon, size);
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, QRect(0, 0, size, size));
    return image;
}

}  // namespace

IconPixmap toIconPixmap(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    IconPixmap pixmap{image.width(), image.height(), {}};
    pixmap.bytes.resize(static_cast<qsizetype>(image.width()) * image.height() * 4);
    uchar* out = reinterpret_cast<uchar*>(pixmap.bytes.data());
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            qToBigEndian<quint32>(row[x], out);
            out += 4;
        }
    }
    return pixmap;
}

QImage fromIconPixmap(const IconPixmap& pixmap) {
    if (pixmap.width <= 0 || pixmap.height <= 0 ||
        pixmap.bytes.size() != static_cast<qsizetype>(pixmap.width) * pixmap.height * 4) {
        return {};
    }
    QImage image(pixmap.width, pixmap.height, QImage::Format_ARGB32);
    const uchar* in = reinterpret_cast<const uchar*>(pixmap.bytes.constData());
    for (int y = 0; y < pixmap.height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < pixmap.width; ++x) {
            row[x] = qFromBigEndian<quint32>(in);
            in += 4;
        }
    }
    return image;
}

IconPixmapList iconPixmaps(const QIcon& icon) {
    IconPixmapList pixmaps;
    if (icon.isNull()) {
        return pixmaps;
    }
    for (const int size : kIconPixmapSizes) {
        pixmaps.append(toIconPixmap(render(icon, size)));
    }
    return pixmaps;
}

QIcon legibleIcon(const QIcon& icon) {
    if (icon.isNull() || !icon.isMask()) {
        return icon;
    }
    QIcon legible;
    for (const int size : kIconPixmapSizes) {
        legible.addPixmap(QPixmap::fromImage(renderMask(icon, size)));
    }
    return legible;
}
