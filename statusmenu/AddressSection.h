// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "statusmenu/MenuSection.h"

#include <QAction>
#include <QList>
#include <QObject>
#include <memory>

class QMenu;

// What the menu's two address sections share: a block of lines placed after a heading, whose
// details show while revealed, and whose address lines copy when chosen.
class AddressSection : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~AddressSection() override;

    // The lines go right after heading; without a menu nothing is shown.
    void setMenu(QMenu* menu, QAction* heading);
    void setRevealed(bool revealed);

    QList<QAction*> items() const;
    QList<QAction*> detailItems() const;

signals:
    void addressChosen(QAction* item);

protected:
    bool hasMenu() const { return section_ != nullptr; }
    void setLines(const QList<MenuLine>& lines);
    void clear();

private:
    std::unique_ptr<MenuSection> section_;
    bool revealed_ = false;
};
