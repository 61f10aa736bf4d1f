// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/sni/SniTypes.h"

#include "platform/linux/sni/DBusMenuTypes.h"

#include <QDBusMetaType>

#include <mutex>

// The structure travels as width, height, bytes, the (iiay) of the StatusNotifierItem protocol.
// The order of the fields is the wire format, so a change here must be made in the reading
// operator too.
QDBusArgument& operator<<(QDBusArgument& argument, const IconPixmap& pixmap) {
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.bytes;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, IconPixmap& pixmap) {
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.bytes;
    argument.endStructure();
    return argument;
}

// Icon name, pixmaps, title and body, in the protocol's order. The pixmap list is written element
// by element through the IconPixmap operator above.
QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& toolTip) {
    argument.beginStructure();
    argument << toolTip.iconName << toolTip.iconPixmaps << toolTip.title << toolTip.body;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& toolTip) {
    argument.beginStructure();
    argument >> toolTip.iconName >> toolTip.iconPixmaps >> toolTip.title >> toolTip.body;
    argument.endStructure();
    return argument;
}

// Qt can marshal these types only once they are registered, so this has to run before an object
// using them is exported; SniStatusItem calls it first in its constructor. The once_flag makes
// further calls, also from other threads, do nothing.
void registerSniTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        qDBusRegisterMetaType<IconPixmap>();
        // A list is registered besides its element type, since each is a D-Bus type of its own.
        qDBusRegisterMetaType<IconPixmapList>();
        qDBusRegisterMetaType<SniToolTip>();
        qDBusRegisterMetaType<DBusMenuLayoutItem>();
        qDBusRegisterMetaType<DBusMenuItem>();
        qDBusRegisterMetaType<DBusMenuItemList>();
        qDBusRegisterMetaType<DBusMenuItemKeys>();
        qDBusRegisterMetaType<DBusMenuItemKeysList>();
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<DBusMenuEventList>();
        // Slots and signals name the lists by these aliases.
        qRegisterMetaType<IconPixmapList>("IconPixmapList");
        qRegisterMetaType<DBusMenuItemList>("DBusMenuItemList");
        qRegisterMetaType<DBusMenuItemKeysList>("DBusMenuItemKeysList");
        qRegisterMetaType<DBusMenuEventList>("DBusMenuEventList");
    });
}
