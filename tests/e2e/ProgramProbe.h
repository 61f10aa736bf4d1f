// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/sni/DBusMenuTypes.h"

#include <QProcess>
#include <QRect>
#include <QString>
#include <optional>

namespace snitest {
class HostConnection;
}

namespace e2e {

// The status item of a started program once a watcher lists it (bare name or "name/path"),
// or the empty text if none did within the deadline.
QString waitForRegisteredItem(snitest::HostConnection& host, const QProcess& program);
QString nameOwner(snitest::HostConnection& host, const QString& name);

struct MenuLine {
    bool found = false;
    int id = -1;
    bool hidden = true;
    bool enabled = true;
};
MenuLine findLine(const DBusMenuLayoutItem& root, const QString& label);

// Read through the X tools, on the harness's display.
QString clipboard();
bool trayManagerPresent();
std::optional<QRect> visibleWindowOfClass(const QString& windowClass);

// The lines of a menu drawn at a place of the screen, top to bottom, as the bands of its
// picture that carry ink (separators, a few pixels high, left out): for clicks at a line.
QList<QRect> drawnMenuLines(const QRect& menu);
// The line's place among the visible lines of an exported menu that are not separators, as
// they are drawn; -1 if it has none.
int drawnLineIndex(const DBusMenuLayoutItem& root, const QString& label);

}  // namespace e2e
