// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences/PreferencesViewController.h"

#include "BuildConfig.h"
#include "externaladdress/AddressRange.h"
#include "externaladdress/ExpectedAddressRules.h"
#include "platform/Bundle.h"
#include "platform/LoginItems.h"
#include "platform/Updater.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "preferences/LocationDatabaseControls.h"
#include "preferences/PreferencesWindowSize.h"
#include "settings/SettingsKeys.h"
#include "ui_PreferencesView.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

const QString PreferencesViewController::launcherBundleIdentifier =
    QString::fromLatin1(buildconfig::kLauncherBundleIdentifier);

namespace {

// Only a checked box counts as on; partly checked counts as off.
bool isOn(const QAbstractButton* button) {
    const auto* checkbox = qobject_cast<const QCheckBox*>(button);
    if (checkbox) {
        return checkbox->checkState() == Qt::Checked;
    }
    return button && button->isChecked();
}

void setOn(QCheckBox* checkbox, bool on) {
    checkbox->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// One entry per line.
QStringList entriesOf(const QPlainTextEdit* edit) {
    return trimmedEntries(edit->toPlainText().split(QLatin1Char('\n')));
}

constexpr int kListStoreDelayMs = 1000;

// The window manager's frame before the window has one to measure: a title bar and thin edges,
// a little more than most draw.
constexpr QMargins kFrameBeforeShown(8, 40, 8, 8);
// The least height worth showing, in lines of text.
constexpr int kFewLines = 12;

}  // namespace

PreferencesViewController::PreferencesViewController(const Platform& platform,
                                                     QStringList lookupServiceNames,
                                                     QObject* parent)
    : QObject(parent), platform_(platform), lookupServiceNames_(std::move(lookupServiceNames)) {
    expectedListsStore_.setSingleShot(true);
    expectedListsStore_.setInterval(kListStoreDelayMs);
    connect(&expectedListsStore_, &QTimer::timeout, this,
            &PreferencesViewController::storeExpectedAddressLists);
}

PreferencesViewController::~PreferencesViewController() {
    // What was typed last is kept, even when the window closes within the pause.
    if (expectedListsStore_.isActive()) {
        storeExpectedAddressLists();
    }
    // The view is ours until a window takes it over; then the window deletes it first.
    delete view_;
}

QWidget* PreferencesViewController::view() {
    if (!view_) {
        loadView();
        fillView();
        fitWindow();
    }
    return view_;
}

void PreferencesViewController::loadView() {
    form_ = std::make_unique<Ui::PreferencesView>();
    auto* view = new QWidget;
    form_->setupUi(view);
    view_ = view;
    launchAtLoginCheckbox_ = form_->launchAtLoginCheckbox;
    versionLabel_ = form_->versionLabel;
    showIpAddressInMenuCheckbox_ = form_->showIpAddressInMenuCheckbox;
    displayNotificationsCheckbox_ = form_->displayNotificationsCheckbox;
    automaticallyCheckForUpdatesCheckbox_ = form_->automaticallyCheckForUpdatesCheckbox;
    alwaysShowDetailsCheckbox_ = form_->alwaysShowDetailsCheckbox;
    showIPv6AddressesCheckbox_ = form_->showIPv6AddressesCheckbox;
    hideVirtualInterfacesCheckbox_ = form_->hideVirtualInterfacesCheckbox;
    lookupServiceCombo_ = form_->lookupServiceCombo;
    // activated, not currentIndexChanged: only the user's choice is stored.
    connect(lookupServiceCombo_, &QComboBox::activated, this,
            &PreferencesViewController::chooseLookupService);

    // clicked, not toggled: setting a state from code sends no action.
    const auto connectAction = [this](QAbstractButton* control,
                                      void (PreferencesViewController::*action)(QAbstractButton*)) {
        connect(control, &QAbstractButton::clicked, this,
                [this, control, action] { (this->*action)(control); });
    };
    connectAction(form_->launchAtLoginCheckbox, &PreferencesViewController::toggleLaunchAtLogin);
    connectAction(form_->showIpAddressInMenuCheckbox,
                  &PreferencesViewController::toggleShowIpAddressInMenu);
    connectAction(form_->displayNotificationsCheckbox,
                  &PreferencesViewController::toggleDisplayNotifications);
    connectAction(form_->automaticallyCheckForUpdatesCheckbox,
                  &PreferencesViewController::toggleAutomaticallyCheckForUpdates);
    connectAction(form_->alwaysShowDetailsCheckbox,
                  &PreferencesViewController::toggleAlwaysShowDetails);
    connectAction(form_->showIPv6AddressesCheckbox,
                  &PreferencesViewController::toggleShowIPv6Addresses);
    connectAction(form_->hideVirtualInterfacesCheckbox,
                  &PreferencesViewController::toggleHideVirtualInterfaces);
    connectAction(form_->externalLookupsCheckbox,
                  &PreferencesViewController::toggleExternalLookups);
    connectAction(form_->warnUnexpectedAddressCheckbox,
                  &PreferencesViewController::toggleWarnUnexpectedAddress);
    connectAction(form_->expectedWithVpnRouteCheckbox,
                  &PreferencesViewController::toggleExpectedWithVpnRoute);
    for (QPlainTextEdit* edit : {form_->expectedOrganisationsEdit, form_->expectedCountriesEdit,
                                 form_->expectedAddressRangesEdit}) {
        edit->installEventFilter(this);
    }
    QPushButton* checkButton = form_->checkForUpdatesButton;
    connect(checkButton, &QAbstractButton::clicked, this,
            &PreferencesViewController::checkForUpdates);
    keepHistoryCheckbox_ = form_->keepHistoryCheckbox;
    connectAction(form_->keepHistoryCheckbox, &PreferencesViewController::toggleKeepHistory);
    connectAction(form_->showCountryFlagCheckbox,
                  &PreferencesViewController::toggleShowCountryFlag);
}

void PreferencesViewController::fillView() {
    versionLabel_->setText(tr("Tarnwick v%1").arg(QString::fromLatin1(buildconfig::kShortVersion)));

    setOn(launchAtLoginCheckbox_, isLauncherRunning());

    Updater* updater = platform_.sharedUpdater;
    setOn(automaticallyCheckForUpdatesCheckbox_,
          updater && updater->automaticallyChecksForUpdates());
    // Built without an update feed: the controls stay in their places, unusable, and say why.
    automaticallyCheckForUpdatesCheckbox_->setEnabled(updater != nullptr);
    form_->checkForUpdatesButton->setEnabled(updater != nullptr);
    form_->updatesThroughPackagesLabel->setVisible(updater == nullptr);

    setOn(showIpAddressInMenuCheckbox_,
          platform_.userDefaults->boolValue(settingskeys::kShowIpAddress));
    setOn(form_->showCountryFlagCheckbox,
          platform_.userDefaults->boolValue(settingskeys::kShowCountryFlag));
    setOn(displayNotificationsCheckbox_,
          platform_.userDefaults->boolValue(settingskeys::kDisplayNotifications));
    setOn(alwaysShowDetailsCheckbox_,
          platform_.userDefaults->boolValue(settingskeys::kAlwaysShowDetails));
    setOn(showIPv6AddressesCheckbox_,
          platform_.userDefaults->boolValue(settingskeys::kShowIPv6Addresses));
    setOn(hideVirtualInterfacesCheckbox_,
          platform_.userDefaults->boolValue(settingskeys::kHideVirtualInterfaces));

    // Stored before this setting existed: lookups were on.
    const QVariant lookups = platform_.userDefaults->value(settingskeys::kExternalLookups);
    setOn(form_->externalLookupsCheckbox, !lookups.isValid() || lookups.toBool());
    lookupServiceCombo_->setEnabled(isOn(form_->externalLookupsCheckbox));

    lookupServiceCombo_->addItem(tr("Automatic"), QString());
    for (const QString& name : lookupServiceNames()) {
        lookupServiceCombo_->addItem(name, name);
    }
    // A stored name that no service has any more counts as Automatic; it is left as it is.
    const QString chosen = platform_.userDefaults->value(settingskeys::kLookupService).toString();
    lookupServiceCombo_->setCurrentIndex(
        chosen.isEmpty() ? 0 : std::max(0, lookupServiceCombo_->findData(chosen)));

    // Stored before this setting existed: the history is kept.
    const QVariant keepHistory = platform_.userDefaults->value(settingskeys::kKeepHistory);
    setOn(keepHistoryCheckbox_, !keepHistory.isValid() || keepHistory.toBool());
    fillExpectedAddressRules();
    showAddressModeHost();
    locationDatabaseControls_ = new LocationDatabaseControls(
        *platform_.userDefaults, platform_.locationDatabase, form_->locationDatabaseCheckbox,
        form_->locationDatabasePathEdit, form_->locationDatabaseChooseButton,
        form_->locationDatabaseStatusLabel, view_);
}

QCheckBox* PreferencesViewController::locationDatabaseCheckbox() const {
    return form_ ? form_->locationDatabaseCheckbox : nullptr;
}

QLineEdit* PreferencesViewController::locationDatabasePathEdit() const {
    return form_ ? form_->locationDatabasePathEdit : nullptr;
}

QLabel* PreferencesViewController::locationDatabaseStatusLabel() const {
    return form_ ? form_->locationDatabaseStatusLabel : nullptr;
}

QLabel* PreferencesViewController::addressModeHostLabel() const {
    return form_ ? form_->addressModeHostLabel : nullptr;
}

QString PreferencesViewController::addressModeHostText(PanelHost::Kind host) {
    switch (host) {
        case PanelHost::Kind::Plasma:
            return tr(
                "KDE Plasma's panel shows the icon only, with the address in its tooltip. For "
                "the address as text, add the Tarnwick widget: right-click the panel, choose "
                "“Add Widgets…” and pick “Tarnwick”.");
        case PanelHost::Kind::Lxqt:
            return tr("LXQt's panel shows the icon only, with the address in its tooltip.");
        case PanelHost::Kind::Other:
            break;
    }
    return {};
}

void PreferencesViewController::showAddressModeHost() {
    const PanelHost::Kind host =
        platform_.panelHost ? platform_.panelHost->kind() : PanelHost::Kind::Other;
    const QString text = addressModeHostText(host);
    QLabel* label = form_->addressModeHostLabel;
    label->setText(text);
    label->setVisible(!text.isEmpty());
    // Under the checkbox's text, as a line that belongs to it.
    const QCheckBox* checkbox = form_->showIpAddressInMenuCheckbox;
    const QStyle* style = checkbox->style();
    label->setIndent(style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, checkbox) +
                     style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, checkbox));
}

