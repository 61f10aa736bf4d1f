#include "statusmenu/StatusItemManager.h"

#include "app/SettingsKeys.h"
#include "platform/Bundle.h"
#include "platform/ModifierKeys.h"
#include "platform/Pasteboard.h"
#include "platform/ReachabilityMonitor.h"
#include "platform/StatusItem.h"
#include "platform/Updater.h"
#include "platform/UserDefaults.h"
#include "statusmenu/MenuOperations.h"

#include <QAction>
#include <QMenu>
#include <QSet>

StatusItemManager::StatusItemManager(const Platform& platform, QUrl lookupUrl, QObject* parent)
    : QObject(parent), platform_(platform), lookupUrl_(std::move(lookupUrl)) {}

StatusItemManager::~StatusItemManager() = default;

void StatusItemManager::awakeFromNib() {
    statusItem_ = platform_.statusBar->statusItemWithLength(StatusBar::kVariableLength);
    displayIcon();
    statusItem_->setMenu(menu_);
    updateLocalAddresses();
    startNetworkMonitor();
}

void StatusItemManager::startNetworkMonitor() {
    QString error;
    std::unique_ptr<ReachabilityMonitor> monitor = platform_.makeReachabilityMonitor(&error);
    if (!monitor) {
        qFatal("StatusItemManager: cannot create the reachability monitor: %s",
               qUtf8Printable(error));
    }
    reachability_ = std::move(monitor);
    // Only this very monitor's notifications are received.
    connect(reachability_.get(), &ReachabilityMonitor::reachabilityChanged, this,
            &StatusItemManager::reachabilityChangedWithNote);
    // A monitor that cannot start is dropped silently: refresh and menu openings still work.
    (void)reachability_->start();
}

void StatusItemManager::refresh(QObject* /*sender*/) {
    if (statusItem_ && statusItem_->hasButton()) {
        statusItem_->performClick();
    }
    updateLocalAddresses();
    updateExternalAddress();
}

void StatusItemManager::copyAddress(QAction* sender) {
    if (!sender) {
        return;
    }
    const QString address = menuops::representedObject(*sender);
    // Lines without an address never carry this action; such a sender is passed over.
    if (address.isEmpty()) {
        return;
    }
    platform_.pasteboard->clearContents();
    platform_.pasteboard->setString(address);
}

void StatusItemManager::checkForUpdates(QObject* /*sender*/) {
    if (platform_.sharedUpdater) {
        platform_.sharedUpdater->checkForUpdates(this);
    }
}

void StatusItemManager::reachabilityChangedWithNote() {
    updateLocalAddresses();
    updateExternalAddress();
}

void StatusItemManager::menuWillOpen(QMenu* /*menu*/) {
    updateExternalAddress();
    // The keys are read at this moment only; where they cannot be read, Option is not held and
    // only the "Always show details" setting reveals the lines.
    const bool reveal = isOptionKeyHeld(platform_.modifierKeys->currentModifiers()) ||
                        platform_.userDefaults->boolForKey(settingskeys::kAlwaysShowDetails);
    if (!reveal) {
        return;
    }
    showHiddenItems_ = true;
    for (QAction* item : std::as_const(localAddressHiddenItems_)) {
        item->setVisible(true);
    }
    for (QAction* item : std::as_const(externalAddressHiddenItems_)) {
        item->setVisible(true);
    }
}

void StatusItemManager::menuDidClose(QMenu* /*menu*/) {
    for (QAction* item : std::as_const(localAddressHiddenItems_)) {
        item->setVisible(false);
    }
    for (QAction* item : std::as_const(externalAddressHiddenItems_)) {
        item->setVisible(false);
    }
    showHiddenItems_ = false;
}

void StatusItemManager::displayIpAddress() {
    if (!externalAddress_) {
        return;
    }
    if (statusItem_ && statusItem_->hasButton()) {
        statusItem_->setImage(QIcon());
        statusItem_->setTitle(*externalAddress_);
    }
}

void StatusItemManager::displayIcon() {
    QIcon image = platform_.mainBundle->imageNamed(QStringLiteral("Icon"));
    if (!image.isNull()) {
        // Drawn in the panel's own colours.
        image.setIsMask(true);
    }
    if (statusItem_ && statusItem_->hasButton()) {
        statusItem_->setTitle(QString());
        statusItem_->setImage(image);
    }
}

void StatusItemManager::resetToolTip() {
    toolTipItems_.clear();
    applyToolTip();
}

void StatusItemManager::applyToolTip() {
    if (statusItem_ && statusItem_->hasButton()) {
        statusItem_->setToolTip(toolTipItems_.join(QLatin1Char('\n')));
    }
}

void StatusItemManager::removeSection(QList<QAction*>& items, QList<QAction*>& hiddenItems) {
    for (QAction* item : std::as_const(items)) {
        if (menu_) {
            menuops::removeItem(*menu_, item);
        }
        // Later: the item may be the sender of the action that is running now.
        item->deleteLater();
    }
    items.clear();
    hiddenItems.clear();
}

void StatusItemManager::insertSection(const QList<QAction*>& items, int startIndex) {
    if (!menu_) {
        return;
    }
    // The menu is read once, not once per line: every reading goes through all its items.
    QSet<const QAction*> present;
    {
        const QList<QAction*> actions = menu_->actions();
        present = QSet<const QAction*>(actions.cbegin(), actions.cend());
    }
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        if (!present.contains(*it)) {
            menuops::insertItem(*menu_, *it, startIndex);
        }
    }
}

// The menu does not own the lines it shows: the controller does, so that lines still in the
// menu when it goes are freed with it.
QAction* StatusItemManager::makeAddressLine(const QString& title, const QString& address) {
    QAction* item = menuops::makeItem(title, this);
    menuops::setRepresentedObject(*item, address);
    connect(item, &QAction::triggered, this, [this, item] { copyAddress(item); });
    return item;
}

QAction* StatusItemManager::makeDetailLine(const QString& title) {
    QAction* item = menuops::makeItem(title, this);
    item->setEnabled(false);
    item->setVisible(showHiddenItems_);
    return item;
}

QAction* StatusItemManager::makePlaceholderLine() {
    QAction* item = menuops::makeItem(QStringLiteral("Not Connected"), this);
    item->setEnabled(false);
    return item;
}
