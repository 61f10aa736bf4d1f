// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/StatusItem.h"

#include <QPointer>
#include <QSystemTrayIcon>

class QMenu;

// The status item as a QSystemTrayIcon: an XEmbed tray icon, or whatever Qt's own tray backend
// offers. A tray slot is a small square where an address cannot be read: the icon stays, and
// the title leads the tooltip.
class TrayStatusItem final : public StatusItem {
    Q_OBJECT
public:
    explicit TrayStatusItem(QObject* parent = nullptr);
    ~TrayStatusItem() override;

    void setTitle(const QString& title) override;
    void setImage(const BundleImage& image) override;
    void setToolTip(const QString& toolTip) override;
    void setNeedsAttention(bool needsAttention) override;
    void setAttentionImage(const BundleImage& image) override;
    void performClick() override;
    void setMenu(QMenu* menu) override;

    // Only an active item shows its icon; an inactive one keeps its state for later.
    void setActive(bool active);
    bool isActive() const { return active_; }

    QSystemTrayIcon& trayIcon() { return trayIcon_; }
    const QString& title() const { return title_; }

private:
    void updateIcon();
    void updateToolTip();

    QSystemTrayIcon trayIcon_;
    QPointer<QMenu> menu_;
    QString title_;
    QString toolTip_;
    BundleImage image_;  // the last image that was not null
    BundleImage attentionImage_;
    bool needsAttention_ = false;
    BundleImage shown_;  // the image trayIcon_ holds
    bool active_ = true;
};