void PreferencesViewController::fitWindow() {
    QWidget* sections = form_->sections;
    view_->ensurePolished();
    // What the filling changed reaches the sizes once each layout has worked it in: the deepest
    // first (the reverse of the tree's order), as each widget's size follows from its children's.
    QList<QWidget*> widgets = view_->findChildren<QWidget*>();
    std::reverse(widgets.begin(), widgets.end());
    for (QWidget* widget : widgets) {
        if (widget->layout()) {
            widget->layout()->activate();
        }
    }
    const int width = sections->minimumSizeHint().width();
    const int height = sections->hasHeightForWidth() ? sections->heightForWidth(width)
                                                     : sections->sizeHint().height();
    QScreen* screen = view_->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, width, height);
    const PreferencesWindowSizes sizes = preferencesWindowSizes(
        QSize(width, std::max(height, sections->sizeHint().height())), width,
        form_->sectionsScrollArea->verticalScrollBar()->sizeHint().width(),
        kFewLines * view_->fontMetrics().lineSpacing(), available, kFrameBeforeShown);
    view_->setMinimumSize(sizes.minimum);
    view_->resize(sizes.initial);
}

void PreferencesViewController::fillExpectedAddressRules() {
    UserDefaults& settings = *platform_.userDefaults;
    setOn(form_->warnUnexpectedAddressCheckbox,
          settings.boolValue(settingskeys::kWarnUnexpectedAddress));
    setOn(form_->expectedWithVpnRouteCheckbox,
          settings.boolValue(settingskeys::kExpectedWithVpnRoute));
    for (const auto& [edit, key] : expectedAddressLists()) {
        edit->setPlainText(listSetting(settings, key).join(QLatin1Char('\n')));
        // Connected after filling: only the user's typing is stored.
        connect(edit, &QPlainTextEdit::textChanged, &expectedListsStore_,
                qOverload<>(&QTimer::start));
    }
    connect(form_->expectedAddressRangesEdit, &QPlainTextEdit::textChanged, this,
            &PreferencesViewController::showInvalidAddressRanges);
    showInvalidAddressRanges();
    // The rules mean nothing while nobody is warned.
    form_->expectedAddressRules->setEnabled(isOn(form_->warnUnexpectedAddressCheckbox));
}

