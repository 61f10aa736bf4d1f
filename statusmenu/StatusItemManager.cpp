#include "statusmenu/StatusItemManager.h"

#include "app/SettingsKeys.h"
#include "externaladdress/ExternalAddressLookup.h"
#include "externaladdress/LookupService.h"
#include "platform/Bundle.h"
#include "platform/ModifierKeys.h"
#include "platform/Pasteboard.h"
#include "platform/StatusItem.h"
#include "platform/Updater.h"
#include "platform/UserDefaults.h"
#include "statusmenu/MenuOperations.h"
#include "statusmenu/MenuSection.h"

#include <QAction>
#include <QMenu>

namespace {

// Where each section's heading stands among the fixed items while the sections are empty.
constexpr int kLocalHeadingIndex = 0;
constexpr int kExternalHeadingIndex = 2;

}  // namespace

StatusItemManager::StatusItemManager(const Platform& platform, const QList<LookupService>& services,
                                     QObject* parent)
    : QObject(parent),
      platform_(platform),
      lookup_(new ExternalAddressLookup(*platform.httpClient, services, this)),
      ipv6Lookup_(new ExternalAddressLookup(*platform.httpClient, services, IpFamily::IPv6, this)) {
    connect(lookup_, &ExternalAddressLookup::finished, this,
            &StatusItemManager::handleLookupAnswer);
    connect(ipv6Lookup_, &ExternalAddressLookup::finished, this,
            &StatusItemManager::handleIPv6LookupAnswer);
}

StatusItemManager::StatusItemManager(const Platform& platform, const QUrl& lookupUrl,
                                     QObject* parent)
    : StatusItemManager(platform,
                        {LookupService::inLookupFormat(QStringLiteral("Built-in"), lookupUrl)},
                        parent) {}

StatusItemManager::~StatusItemManager() = default;

void StatusItemManager::setMenu(QMenu* menu) {
    externalSection_.reset();
    localSection_.reset();
    menu_ = menu;
    if (!menu) {
        return;
    }
    const QList<QAction*> fixedItems = menu->actions();
    localSection_ = std::make_unique<MenuSection>(menu, fixedItems.value(kLocalHeadingIndex));
    externalSection_ = std::make_unique<MenuSection>(menu, fixedItems.value(kExternalHeadingIndex));
    for (MenuSection* section : {localSection_.get(), externalSection_.get()}) {
        connect(section, &MenuSection::addressChosen, this, &StatusItemManager::copyAddress);
    }
}

const QUrl& StatusItemManager::lookupUrl() const {
    return lookup_->url();
}

void StatusItemManager::awakeFromNib() {
    statusItem_ = platform_.statusBar->createStatusItem();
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
    // A lookup made before this moment may have gone out over a network that is gone.
    lookup_->invalidate();
    ipv6Lookup_->invalidate();
    if (statusItem_) {
        statusItem_->performClick();
    }
    updateLocalAddresses();
    // Joins the lookup that the opening above may have started.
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

void StatusItemManager::reachabilityChangedWithNote(const NetworkSnapshot& snapshot) {
    if (!isNewNetworkState(snapshot)) {
        return;
    }
    // The monitor read the state already: the kernel is not asked again.
    lookup_->invalidate();
    ipv6Lookup_->invalidate();
    showLocalAddresses(snapshot.addresses);
    showExternalAddress(snapshot.flags, snapshot.ipv6Flags);
}

bool StatusItemManager::isNewNetworkState(const NetworkSnapshot& snapshot) {
    NetworkSnapshot shown = snapshot;
    if (!showsIPv6()) {
        shown.ipv6Flags.reset();
        shown.addresses.removeIf(
            [](const InterfaceAddress& a) { return a.family == AddressFamily::IPv6; });
    }
    // Only a change in what is not shown is passed over; anything else the monitor reports
    // counts, as it always did.
    const bool hiddenChangeOnly = lastNetworkState_ && lastNetworkState_->first != snapshot &&
                                  lastNetworkState_->second == shown;
    lastNetworkState_.emplace(snapshot, std::move(shown));
    return !hiddenChangeOnly;
}

bool StatusItemManager::showsIPv6() const {
    return platform_.userDefaults->boolForKey(settingskeys::kShowIPv6Addresses);
}

void StatusItemManager::showIPv6AddressesChanged() {
    // The next network change counts whatever it is: what it is compared with was seen with
    // the other setting.
    lastNetworkState_.reset();
    // An answer of the IPv4 lookup made without the family may be an IPv6 address.
    lookup_->invalidate();
    ipv6Lookup_->invalidate();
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
    for (MenuSection* section : {localSection_.get(), externalSection_.get()}) {
        if (section) {
            section->setRevealed(true);
        }
    }
}

void StatusItemManager::menuDidClose(QMenu* /*menu*/) {
    for (MenuSection* section : {localSection_.get(), externalSection_.get()}) {
        if (section) {
            section->setRevealed(false);
        }
    }
    showHiddenItems_ = false;
}

void StatusItemManager::displayIpAddress() {
    if (!externalAddress_) {
        return;
    }
    if (statusItem_) {
        statusItem_->setImage(BundleImage());
        statusItem_->setTitle(*externalAddress_);
    }
}

void StatusItemManager::displayIcon() {
    BundleImage image = platform_.mainBundle->imageNamed(QStringLiteral("Icon"));
    // Drawn in the panel's own colours.
    image.setTemplate(true);
    if (statusItem_) {
        statusItem_->setTitle(QString());
        statusItem_->setImage(image);
    }
}

void StatusItemManager::resetToolTip() {
    toolTipItems_.clear();
    toolTipSet_ = false;
    setToolTipItems({});
}

void StatusItemManager::setToolTipItems(const QStringList& lines) {
    // One change of the tooltip, one update: a rebuild that ends where it began sends nothing.
    if (toolTipSet_ && lines == toolTipItems_) {
        return;
    }
    toolTipItems_ = lines;
    toolTipSet_ = true;
    if (statusItem_) {
        statusItem_->setToolTip(toolTipItems_.join(QLatin1Char('\n')));
    }
}

QList<QAction*> StatusItemManager::localAddressItems() const {
    return localSection_ ? localSection_->items() : QList<QAction*>();
}

QList<QAction*> StatusItemManager::localAddressHiddenItems() const {
    return localSection_ ? localSection_->detailItems() : QList<QAction*>();
}

QList<QAction*> StatusItemManager::externalAddressItems() const {
    return externalSection_ ? externalSection_->items() : QList<QAction*>();
}

QList<QAction*> StatusItemManager::externalAddressHiddenItems() const {
    return externalSection_ ? externalSection_->detailItems() : QList<QAction*>();
}
