// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/sni/IconPixmaps.h"

#include <QImageReader>
#include <QtEndian>

QImage readPng(const QString& path) {
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32);
}

IconPixmap toIconPixmap(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    IconPixmap pixmap{image.width(), image.height(), {}};
    // Four bytes per pixel, so 22x22 takes 1936. The cast comes first so that the whole product is
    // computed as qsizetype rather than int.
    pixmap.bytes.resize(static_cast<qsizetype>(image.width()) * image.height() * 4);
    uchar* out = reinterpret_cast<uchar*>(pixmap.bytes.data());
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // A QRgb is 0xAARRGGBB as a number, so its bytes in memory depend on the machine.
            // Stored big-endian, 0x80FF0000 becomes 80 FF 00 00 everywhere: alpha, red, green,
            // blue.
            qToBigEndian<quint32>(row[x], out);
            out += 4;
        }
    }
    return pixmap;
}

QImage fromIconPixmap(const IconPixmap& pixmap) {
    // The loops below trust width and height for how far they read, so the byte count must match
    // exactly: a 2x2 pixmap needs 16 bytes, and 15 or 17 give a null image.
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

// Keeps the order of the files and does no sorting. With unreadable files left out, an index into
// the result need not match the same index into the files.
IconPixmapList iconPixmaps(const BundleImage::Files& files) {
    IconPixmapList pixmaps;
    for (const QString& file : files) {
        const QImage image = readPng(file);
        if (!image.isNull()) {
            pixmaps.append(toIconPixmap(image));
        }
    }
    return pixmaps;
}
