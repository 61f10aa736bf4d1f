// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "statusmenu/MenuOperations.h"

#include <QAction>
#include <QList>
#include <QMenu>
#include <QString>
#include <QStringList>

#include <memory>

namespace testsupport {

// A menu shaped as the main menu's fixed items are: the local heading, the external heading
// between separators, and the last item; the controller puts its sections after the headings.
inline std::unique_ptr<QMenu> mainShapedMenu() {
    auto menu = std::make_unique<QMenu>();
    menu->addAction(QStringLiteral("Local IP Addresses"));
    menu->addSeparator();
    menu->addAction(QStringLiteral("External IP Address"));
    menu->addSeparator();
    menu->addAction(QStringLiteral("Quit Tarnwick"));
    return menu;
}

// The items' titles as the menu shows them.
inline QStringList itemTitles(const QList<QAction*>& items) {
    QStringList titles;
    for (const QAction* item : items) {
        titles.append(menuops::itemTitle(*item));
    }
    return titles;
}

}  // namespace testsupport
