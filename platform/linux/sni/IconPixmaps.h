// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/BundleImage.h"
#include "platform/linux/icons/IconSizes.h"
#include "platform/linux/sni/SniTypes.h"

#include <QImage>
#include <QString>

// A PNG file, read by Qt's own PNG reader alone: guessing the format would load every
// image-format plugin. A null image when the file is missing or is no PNG.
QImage readPng(const QString& path);

// An image's files as status-item images, smallest first; a file that cannot be read is left
// out.
IconPixmapList iconPixmaps(const BundleImage::Files& files);

// One image in the protocol's form: ARGB32, network byte order.
IconPixmap toIconPixmap(const QImage& image);
// And back, for checks and hosts' sake.
QImage fromIconPixmap(const IconPixmap& pixmap);
