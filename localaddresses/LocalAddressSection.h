// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Platform.h"
#include "statusmenu/MenuSection.h"

#include <QList>
#include <QObject>

#include <QAction>
class QMenu;
struct InterfaceAddress;

// The menu's local section: each IPv4 address of the machine with its label and its interface,
// then (with IPv6 shown) each global IPv6 address; "Not Connected" when there is none.
class LocalAddressSection : public QObject {
    Q_OBJECT
public:
    explicit LocalAddressSection(const Platform& platform, QObject* parent = nullptr);
    ~LocalAddressSection() override;

    // The lines go right after heading; without a menu nothing is shown.
    void setMenu(QMenu* menu, QAction* heading);
    void setRevealed(bool revealed);

    // From a fresh reading of the interface lister.
    void update();
    // From what a network monitor read.
    void show(const QList<InterfaceAddress>& records);

    QList<QAction*> items() const;
    QList<QAction*> detailItems() const;

signals:
    void addressChosen(QAction* item);

private:
    Platform platform_;
    std::unique_ptr<MenuSection> section_;
    bool revealed_ = false;
};
