// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainInterface.h"

#include "app/AppDelegate.h"
#include "externaladdress/LookupService.h"
#include "statusitem/StatusItemManager.h"

#include <QAction>

MainInterface::MainInterface(const Platform& platform, const QList<LookupService>& services)
    : hasUpdater_(platform.sharedUpdater != nullptr),
      menu_(std::make_unique<QMenu>()),
      statusItemManager_(std::make_unique<StatusItemManager>(platform, services)),
      delegate_(std::make_unique<AppDelegate>(platform)),
      hasHistory_(platform.addressHistory != nullptr) {}

MainInterface::MainInterface(const Platform& platform, const QUrl& lookupUrl)
    : MainInterface(platform,
                    {LookupService::inLookupFormat(QStringLiteral("Built-in"), lookupUrl)}) {}

MainInterface::~MainInterface() = default;

// The sections go after their headings: the local one after the first item, the external one
// after the third (see StatusItemManager).
void MainInterface::addFixedItems() {
    StatusItemManager* manager = statusItemManager_.get();
    QMenu* menu = menu_.get();
    menu->addAction(tr("Local IP Addresses"))->setEnabled(false);
    menu->addSeparator();
    menu->addAction(tr("External IP Address"))->setEnabled(false);
    menu->addSeparator();
    menu->addAction(tr("Refresh"), manager, &StatusItemManager::refresh);
    QAction* check =
        menu->addAction(tr("Check for Updates…"), manager, &StatusItemManager::checkForUpdates);
    // Built without an update feed, updates come with the system's packages: the item keeps its
    // place but cannot be chosen.
    check->setEnabled(hasUpdater_);
    menu->addAction(tr("Preferences…"), delegate_.get(), &AppDelegate::openPreferences);
    menu->addAction(tr("History…"), delegate_.get(), &AppDelegate::openHistory)
        ->setEnabled(hasHistory_);
    menu->addSeparator();
    // Queued: the menu closes before the program ends.
    QAction* quit = menu->addAction(tr("Quit Tarnwick"));
    QObject::connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
}

void MainInterface::load() {
    addFixedItems();
    StatusItemManager* manager = statusItemManager_.get();
    QObject::connect(menu_.get(), &QMenu::aboutToShow, manager,
                     &StatusItemManager::onMenuAboutToShow);
    QObject::connect(menu_.get(), &QMenu::aboutToHide, manager,
                     &StatusItemManager::onMenuAboutToHide);
    manager->setMenu(menu_.get());
    delegate_->setStatusItemManager(manager);
    manager->start();
}
