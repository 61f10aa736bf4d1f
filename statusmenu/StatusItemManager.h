#pragma once

#include "externaladdress/LookupService.h"
#include "platform/HttpClient.h"
#include "platform/Platform.h"
#include "platform/ReachabilityMonitor.h"

#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>

class ExternalAddressLookup;
class MenuSection;
class QAction;
class StatusItem;
struct IPAddress;
struct MenuLine;

// Owns the status item, decides when the menu's two address sections are rebuilt and what the
// tooltip and the panel show. Everything here runs on the main thread.
//
// Menu layout: index 0 a fixed item (the local section's heading); the local section; two fixed
// items, the second the external section's heading; the external section; the remaining fixed
// items. Each section stands right after its heading and keeps its own lines.
class StatusItemManager : public QObject {
    Q_OBJECT
public:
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
    void awakeFromNib();

    // Actions and callbacks.
    void refresh(QObject* sender = nullptr);
    void copyAddress(QAction* sender);
    void checkForUpdates(QObject* sender = nullptr);
    void reachabilityChangedWithNote(const NetworkSnapshot& snapshot);
    void menuWillOpen(QMenu* menu = nullptr);
    void menuDidClose(QMenu* menu = nullptr);

    // Operations.
    void startNetworkMonitor();
    // From a fresh reading of the interface lister.
    void updateLocalAddresses();
    // Looks the address up when the network is reachable (joining a lookup in flight), else
    // shows "Not Connected" at once.
    void updateExternalAddress();
    // A reply of the first service, decoded with its shape.
    void handleLookupReply(const HttpReply& reply);
    // The lookup's answer; nothing when every service failed.
    void handleLookupAnswer(const std::optional<LookupAnswer>& answer);
    void displayIpAddress();
    void displayIcon();
    void resetToolTip();

    // Read access for the preferences window, the status item and tests.
    StatusItem* statusItem() const { return statusItem_.get(); }
    ReachabilityMonitor* reachability() const { return reachability_.get(); }
    QList<QAction*> localAddressItems() const;
    QList<QAction*> localAddressHiddenItems() const;
    const std::optional<QString>& externalAddress() const { return externalAddress_; }
    QList<QAction*> externalAddressItems() const;
    QList<QAction*> externalAddressHiddenItems() const;
    const QStringList& toolTipItems() const { return toolTipItems_; }
    bool showHiddenItems() const { return showHiddenItems_; }
    const QUrl& lookupUrl() const;
    // The name of the service whose answer the external section shows; empty when none does.
    const QString& answeringService() const { return answeringService_; }
    ExternalAddressLookup* lookup() const { return lookup_; }

private:
    void showLocalAddresses(const QList<InterfaceAddress>& records);
    void showExternalAddress(const std::optional<ReachabilityFlags>& flags);
    void showNotConnected();
    QList<MenuLine> externalLines(const IPAddress& record, bool showIpAddress,
                                  QStringList* toolTip) const;
    void setToolTipItems(const QStringList& lines);
    void notifyAddressChange(const std::optional<QString>& previousAddress,
                             const QString& newAddress);

    Platform platform_;
    ExternalAddressLookup* lookup_;

    QPointer<QMenu> menu_;
    std::unique_ptr<ReachabilityMonitor> reachability_;
    std::unique_ptr<StatusItem> statusItem_;
    std::unique_ptr<MenuSection> localSection_;
    std::unique_ptr<MenuSection> externalSection_;
    std::optional<QString> externalAddress_;
    QString answeringService_;
    QStringList toolTipItems_;
    bool toolTipSet_ = false;
    bool showHiddenItems_ = false;
};
