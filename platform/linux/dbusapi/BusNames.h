// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where the running program answers scripts: its bus name (which it owns to keep one
// instance), its object and the interface in org.tarnwick.Tarnwick1.xml.
namespace tarnwickbus {

inline QString serviceName() {
    return QStringLiteral("org.tarnwick.Tarnwick");
}
inline QString objectPath() {
    return QStringLiteral("/org/tarnwick/Tarnwick");
}
inline QString interfaceName() {
    return QStringLiteral("org.tarnwick.Tarnwick1");
}
inline QString propertiesInterface() {
    return QStringLiteral("org.freedesktop.DBus.Properties");
}
// Copy's error when the program has no such address to copy.
inline QString nothingToCopyError() {
    return QStringLiteral("org.tarnwick.Tarnwick1.Error.NothingToCopy");
}

}  // namespace tarnwickbus
