// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/PanelHost.h"

#include <QString>
#include <optional>

// Which StatusNotifierItem hosts draw the item's label (XAyatanaLabel) in the panel. KDE
// Plasma, lxqt-panel and most others draw only the icon: an item that gave up its icon for a
// label would vanish there. The hosts that draw it are known by the program that owns the
// StatusNotifierWatcher: GNOME Shell (whose AppIndicator extension draws it) and the Ayatana
// indicator service, through which the xfce indicator plugin, MATE and Budgie show items.
bool drawsLabels(const QString& watcherExecutable);

// Which hosts draw a symbolic icon named by IconName in the panel's own text colour, known the
// same way: GNOME Shell's AppIndicator extension and the GTK hosts behind the Ayatana service
// (for -symbolic names), and KDE Plasma, whose watcher is kded (for SVGs in its colour-scheme
// classes). lxqt-panel, waybar and the others draw a theme icon as it is: a dark symbolic glyph
// would vanish on a dark panel, so they get the pictures that read on any panel.
bool recoloursSymbolicIcons(const QString& watcherExecutable);

// The file name of the program a process runs, from /proc (argv[0], else comm); nothing when
// it cannot be read. procRoot is for tests.
std::optional<QString> executableName(quint32 pid,
                                      const QString& procRoot = QStringLiteral("/proc"));

// Whose panel shows the item: told by the program that owns the StatusNotifierWatcher where it
// is known (kded on Plasma 5 and 6, lxqt-panel), else by the session's XDG_CURRENT_DESKTOP, a
// colon-separated list of names.
PanelHost::Kind panelHostOf(const std::optional<QString>& watcherExecutable,
                            const QString& currentDesktop);
