// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/tray/TrayStatusItem.h"

#include "platform/ToolTipText.h"
#include "platform/linux/sni/IconPixmaps.h"

#include <QCursor>
#include <QMenu>
#include <QPixmap>
#include <QStringList>

namespace {

// The build's pictures, one per size, as Qt's tray draws them.
QIcon trayIconOf(const BundleImage& image) {
    QIcon icon;
    for (const QString& file : image.files()) {
        const QImage picture = readPng(file);
        if (!picture.isNull()) {
            icon.addPixmap(QPixmap::fromImage(picture));
        }
    }
    return icon;
}

}  // namespace

TrayStatusItem::TrayStatusItem(QObject* parent) : StatusItem(parent) {
    connect(&trayIcon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // A left click opens the menu too, as on panels that have one button.
                if (reason == QSystemTrayIcon::Trigger && menu_) {
                    performClick();
                }
            });
}

TrayStatusItem::~TrayStatusItem() = default;

void TrayStatusItem::setTitle(const QString& title) {
    if (title == title_) {
        return;
    }
    title_ = title;
    updateToolTip();
}

void TrayStatusItem::setImage(const BundleImage& image) {
    // "No image" means a title stands in for it, which a tray cannot show: the icon stays.
    if (image.isNull()) {
        return;
    }
    image_ = image;
    updateIcon();
}

// A tray has no attention state of its own: the icon itself changes.
void TrayStatusItem::setNeedsAttention(bool needsAttention) {
    needsAttention_ = needsAttention;
    updateIcon();
}

void TrayStatusItem::setAttentionImage(const BundleImage& image) {
    attentionImage_ = image;
    updateIcon();
}

void TrayStatusItem::setToolTip(const QString& toolTip) {
    toolTip_ = toolTip;
    updateToolTip();
}

void TrayStatusItem::updateToolTip() {
    QStringList lines;
    for (const QString& line : {title_, tooltiptext::belowTitle(title_, toolTip_)}) {
        if (!line.isEmpty()) {
            lines.append(line);
        }
    }
    trayIcon_.setToolTip(lines.join(QLatin1Char('\n')));
}

void TrayStatusItem::performClick() {
    if (menu_ && QSystemTrayIcon::isSystemTrayAvailable()) {
        menu_->popup(QCursor::pos());
    }
}

void TrayStatusItem::setMenu(QMenu* menu) {
    menu_ = menu;
    trayIcon_.setContextMenu(menu);
}

void TrayStatusItem::setActive(bool active) {
    if (active == active_) {
        return;
    }
    active_ = active;
    if (!active_) {
        trayIcon_.hide();
    }
    updateIcon();
}

void TrayStatusItem::updateIcon() {
    // The pictures are loaded only while the tray is in use: a status item on the bus shows its
    // own.
    const BundleImage& image =
        needsAttention_ && !attentionImage_.isNull() ? attentionImage_ : image_;
    if (active_ && image != shown_) {
        shown_ = image;
        trayIcon_.setIcon(trayIconOf(shown_));
    }
    // Without an image there is nothing to show; the icon stays until one is given.
    if (active_ && !trayIcon_.icon().isNull()) {
        trayIcon_.show();
    }
}
