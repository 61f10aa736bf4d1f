// SPDX-License-Identifier: GPL-3.0-or-later
#include "statusmenu/MenuOperations.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace menuops {

int indexOfItem(const QMenu& menu, const QAction* item) {
    return static_cast<int>(menu.actions().indexOf(item));
}

void insertItem(QMenu& menu, QAction* item, int index) {
    QAction* before = nullptr;
    {
        // Gone before the insertion: while a copy shares the menu's list, the insertion has to
        // copy the whole list first.
        const QList<QAction*> actions = menu.actions();
        // A menu without its fixed items still takes the item, at its end.
        before = actions.value(std::clamp<qsizetype>(index, 0, actions.size()), nullptr);
    }
    menu.insertAction(before, item);
}

void removeItem(QMenu& menu, QAction* item) {
    menu.removeAction(item);
}

QAction* makeItem(const QString& title, QObject* parent) {
    auto* item = new QAction(parent);
    setItemTitle(*item, title);
    return item;
}

QString itemTitle(const QAction& item) {
    QString title = item.text();
    title.replace(QLatin1String("&&"), QLatin1String("&"));
    return title;
}

void setItemTitle(QAction& item, const QString& title) {
    // An address, interface name or organisation may hold '&': it must not become a mnemonic.
    QString text = title;
    text.replace(QLatin1Char('&'), QLatin1String("&&"));
    item.setText(text);
}

QString representedObject(const QAction& item) {
    return item.data().toString();
}

void setRepresentedObject(QAction& item, const QString& text) {
    item.setData(text);
}

}  // namespace menuops