QList<std::pair<QPlainTextEdit*, QString>> PreferencesViewController::expectedAddressLists() const {
    return {
        {form_->expectedOrganisationsEdit, settingskeys::kExpectedOrganisations},
        {form_->expectedCountriesEdit, settingskeys::kExpectedCountries},
        {form_->expectedAddressRangesEdit, settingskeys::kExpectedAddressRanges},
    };
}

void PreferencesViewController::showInvalidAddressRanges() {
    QStringList invalid;
    for (const QString& entry : entriesOf(form_->expectedAddressRangesEdit)) {
        if (!AddressRange::fromText(entry)) {
            invalid.append(entry);
        }
    }
    QLabel* label = form_->invalidAddressRangesLabel;
    label->setText(
        invalid.isEmpty()
            ? QString()
            : tr("Not an address range, left out: %1").arg(invalid.join(QStringLiteral(", "))));
    label->setVisible(!invalid.isEmpty());
}

bool PreferencesViewController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && expectedListsStore_.isActive()) {
        expectedListsStore_.stop();
        storeExpectedAddressLists();
    }
    return QObject::eventFilter(watched, event);
}

void PreferencesViewController::storeExpectedAddressLists() {
    if (!form_) {
        return;
    }
    UserDefaults& settings = *platform_.userDefaults;
    for (const auto& [edit, key] : expectedAddressLists()) {
        // Unchanged lists are left alone, so nothing is reassessed for them.
        const QStringList entries = entriesOf(edit);
        if (entries != listSetting(settings, key)) {
            settings.setValue(key, entries);
        }
    }
}

