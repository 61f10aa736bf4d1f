// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "statusitem/StatusItemManager.h"
#include "statusmenu/MenuOperations.h"
#include "tests/fakes/Fakes.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <memory>

// A StatusItemManager on fakes and a real QMenu holding fixed items like the main menu's:
// one before the local section, two between the sections, two after the external section.
class StatusItemManagerFixture : public ::testing::Test {
protected:
    static constexpr const char* kLookupUrl = "https://lookup.test/";

    void SetUp() override { createManager(); }

    void createManager() {
        makeMenu();
        manager = std::make_unique<StatusItemManager>(fakes.platform(),
                                                      QUrl(QString::fromLatin1(kLookupUrl)));
        manager->setMenu(menu.get());
    }
    // The same menu, with these lookup services in place of the one at kLookupUrl.
    void createManager(const QList<LookupService>& services) {
        makeMenu();
        manager = std::make_unique<StatusItemManager>(fakes.platform(), services);
        manager->setMenu(menu.get());
    }

    void makeMenu() {
        manager.reset();
        menu = std::make_unique<QMenu>();
        head = menu->addAction(QStringLiteral("Local IP Addresses"));
        between1 = menu->addSeparator();
        between2 = menu->addAction(QStringLiteral("External IP Address"));
        tail1 = menu->addSeparator();
        tail2 = menu->addAction(QStringLiteral("Quit Tarnwick"));
    }

    // Sets up the controller as the main interface does.
    void awake() {
        manager->start();
        item = fakes.statusBar.lastItem;
    }

    static InterfaceAddress ipv4(const QString& name, const QString& address,
                                 InterfaceKind kind = InterfaceKind::Unknown) {
        return {name, AddressFamily::IPv4, address, false, kind};
    }
    // global: scope global (not link-local).
    static InterfaceAddress ipv6(const QString& name, const QString& address, bool global = true,
                                 InterfaceKind kind = InterfaceKind::Unknown) {
        InterfaceAddress record{name, AddressFamily::IPv6, address, false, kind};
        record.globalScope = global;
        return record;
    }
    static InterfaceAddress loopback(const QString& name, const QString& address) {
        return {name, AddressFamily::IPv4, address, true, InterfaceKind::Loopback};
    }

    // The menu as "title" strings; hidden items are marked with a leading '~', disabled ones
    // with a trailing '#'. Fixed items show as their text, separators as "---".
    QStringList menuTitles() const {
        QStringList titles;
        for (QAction* action : menu->actions()) {
            QString title =
                action->isSeparator() ? QStringLiteral("---") : menuops::itemTitle(*action);
            if (!action->isVisible()) {
                title.prepend(QLatin1Char('~'));
            }
            if (!action->isEnabled() && !action->isSeparator()) {
                title.append(QLatin1Char('#'));
            }
            titles.append(title);
        }
        return titles;
    }

    int indexOf(const QAction* action) const { return menuops::indexOfItem(*menu, action); }

    FakePlatform fakes;
    std::unique_ptr<QMenu> menu;
    std::unique_ptr<StatusItemManager> manager;
    FakeStatusItem* item = nullptr;
    QAction* head = nullptr;
    QAction* between1 = nullptr;
    QAction* between2 = nullptr;
    QAction* tail1 = nullptr;
    QAction* tail2 = nullptr;
};
