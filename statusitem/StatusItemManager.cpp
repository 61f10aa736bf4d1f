// SPDX-License-Identifier: GPL-3.0-or-later
#include "statusitem/StatusItemManager.h"

#include "externaladdress/AddressText.h"
#include "externaladdress/ExternalAddressLookup.h"
#include "externaladdress/ExternalAddressSection.h"
#include "externaladdress/ExternalAddresses.h"
#include "externaladdress/LookupService.h"
#include "externaladdress/UnexpectedAddressWarning.h"
#include "localaddresses/LocalAddressSection.h"
#include "platform/Bundle.h"
#include "platform/ModifierKeys.h"
#include "platform/Pasteboard.h"
#include "platform/StatusItem.h"
#include "platform/StatusPublisher.h"
#include "platform/SystemSleep.h"
#include "platform/Updater.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsKeys.h"
#include "statusmenu/MenuOperations.h"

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
      localSection_(new LocalAddressSection(platform, this)),
      externalSection_(new ExternalAddressSection(platform, services, this)),
      warning_(new UnexpectedAddressWarning(*externalSection_->addresses(), *platform.userDefaults,
                                            platform.notificationCenter, platform.pasteboard,
                                            this)) {
    connect(localSection_, &LocalAddressSection::addressChosen, this,
            &StatusItemManager::copyAddress);
    connect(externalSection_, &ExternalAddressSection::addressChosen, this,
            &StatusItemManager::copyAddress);
    connect(externalSection_, &ExternalAddressSection::notConnected, this, [this] {
        displayIcon();
        setToolTipItems({tr("Not Connected")});
        schedulePublication();
    });
    // The panel keeps what it showed: in address mode, the last address.
    connect(externalSection_, &ExternalAddressSection::failed, this, [this] {
        setToolTipItems({tr("No answer from the lookup services")});
        schedulePublication();
    });
    connect(externalSection_, &ExternalAddressSection::lookingUp, this, [this] {
        setToolTipItems({tr("Looking up…")});
        schedulePublication();
    });
    connect(externalSection_, &ExternalAddressSection::answered, this,
            &StatusItemManager::onAnswered);
    connect(externalSection_, &ExternalAddressSection::lookupsOff, this, [this] {
        // Without an address the panel keeps the icon.
        displayIcon();
        setToolTipItems({tr("Lookups off")});
        schedulePublication();
    });
    connect(warning_, &UnexpectedAddressWarning::changed, this,
            &StatusItemManager::onWarningChanged);
    if (platform_.userDefaults) {
        connect(platform_.userDefaults, &UserDefaults::valueChanged, this,
                &StatusItemManager::onSettingChanged);
    }
    publication_.setSingleShot(true);
    publication_.setInterval(0);
    connect(&publication_, &QTimer::timeout, this, &StatusItemManager::publishStatus);
    resumeSettle_.setSingleShot(true);
    resumeSettle_.setInterval(kResumeSettleDelay);
    connect(&resumeSettle_, &QTimer::timeout, this, &StatusItemManager::lookUpAfterResume);
    if (platform_.statusPublisher) {
        connect(platform_.statusPublisher, &StatusPublisher::refreshRequested, this,
                &StatusItemManager::refreshInBackground);
        connect(platform_.statusPublisher, &StatusPublisher::copyRequested, this,
                &StatusItemManager::copyText);
    }
}

StatusItemManager::StatusItemManager(const Platform& platform, const QUrl& lookupUrl,
                                     QObject* parent)
    : StatusItemManager(platform,
                        {LookupService::inLookupFormat(QStringLiteral("Built-in"), lookupUrl)},
                        parent) {}

StatusItemManager::~StatusItemManager() = default;

void StatusItemManager::setMenu(QMenu* menu) {
    menu_ = menu;
    const QList<QAction*> fixedItems = menu ? menu->actions() : QList<QAction*>();
    externalSection_->setMenu(menu, fixedItems.value(kExternalHeadingIndex));
    localSection_->setMenu(menu, fixedItems.value(kLocalHeadingIndex));
}

const QUrl& StatusItemManager::lookupUrl() const {
    return lookup()->url();
}

ExternalAddressLookup* StatusItemManager::lookup() const {
    return externalSection_->lookup();
}

ExternalAddressLookup* StatusItemManager::ipv6Lookup() const {
    return externalSection_->ipv6Lookup();
}

const std::optional<QString>& StatusItemManager::externalAddress() const {
    return externalSection_->address();
}

std::optional<QString> StatusItemManager::externalIPv6Address() const {
    return externalSection_->ipv6Address();
}

const QString& StatusItemManager::answeringService() const {
    return externalSection_->answeringService();
}