void PreferencesViewController::toggleWarnUnexpectedAddress(QAbstractButton* sender) {
    // The rules as typed count from the moment the warning does.
    storeExpectedAddressLists();
    platform_.userDefaults->setValue(settingskeys::kWarnUnexpectedAddress, isOn(sender));
    form_->expectedAddressRules->setEnabled(isOn(sender));
}

void PreferencesViewController::toggleExpectedWithVpnRoute(QAbstractButton* sender) {
    platform_.userDefaults->setValue(settingskeys::kExpectedWithVpnRoute, isOn(sender));
}

QCheckBox* PreferencesViewController::showCountryFlagCheckbox() const {
    return form_ ? form_->showCountryFlagCheckbox : nullptr;
}

void PreferencesViewController::toggleShowCountryFlag(QAbstractButton* sender) {
    platform_.userDefaults->setValue(settingskeys::kShowCountryFlag, isOn(sender));
}

QCheckBox* PreferencesViewController::warnUnexpectedAddressCheckbox() const {
    return form_ ? form_->warnUnexpectedAddressCheckbox : nullptr;
}

QPlainTextEdit* PreferencesViewController::expectedOrganisationsEdit() const {
    return form_ ? form_->expectedOrganisationsEdit : nullptr;
}

QPlainTextEdit* PreferencesViewController::expectedCountriesEdit() const {
    return form_ ? form_->expectedCountriesEdit : nullptr;
}

