// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>

// One image of a status item: ARGB32 pixels in network byte order, row by row.
struct IconPixmap {
    int width = 0;
    int height = 0;
    QByteArray bytes;

    friend bool operator==(const IconPixmap&, const IconPixmap&) = default;
};
using IconPixmapList = QList<IconPixmap>;

// The item's tooltip: a theme icon name, images, a title and a body (which hosts read as markup).
struct SniToolTip {
    QString iconName;
    IconPixmapList iconPixmaps;
    QString title;
    QString body;

    friend bool operator==(const SniToolTip&, const SniToolTip&) = default;
};

QDBusArgument& operator<<(QDBusArgument& argument, const IconPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, IconPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& toolTip);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& toolTip);

Q_DECLARE_METATYPE(IconPixmap)
Q_DECLARE_METATYPE(SniToolTip)

// Registers the status item's and the menu's marshalled types with Qt D-Bus; safe to call
// more than once.
void registerSniTypes();
