// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "externaladdress/LookupService.h"
#include "platform/AddressStatus.h"
#include "platform/HttpClient.h"
#include "platform/Platform.h"
#include "platform/ReachabilityMonitor.h"

#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>

class ExternalAddressLookup;
class ExternalAddressSection;
class LocalAddressSection;
class QAction;
class StatusItem;
class UnexpectedAddressWarning;

// Owns the status item and the menu's two address sections, decides when they are rebuilt and
// what the tooltip and the panel show. Everything here runs on the main thread.
//
// Menu layout: index 0 a fixed item (the local section's heading); the local section; two fixed
// items, the second the external section's heading; the external section; the remaining fixed
// items. Each section stands right after its heading and keeps its own lines.
class StatusItemManager : public QObject {
    Q_OBJECT
public:
    // After a resume the links and routes may take a moment to come back: the address is looked
    // up once this has passed, unless the network monitor reported a change before (whose
    // lookup then serves). Long enough for a link that stayed up to carry traffic again; a
    // network that takes longer reports its own change when it comes.
    static constexpr std::chrono::milliseconds kResumeSettleDelay{2000};

    // services: the lookup services in the order they are tried.
    StatusItemManager(const Platform& platform, const QList<LookupService>& services,
                      QObject* parent = nullptr);
    // One service at lookupUrl that answers in the lookup format.
    StatusItemManager(const Platform& platform, const QUrl& lookupUrl, QObject* parent = nullptr);
    ~StatusItemManager() override;

    QMenu* menu() const { return menu_; }
    // The menu with its fixed items in place; the sections go after their headings.
    void setMenu(QMenu* menu);

    // Sets up the status item and starts watching reachability. Runs once, after the menu is
    // connected.
    void start();

public slots:
    // The menu's Refresh: the menu opens, and both sections are read and looked up again.
    void refresh();
    // The same without opening the menu, as scripts ask for it.
    void refreshInBackground();
    // The item is an address line: its address goes to the clipboard.
    void copyAddress(QAction* item);
    // The address goes to the clipboard, as a line's does when chosen (a script asked).
    void copyText(const QString& address);
    void checkForUpdates();
    void onReachabilityChanged(const NetworkSnapshot& snapshot);
    void onMenuAboutToShow();
    void onMenuAboutToHide();
    // The machine goes to sleep: what is in flight was asked over the network before it.
    void onAboutToSleep();
    // It woke up: the interfaces are read again at once, the address once the network settled.
    void onResumed();

public:
    // Tests shorten it.
    void setResumeSettleDelay(std::chrono::milliseconds delay) { resumeSettle_.setInterval(delay); }
    void startNetworkMonitor();
    // From a fresh reading of the interface lister.
    void updateLocalAddresses();
    // Looks the address up when the network is reachable (joining a lookup in flight), else
    // shows "Not Connected" at once.
    void updateExternalAddress();
    // The "Show IPv6 addresses" setting changed: both sections follow it at once.
    void showIPv6AddressesChanged();
    // A reply of the first service, decoded with its shape.
    void handleLookupReply(const HttpReply& reply);
    // The IPv4 lookup's answer (with IPv6 not shown: the only lookup's); nothing when every
    // service failed.
    void handleLookupAnswer(const std::optional<LookupAnswer>& answer);
    void displayIpAddress();
    void displayIcon();
    void resetToolTip();

    // Read access for the preferences window, the status item and tests.
    StatusItem* statusItem() const { return statusItem_.get(); }
    ReachabilityMonitor* reachability() const { return reachability_.get(); }
    LocalAddressSection* localSection() const { return localSection_; }
    ExternalAddressSection* externalSection() const { return externalSection_; }
    QList<QAction*> localAddressItems() const;
    QList<QAction*> localAddressHiddenItems() const;
    // The address the panel, the tooltip and notifications follow: the IPv4 answer, else the
    // IPv6 one.
    const std::optional<QString>& externalAddress() const;
    // The IPv6 lookup's address while it has one.
    std::optional<QString> externalIPv6Address() const;
    QList<QAction*> externalAddressItems() const;
    QList<QAction*> externalAddressHiddenItems() const;
    const QStringList& toolTipItems() const { return toolTipItems_; }
    UnexpectedAddressWarning* unexpectedAddressWarning() const { return warning_; }
    // What the menu shows, as scripts are told it.
    AddressStatus addressStatus() const;
    bool showHiddenItems() const { return showHiddenItems_; }
    const QUrl& lookupUrl() const;
    // The name of the service whose answer the external section shows; empty when none does.
    const QString& answeringService() const;
    ExternalAddressLookup* lookup() const;
    ExternalAddressLookup* ipv6Lookup() const;

private:
    void rereadAddresses(bool openMenu);
    // Whatever changed within one turn of the event loop is published once, after it.
    void schedulePublication();
    void publishStatus();
    void onSettingChanged(const QString& key);
    void onAnswered(const QStringList& toolTip);
    bool showsIPv6() const;
    // False for a report that differs from the last one only in what is not shown: with IPv6
    // not shown, IPv6's routes and addresses.
    bool isNewNetworkState(const NetworkSnapshot& snapshot);
    void setRevealed(bool revealed);
    void setToolTipItems(const QStringList& lines);
    void applyToolTip();
    void onWarningChanged();
    // The panel's title: the address in address mode, led by the warning while it is on.
    void applyTitle();
    void lookUpAfterResume();

    Platform platform_;
    LocalAddressSection* localSection_;
    ExternalAddressSection* externalSection_;
    UnexpectedAddressWarning* warning_;

    QPointer<QMenu> menu_;
    std::unique_ptr<ReachabilityMonitor> reachability_;
    std::unique_ptr<StatusItem> statusItem_;
    // The monitor's last report.
    std::optional<NetworkSnapshot> lastNetworkState_;
    // What the sections last had the tooltip say; toolTipItems_ is what it says.
    QStringList sectionToolTip_;
    QStringList toolTipItems_;
    bool toolTipSet_ = false;
    // The address the panel shows in place of the icon; none while the icon shows.
    std::optional<QString> panelAddress_;
    // The regional-indicator pair before the address in the panel; empty: none.
    QString panelFlag_;
    bool showHiddenItems_ = false;
    QTimer publication_;
    // Runs from a resume until the network has settled or reported a change.
    QTimer resumeSettle_;
};
