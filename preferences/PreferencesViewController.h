// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/PanelHost.h"
#include "platform/Platform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <memory>

class LocationDatabaseControls;
class QLineEdit;

namespace Ui {
class PreferencesView;
}

// The preferences window's content. Keeps no settings of its own: each checkbox starts from the
// store that owns its value and writes every change of the user's straight back to it.
class PreferencesViewController : public QObject {
    Q_OBJECT
public:
    // The login launcher's bundle identifier (the main one followed by "Launcher").
    static const QString launcherBundleIdentifier;

    // lookupServiceNames: the services a lookup may ask, in order, for the service choice.
    explicit PreferencesViewController(const Platform& platform,
                                       QStringList lookupServiceNames = {},
                                       QObject* parent = nullptr);
    ~PreferencesViewController() override;

    // The view, loaded from the form on first use and then filled in once.
    QWidget* view();
    bool isViewLoaded() const { return view_ != nullptr; }

    // Outlets to the controls of the loaded view; empty until it is loaded.
    QCheckBox* launchAtLoginCheckbox() const { return launchAtLoginCheckbox_; }
    QLabel* versionLabel() const { return versionLabel_; }
    QCheckBox* showIpAddressInMenuCheckbox() const { return showIpAddressInMenuCheckbox_; }
    QCheckBox* displayNotificationsCheckbox() const { return displayNotificationsCheckbox_; }
    QCheckBox* automaticallyCheckForUpdatesCheckbox() const {
        return automaticallyCheckForUpdatesCheckbox_;
    }
    QCheckBox* alwaysShowDetailsCheckbox() const { return alwaysShowDetailsCheckbox_; }
    QCheckBox* showIPv6AddressesCheckbox() const { return showIPv6AddressesCheckbox_; }
    QCheckBox* hideVirtualInterfacesCheckbox() const { return hideVirtualInterfacesCheckbox_; }
    // "Automatic" (an empty name), then each service a lookup may ask.
    QComboBox* lookupServiceCombo() const { return lookupServiceCombo_; }
    QCheckBox* warnUnexpectedAddressCheckbox() const;
    QCheckBox* showCountryFlagCheckbox() const;
    QPlainTextEdit* expectedOrganisationsEdit() const;
    QPlainTextEdit* expectedCountriesEdit() const;
    QPlainTextEdit* expectedAddressRangesEdit() const;
    QCheckBox* expectedWithVpnRouteCheckbox() const;
    // Names the entries of the ranges that are no address range; hidden while there are none.
    QLabel* invalidAddressRangesLabel() const;

    // The location database's checkbox, path and status line.
    QCheckBox* locationDatabaseCheckbox() const;
    QLineEdit* locationDatabasePathEdit() const;
    QLabel* locationDatabaseStatusLabel() const;
    LocationDatabaseControls* locationDatabaseControls() const {
        return view_ ? locationDatabaseControls_ : nullptr;
    }
    QCheckBox* keepHistoryCheckbox() const { return keepHistoryCheckbox_; }
    // Below the address-mode checkbox: what the panel makes of it where it draws no text.
    QLabel* addressModeHostLabel() const;
    // What the address-mode line says on that desktop's panel; empty where the panel shows the
    // address as text.
    static QString addressModeHostText(PanelHost::Kind host);

    bool isLauncherRunning() const;
    const QStringList& lookupServiceNames() const { return lookupServiceNames_; }

    // Each setting is only stored: whoever shows its effect follows the settings' changes.
    // Each receives the control that sent it.
    void toggleLaunchAtLogin(QAbstractButton* sender);
    void toggleShowIpAddressInMenu(QAbstractButton* sender);
    void toggleDisplayNotifications(QAbstractButton* sender);
    void toggleAutomaticallyCheckForUpdates(QAbstractButton* sender);
    void toggleAlwaysShowDetails(QAbstractButton* sender);
    void toggleShowIPv6Addresses(QAbstractButton* sender);
    void toggleHideVirtualInterfaces(QAbstractButton* sender);
    void toggleExternalLookups(QAbstractButton* sender);
    void chooseLookupService(int index);
    void toggleWarnUnexpectedAddress(QAbstractButton* sender);
    void toggleExpectedWithVpnRoute(QAbstractButton* sender);
    // Stores the three lists of expected addresses as they are written now.
    void storeExpectedAddressLists();
    void checkForUpdates();
    // Off, nothing more is recorded; what is kept stays until the history window clears it.
    void toggleKeepHistory(QAbstractButton* sender);
    void toggleShowCountryFlag(QAbstractButton* sender);

private:
    void loadView();
    // Fills the loaded view from the stores that own the values.
    void fillView();
    void fillExpectedAddressRules();
    void showAddressModeHost();
    // Sized to the sections and the screen once they are filled in.
    void fitWindow();
    // The three lists of expected addresses and the settings they are stored in.
    QList<std::pair<QPlainTextEdit*, QString>> expectedAddressLists() const;
    void showInvalidAddressRanges();
    bool eventFilter(QObject* watched, QEvent* event) override;

    Platform platform_;
    QStringList lookupServiceNames_;
    std::unique_ptr<Ui::PreferencesView> form_;
    QPointer<QWidget> view_;
    QPointer<QCheckBox> launchAtLoginCheckbox_;
    QPointer<QLabel> versionLabel_;
    QPointer<QCheckBox> showIpAddressInMenuCheckbox_;
    QPointer<QCheckBox> displayNotificationsCheckbox_;
    QPointer<QCheckBox> automaticallyCheckForUpdatesCheckbox_;
    QPointer<QCheckBox> alwaysShowDetailsCheckbox_;
    QPointer<QCheckBox> showIPv6AddressesCheckbox_;
    QPointer<QCheckBox> hideVirtualInterfacesCheckbox_;
    QPointer<QComboBox> lookupServiceCombo_;
    // A list is stored once the user pauses or leaves it, not at every key: a rule half typed
    // would warn of the address.
    QTimer expectedListsStore_;
    // Owned by the view.
    LocationDatabaseControls* locationDatabaseControls_ = nullptr;
    QPointer<QCheckBox> keepHistoryCheckbox_;
};
