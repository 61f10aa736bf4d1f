// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/StatusItem.h"
#include "platform/linux/sni/DBusMenuExporter.h"
#include "platform/linux/sni/SniTypes.h"

#include <QDBusConnection>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <optional>

class QDBusServiceWatcher;
class StatusNotifierItemObject;

// The status item as a StatusNotifierItem on the program's session-bus connection, with its
// menu exported over com.canonical.dbusmenu. It follows the StatusNotifierWatcher and registers
// with every watcher that appears; nothing here waits for a D-Bus reply.
class SniStatusItem final : public StatusItem {
    Q_OBJECT
public:
    static constexpr const char* kWatcherService = "org.kde.StatusNotifierWatcher";
    static constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
    static constexpr const char* kItemPath = "/StatusNotifierItem";
    static constexpr const char* kMenuPath = "/MenuBar";
    // The program's name as hosts show it.
    static constexpr const char* kTitle = "Tarnwick";

    // itemId: the item's Id property (the bundle identifier). One item per connection: it
    // serves fixed object paths and registers under the connection's unique name.
    explicit SniStatusItem(QString itemId,
                           QDBusConnection connection = QDBusConnection::sessionBus(),
                           QObject* parent = nullptr);
    ~SniStatusItem() override;

    // StatusItem.
    void setTitle(const QString& title) override;
    void setImage(const BundleImage& image) override;
    void setToolTip(const QString& toolTip) override;
    void setNeedsAttention(bool needsAttention) override;
    void setAttentionImage(const BundleImage& image) override;
    void performClick() override;
    void setMenu(QMenu* menu) override;

    // False when there is no session bus to be on.
    bool isConnected() const { return connection_.isConnected(); }
    const QDBusConnection& connection() const { return connection_; }
    // The bus name the item registers under: its connection's unique name. GNOME's AppIndicator
    // extension, given a well-known name, also asks who owns that name and races that answer
    // against its own set-up of the item: an item that answers quickly loses, and is dropped
    // ("Impossible to get basic properties"). Given the unique name it asks nothing more.
    QString serviceName() const;
    // The org.kde.StatusNotifierItem-<pid>-<n> name the item owns as well, as items do; empty
    // while it is not owned.
    QString wellKnownName() const { return ownsWellKnownName_ ? wellKnownName_ : QString(); }
    // Whether a StatusNotifierWatcher is on the bus; nothing until the bus has answered.
    std::optional<bool> watcherPresent() const { return watcherPresent_; }
    DBusMenuExporter* exporter() const { return exporter_; }

    // What the D-Bus face reads.
    const QString& itemId() const { return itemId_; }
    const QString& label() const { return label_; }
    // The text whose width the host keeps for the label: the label itself.
    QString labelGuide() const;
    // The program's name; the address instead while it stands in for an icon on a host that
    // does not draw labels.
    QString title() const;
    // Whether the host draws the label; nothing until the watcher's owner is known.
    std::optional<bool> hostDrawsLabels() const { return hostDrawsLabels_; }
    // Whether the host draws symbolic icons in its own colours; nothing until it is known.
    std::optional<bool> hostRecoloursIcons() const { return hostRecoloursIcons_; }
    const QString& iconName() const { return iconName_; }
    const IconPixmapList& iconPixmaps() const { return iconPixmaps_; }
    // "NeedsAttention" while the item needs attention, else "Active".
    QString status() const;
    // The attention image's largest picture, by path; empty without one.
    QString attentionIconName() const;
    const IconPixmapList& attentionIconPixmaps() const { return attentionIconPixmaps_; }
    SniToolTip toolTip() const;
    // The host asks for the menu at a point of the screen (left or right click).
    void showMenuAt(int x, int y);

signals:
    // A watcher appeared or went; also emitted once with the first answer of the bus.
    void watcherPresenceChanged(bool present);

private:
    void requestName();
    void askForWatcher();
    void watcherOwnerChanged(const QString& owner);
    void registerWithWatcher();
    void askWhatHostsItems(const QString& owner);
    // Announce what the host should show now, where it changed.
    void applyIcon();
    QString iconNameFor(const BundleImage& image);
    void applyTitle();

    QString itemId_;
    QDBusConnection connection_;
    QString wellKnownName_;
    bool nameSettled_ = false;
    bool ownsWellKnownName_ = false;
    StatusNotifierItemObject* object_ = nullptr;
    QDBusServiceWatcher* watcherWatcher_ = nullptr;
    std::optional<bool> watcherPresent_;
    QString watcherOwner_;
    QString registeredWith_;
    int registerAttempts_ = 0;

    QPointer<QMenu> menu_;
    QPointer<DBusMenuExporter> exporter_;

    QString label_;
    std::optional<bool> hostDrawsLabels_;
    std::optional<bool> hostRecoloursIcons_;
    BundleImage image_;
    BundleImage lastIcon_;  // the last image that was not null
    QString announcedTitle_ = QString::fromLatin1(kTitle);
    std::optional<bool> themeHasIcon_;          // looked for once, at the first icon
    std::optional<bool> themeHasSymbolicIcon_;  // and once where a host would use it
    QString iconName_;
    BundleImage::Files iconFiles_;  // the files iconPixmaps_ was read from
    IconPixmapList iconPixmaps_;
    QString toolTipText_;
    bool needsAttention_ = false;
    BundleImage attentionImage_;
    IconPixmapList attentionIconPixmaps_;
};