void StatusItemManager::start() {
    statusItem_ = platform_.statusBar->createStatusItem();
    // In colour: attention is not drawn in the panel's own colours.
    statusItem_->setAttentionImage(
        platform_.mainBundle->imageNamed(QStringLiteral("AttentionIcon")));
    statusItem_->setNeedsAttention(warning_->isActive());
    displayIcon();
    statusItem_->setMenu(menu_);
    updateLocalAddresses();
    startNetworkMonitor();
    if (platform_.systemSleep) {
        connect(platform_.systemSleep, &SystemSleep::aboutToSleep, this,
                &StatusItemManager::onAboutToSleep);
        connect(platform_.systemSleep, &SystemSleep::resumed, this, &StatusItemManager::onResumed);
    }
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
            &StatusItemManager::onReachabilityChanged);
    // A monitor that cannot start is dropped silently: refresh and menu openings still work.
    (void)reachability_->start();
}

void StatusItemManager::updateLocalAddresses() {
    localSection_->update();
    schedulePublication();
}

void StatusItemManager::updateExternalAddress() {
    externalSection_->update();
    // The route may have come or gone even while the answers are awaited.
    schedulePublication();
}

void StatusItemManager::handleLookupReply(const HttpReply& reply) {
    externalSection_->handleLookupReply(reply);
}

void StatusItemManager::handleLookupAnswer(const std::optional<LookupAnswer>& answer) {
    externalSection_->handleLookupAnswer(answer);
}

void StatusItemManager::refresh() {
    rereadAddresses(true);
}

void StatusItemManager::refreshInBackground() {
    rereadAddresses(false);
}

void StatusItemManager::rereadAddresses(bool openMenu) {
    if (openMenu && statusItem_) {
        statusItem_->performClick();
    }
    updateLocalAddresses();
    // A lookup that began a moment ago (the opening's above, or one a flood of Refreshes
    // started) answers this one too; an older one may have gone out over a network that is
    // gone, and is asked again. Restarting every time would let a flood starve the lookup.
    externalSection_->refresh();
    schedulePublication();
}

AddressStatus StatusItemManager::addressStatus() const {
    return externalSection_->addresses()->status(localSection_->addresses());
}

void StatusItemManager::schedulePublication() {
    if (platform_.statusPublisher) {
        publication_.start();
    }
}

void StatusItemManager::publishStatus() {
    platform_.statusPublisher->publish(addressStatus());
}

void StatusItemManager::copyAddress(QAction* item) {
    if (!item) {
        return;
    }
    const QString address = menuops::representedObject(*item);
    // Lines without an address never carry this action; such an item is passed over.
    copyText(address);
}

void StatusItemManager::copyText(const QString& address) {
    if (address.isEmpty()) {
        return;
    }
    platform_.pasteboard->setText(address);
}

void StatusItemManager::checkForUpdates() {
    if (platform_.sharedUpdater) {
        platform_.sharedUpdater->checkForUpdates(this);
    }
}

void StatusItemManager::onReachabilityChanged(const NetworkSnapshot& snapshot) {
    if (!isNewNetworkState(snapshot)) {
        return;
    }
    // This change's lookup serves the resume too.
    resumeSettle_.stop();
    // The monitor read the state already: the kernel is not asked again.
    externalSection_->invalidate();
    localSection_->show(snapshot.addresses, {snapshot.routeInterface, snapshot.ipv6RouteInterface});
    externalSection_->show(snapshot.flags, snapshot.ipv6Flags);
    schedulePublication();
}

bool StatusItemManager::isNewNetworkState(const NetworkSnapshot& snapshot) {
    // With IPv6 not shown, its routes and addresses are not part of what is shown.
    const auto shownPart = [ipv6 = showsIPv6()](NetworkSnapshot state) {
        if (!ipv6) {
            state.ipv6Flags.reset();
            state.ipv6RouteInterface.clear();
            state.addresses.removeIf(
                [](const InterfaceAddress& a) { return a.family == AddressFamily::IPv6; });
        }
        return state;
    };
    // Only a change in what is not shown is passed over; anything else the monitor reports
    // counts, as it always did.
    const bool hiddenChangeOnly = lastNetworkState_ && *lastNetworkState_ != snapshot &&
                                  shownPart(*lastNetworkState_) == shownPart(snapshot);
    lastNetworkState_ = snapshot;
    return !hiddenChangeOnly;
}

void StatusItemManager::onAboutToSleep() {
    // An answer that came after the resume would tell of the network before the sleep.
    externalSection_->invalidate();
    // A settling left from a resume just before would fire early after the next one.
    resumeSettle_.stop();
}

void StatusItemManager::onResumed() {
    updateLocalAddresses();
    resumeSettle_.start();
}

void StatusItemManager::lookUpAfterResume() {
    // A new request over the network as it is now, not one asked before it settled.
    externalSection_->invalidate();
    updateLocalAddresses();
    updateExternalAddress();
}