QPlainTextEdit* PreferencesViewController::expectedAddressRangesEdit() const {
    return form_ ? form_->expectedAddressRangesEdit : nullptr;
}

QCheckBox* PreferencesViewController::expectedWithVpnRouteCheckbox() const {
    return form_ ? form_->expectedWithVpnRouteCheckbox : nullptr;
}

QLabel* PreferencesViewController::invalidAddressRangesLabel() const {
    return form_ ? form_->invalidAddressRangesLabel : nullptr;
}

void PreferencesViewController::chooseLookupService(int index) {
    // Read at the next lookup; one in flight finishes as it began.
    platform_.userDefaults->setValue(settingskeys::kLookupService,
                                     lookupServiceCombo_->itemData(index).toString());
}

bool PreferencesViewController::isLauncherRunning() const {
    // The launcher runs exactly as long as it is registered, so it stands for the registration.
    for (const RunningApplication& application : platform_.workspace->runningApplications()) {
        if (application.bundleIdentifier &&
            *application.bundleIdentifier == launcherBundleIdentifier) {
            return true;
        }
    }
    return false;
}

void PreferencesViewController::toggleLaunchAtLogin(QAbstractButton* sender) {
    // The outcome is not shown: the checkbox keeps what the user chose.
    platform_.loginItems->setEnabled(launcherBundleIdentifier, isOn(sender));
}

void PreferencesViewController::toggleShowIpAddressInMenu(QAbstractButton* sender) {
    platform_.userDefaults->setValue(settingskeys::kShowIpAddress, isOn(sender));
}

void PreferencesViewController::toggleDisplayNotifications(QAbstractButton* sender) {
    platform_.userDefaults->setValue(settingskeys::kDisplayNotifications, isOn(sender));
}

void PreferencesViewController::toggleAlwaysShowDetails(QAbstractButton* sender) {
    // Read at the next opening of the menu; nothing else changes now.
    platform_.userDefaults->setValue(settingskeys::kAlwaysShowDetails, isOn(sender));
}

void PreferencesViewController::toggleShowIPv6Addresses(QAbstractButton* sender) {
    platform_.userDefaults->setValue(settingskeys::kShowIPv6Addresses, isOn(sender));
}

void PreferencesViewController::toggleHideVirtualInterfaces(QAbstractButton* sender) {
    // The menu follows at once; scripts are told every address either way.
    platform_.userDefaults->setValue(settingskeys::kHideVirtualInterfaces, isOn(sender));
}

void PreferencesViewController::toggleExternalLookups(QAbstractButton* sender) {
    platform_.userDefaults->setValue(settingskeys::kExternalLookups, isOn(sender));
    // Which service to ask means nothing while none is asked.
    lookupServiceCombo_->setEnabled(isOn(sender));
}

void PreferencesViewController::toggleAutomaticallyCheckForUpdates(QAbstractButton* sender) {
    const bool on = isOn(sender);
    if (Updater* updater = platform_.sharedUpdater) {
        updater->setAutomaticallyChecksForUpdates(on);
    }
}

void PreferencesViewController::checkForUpdates() {
    if (Updater* updater = platform_.sharedUpdater) {
        updater->checkForUpdates(this);
    }
}

void PreferencesViewController::toggleKeepHistory(QAbstractButton* sender) {
    platform_.userDefaults->setValue(settingskeys::kKeepHistory, isOn(sender));
}
