// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Platform.h"

#include <QCoreApplication>
#include <QList>
#include <QMenu>
#include <QUrl>
#include <memory>

class AppDelegate;
struct LookupService;
class StatusItemManager;

// The main interface: the status menu with its fixed items, the delegate and the status item
// controller, wired to each other. Lives for the whole run.
class MainInterface {
    Q_DECLARE_TR_FUNCTIONS(MainInterface)
public:
    // services: the lookup services in the order they are tried.
    MainInterface(const Platform& platform, const QList<LookupService>& services);
    // One service at lookupUrl that answers in the lookup format.
    MainInterface(const Platform& platform, const QUrl& lookupUrl);
    ~MainInterface();

    // Builds the menu's fixed items, wires them, then starts the controller.
    void load();

    AppDelegate& delegate() const { return *delegate_; }
    StatusItemManager& statusItemManager() const { return *statusItemManager_; }
    QMenu& menu() const { return *menu_; }

private:
    void addFixedItems();

    bool hasUpdater_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<StatusItemManager> statusItemManager_;
    std::unique_ptr<AppDelegate> delegate_;
    bool hasHistory_;
};
