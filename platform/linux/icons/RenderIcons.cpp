// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwick-render-icons SVG DIRECTORY NAME: draws the icon into the PNGs the status item shows,
// once at build time, so that the running program loads no SVG engine and draws nothing.
#include "platform/linux/icons/IconFileNames.h"
#include "platform/linux/icons/IconLooks.h"
#include "platform/linux/icons/IconSizes.h"

#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QImageWriter>
#include <QSaveFile>

#include <cstdio>

namespace {

bool hasInk(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) {
                return true;
            }
        }
    }
    return false;
}

bool write(const QImage& image, const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QImageWriter writer(&file, "png");
    return writer.write(image.convertToFormat(QImage::Format_ARGB32)) && file.commit();
}

}  // namespace

int main(int argc, char** argv) {
    // Drawing needs no display: a build may have none.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4) {
        std::fprintf(stderr, "usage: tarnwick-render-icons SVG DIRECTORY NAME\n");
        return 2;
    }
    const QString svg = arguments.at(1);
    const QDir directory(arguments.at(2));
    const QString name = arguments.at(3);
    if (!QDir().mkpath(directory.path())) {
        std::fprintf(stderr, "tarnwick-render-icons: cannot make %s\n",
                     qPrintable(directory.path()));
        return 1;
    }
    const QIcon icon(svg);
    for (const int size : kIconPixmapSizes) {
        for (const bool asTemplate : {false, true}) {
            const QImage image =
                asTemplate ? drawTemplateLook(icon, size) : drawPlainLook(icon, size);
            // Nothing drawn: the SVG could not be read, or Qt has no SVG icon engine.
            if (!hasInk(image)) {
                std::fprintf(stderr,
                             "tarnwick-render-icons: cannot draw %s (is Qt's SVG icon engine, "
                             "libqt6svg6, installed?)\n",
                             qPrintable(svg));
                return 1;
            }
            const QString path = directory.filePath(iconFileName(name, size, asTemplate));
            if (!write(image, path)) {
                std::fprintf(stderr, "tarnwick-render-icons: cannot write %s\n", qPrintable(path));
                return 1;
            }
        }
    }
    QImage blank(kBlankIconSize, kBlankIconSize, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    const QString blankPath = directory.filePath(kBlankIconFile);
    if (!write(blank, blankPath)) {
        std::fprintf(stderr, "tarnwick-render-icons: cannot write %s\n", qPrintable(blankPath));
        return 1;
    }
    return 0;
}
