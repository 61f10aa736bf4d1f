#pragma once

#include "platform/HttpClient.h"
#include "platform/Platform.h"

#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>

class QAction;
class ReachabilityMonitor;
class StatusItem;

// Owns the status item, keeps the status menu's two address sections and decides when they
// are rebuilt. Everything here runs on the main thread.
//
// Menu layout: index 0 a fixed item; 1..L the local section; L+1, L+2 two fixed items;
// L+3..L+2+E the external section; the remaining fixed items after it.
class StatusItemManager : public QObject {
    Q_OBJECT
public:
    // lookupUrl is the address-lookup service's base URL.
    StatusItemManager(const Platform& platform, QUrl lookupUrl, QObject* parent = nullptr);
    ~StatusItemManager() override;

    QMenu* menu() const { return menu_; }
    void setMenu(QMenu* menu) { menu_ = menu; }

    // Sets up the status item and starts watching reachability. Runs once, after the menu is
    // connected.
    void awakeFromNib();

    // Actions and callbacks.
    void refresh(QObject* sender = nullptr);
    void copyAddress(QAction* sender);
    void checkForUpdates(QObject* sender = nullptr);
    void reachabilityChangedWithNote();
    void menuWillOpen(QMenu* menu = nullptr);
    void menuDidClose(QMenu* menu = nullptr);

    // Operations.
    void startNetworkMonitor();
    void updateLocalAddresses();
    void updateExternalAddress();
    void handleLookupReply(const HttpReply& reply);
    void displayIpAddress();
    void displayIcon();
    void resetToolTip();

    // Read access for the preferences window, the status item and tests.
    StatusItem* statusItem() const { return statusItem_.get(); }
    ReachabilityMonitor* reachability() const { return reachability_.get(); }
    const QList<QAction*>& localAddressItems() const { return localAddressItems_; }
    const QList<QAction*>& localAddressHiddenItems() const { return localAddressHiddenItems_; }
    const std::optional<QString>& externalAddress() const { return externalAddress_; }
    const QList<QAction*>& externalAddressItems() const { return externalAddressItems_; }
    const QList<QAction*>& externalAddressHiddenItems() const {
        return externalAddressHiddenItems_;
    }
    const QStringList& toolTipItems() const { return toolTipItems_; }
    bool showHiddenItems() const { return showHiddenItems_; }
    const QUrl& lookupUrl() const { return lookupUrl_; }

private:
    // Section building shared by the local and the external section.
    void removeSection(QList<QAction*>& items, QList<QAction*>& hiddenItems);
    void insertSection(const QList<QAction*>& items, int startIndex);
    QAction* makeAddressLine(const QString& title, const QString& address);
    QAction* makeDetailLine(const QString& title);
    QAction* makePlaceholderLine();
    void applyToolTip();
    void notifyAddressChange(const std::optional<QString>& previousAddress,
                             const QString& newAddress);

    Platform platform_;
    QUrl lookupUrl_;

    QPointer<QMenu> menu_;
    std::unique_ptr<ReachabilityMonitor> reachability_;
    std::unique_ptr<StatusItem> statusItem_;
    QList<QAction*> localAddressItems_;
    QList<QAction*> localAddressHiddenItems_;
    std::optional<QString> externalAddress_;
    QList<QAction*> externalAddressItems_;
    QList<QAction*> externalAddressHiddenItems_;
    QStringList toolTipItems_;
    bool showHiddenItems_ = false;
};