void StatusItemManager::onSettingChanged(const QString& key) {
    if (key == settingskeys::kShowIpAddress) {
        updateExternalAddress();
        if (platform_.userDefaults->boolValue(key)) {
            displayIpAddress();
        } else {
            displayIcon();
        }
    } else if (key == settingskeys::kShowIPv6Addresses) {
        showIPv6AddressesChanged();
    } else if (key == settingskeys::kHideVirtualInterfaces) {
        // Only the menu changes: what scripts are told, and the lookups, stay as they are.
        localSection_->update();
    } else if (key == settingskeys::kShowCountryFlag) {
        // Also while a failed lookup left the panel with the last address.
        if (panelAddress_) {
            displayIpAddress();
        }
        externalSection_->redraw();
    } else if (key == settingskeys::kExternalLookups) {
        // Off: what is in flight goes at once. On: looked up at once.
        externalSection_->invalidate();
        updateExternalAddress();
    } else if (key == settingskeys::kLocationDatabase ||
               key == settingskeys::kLocationDatabasePath) {
        // The lookup opens the database as now chosen, and asks whom that calls for.
        updateExternalAddress();
    }
    // The others are read where they count: at the next opening, lookup or change.
}

bool StatusItemManager::showsIPv6() const {
    return platform_.userDefaults->boolValue(settingskeys::kShowIPv6Addresses);
}

void StatusItemManager::showIPv6AddressesChanged() {
    // The next network change counts whatever it is: what it is compared with was seen with
    // the other setting.
    lastNetworkState_.reset();
    // An answer of the IPv4 lookup made without the family may be an IPv6 address.
    externalSection_->invalidate();
    updateLocalAddresses();
    updateExternalAddress();
}

void StatusItemManager::onAnswered(const QStringList& toolTip) {
    if (platform_.userDefaults->boolValue(settingskeys::kShowIpAddress)) {
        displayIpAddress();
    }
    setToolTipItems(toolTip);
    schedulePublication();
}

void StatusItemManager::onMenuAboutToShow() {
    updateExternalAddress();
    // The keys are read at this moment only; where they cannot be read, Alt is not held and
    // only the "Always show details" setting reveals the lines.
    const bool reveal = isRevealModifierHeld(platform_.modifierKeys->currentModifiers()) ||
                        platform_.userDefaults->boolValue(settingskeys::kAlwaysShowDetails);
    if (reveal) {
        setRevealed(true);
    }
}

void StatusItemManager::onMenuAboutToHide() {
    setRevealed(false);
}

void StatusItemManager::setRevealed(bool revealed) {
    showHiddenItems_ = revealed;
    localSection_->setRevealed(revealed);
    externalSection_->setRevealed(revealed);
}

void StatusItemManager::displayIpAddress() {
    const std::optional<QString>& address = externalAddress();
    if (!address) {
        return;
    }
    panelAddress_ = *address;
    panelFlag_.clear();
    if (platform_.userDefaults->boolValue(settingskeys::kShowCountryFlag)) {
        panelFlag_ = addresstext::flagText(externalSection_->countryCode().value_or(QString()));
    }
    if (statusItem_) {
        statusItem_->setImage(BundleImage());
    }
    applyTitle();
}

void StatusItemManager::displayIcon() {
    BundleImage image = platform_.mainBundle->imageNamed(QStringLiteral("Icon"));
    // Drawn in the panel's own colours.
    image.setTemplate(true);
    panelAddress_.reset();
    panelFlag_.clear();
    if (statusItem_) {
        statusItem_->setImage(image);
    }
    applyTitle();
}

// Hosts that draw labels show the title in the panel: beside the attention icon in icon mode,
// in place of the icon in address mode, where the address stays last so it is read as ever.
void StatusItemManager::applyTitle() {
    if (!statusItem_) {
        return;
    }
    // The flag goes with the address it belongs to, after the warning's words.
    QString title = panelAddress_.value_or(QString());
    if (panelAddress_ && !panelFlag_.isEmpty()) {
        title = panelFlag_ + QLatin1Char(' ') + title;
    }
    if (warning_->isActive()) {
        title = panelAddress_ ? tr("Unexpected address: %1").arg(title) : tr("Unexpected address");
    }
    statusItem_->setTitle(title);
}

void StatusItemManager::resetToolTip() {
    toolTipItems_.clear();
    toolTipSet_ = false;
    setToolTipItems({});
}

void StatusItemManager::setToolTipItems(const QStringList& lines) {
    sectionToolTip_ = lines;
    applyToolTip();
}

void StatusItemManager::onWarningChanged() {
    if (statusItem_) {
        statusItem_->setNeedsAttention(warning_->isActive());
    }
    externalSection_->showWarning();
    applyTitle();
    applyToolTip();
    schedulePublication();
}

void StatusItemManager::applyToolTip() {
    QStringList lines = sectionToolTip_;
    if (warning_->isActive()) {
        lines.prepend(tr("Unexpected address"));
    }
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
    return localSection_->items();
}

QList<QAction*> StatusItemManager::localAddressHiddenItems() const {
    return localSection_->detailItems();
}

QList<QAction*> StatusItemManager::externalAddressItems() const {
    return externalSection_->items();
}

QList<QAction*> StatusItemManager::externalAddressHiddenItems() const {
    return externalSection_->detailItems();
}
