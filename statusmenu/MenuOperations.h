// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QAction;
class QMenu;
class QObject;

// The status menu's item operations. Items are found by identity; hidden items keep their
// place and count in every index.
namespace menuops {

// The item's index in the menu, or -1 when it is not in it.
int indexOfItem(const QMenu& menu, const QAction* item);
// Puts the item at index (0 .. item count); the items from there on move down by one.
void insertItem(QMenu& menu, QAction* item, int index);
// The item leaves the menu; the items after it move up by one. The item itself is not deleted.
void removeItem(QMenu& menu, QAction* item);

// A new enabled, visible item without shortcut, whose title is shown exactly as given.
QAction* makeItem(const QString& title, QObject* parent = nullptr);
// The title as given to makeItem or setItemTitle, without mnemonic escapes.
QString itemTitle(const QAction& item);
void setItemTitle(QAction& item, const QString& title);
// The item's represented object: a text, or nothing.
QString representedObject(const QAction& item);
void setRepresentedObject(QAction& item, const QString& text);

}  // namespace menuops
