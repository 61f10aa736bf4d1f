// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/sni/StatusNotifierItemAdaptor.h"

#include "platform/linux/dbusapi/SameUser.h"
#include "platform/linux/sni/SniStatusItem.h"

StatusNotifierItemAdaptor::StatusNotifierItemAdaptor(SniStatusItem* item)
    : QObject(item), item_(item) {}

QString StatusNotifierItemAdaptor::category() const {
    return QStringLiteral("ApplicationStatus");
}

QString StatusNotifierItemAdaptor::id() const {
    return item_ ? item_->itemId() : QString();
}

QString StatusNotifierItemAdaptor::title() const {
    return item_ ? item_->title() : QString::fromLatin1(SniStatusItem::kTitle);
}

QString StatusNotifierItemAdaptor::status() const {
    return item_ ? item_->status() : QStringLiteral("Active");
}

QString StatusNotifierItemAdaptor::iconThemePath() const {
    return {};
}

QString StatusNotifierItemAdaptor::iconName() const {
    return item_ ? item_->iconName() : QString();
}

IconPixmapList StatusNotifierItemAdaptor::iconPixmap() const {
    return item_ ? item_->iconPixmaps() : IconPixmapList();
}

QString StatusNotifierItemAdaptor::attentionIconName() const {
    return item_ ? item_->attentionIconName() : QString();
}

IconPixmapList StatusNotifierItemAdaptor::attentionIconPixmap() const {
    return item_ ? item_->attentionIconPixmaps() : IconPixmapList();
}

SniToolTip StatusNotifierItemAdaptor::toolTip() const {
    return item_ ? item_->toolTip() : SniToolTip();
}

QDBusObjectPath StatusNotifierItemAdaptor::menu() const {
    return QDBusObjectPath(QString::fromLatin1(SniStatusItem::kMenuPath));
}

QString StatusNotifierItemAdaptor::label() const {
    return item_ ? item_->label() : QString();
}

QString StatusNotifierItemAdaptor::labelGuide() const {
    return item_ ? item_->labelGuide() : QString();
}

void StatusNotifierItemAdaptor::Activate(int x, int y) {
    // The item is a menu: hosts that send a click instead of opening it get the menu.
    ContextMenu(x, y);
}

void StatusNotifierItemAdaptor::SecondaryActivate(int /*x*/, int /*y*/) {
    serveSameUserOnly(*this, this, [](const QDBusMessage& call) { return call.createReply(); });
}

void StatusNotifierItemAdaptor::ContextMenu(int x, int y) {
    serveSameUserOnly(*this, this, [this, x, y](const QDBusMessage& call) {
        if (item_) {
            item_->showMenuAt(x, y);
        }
        return call.createReply();
    });
}

void StatusNotifierItemAdaptor::Scroll(int /*delta*/, const QString& /*orientation*/) {
    serveSameUserOnly(*this, this, [](const QDBusMessage& call) { return call.createReply(); });
}

void StatusNotifierItemAdaptor::ProvideXdgActivationToken(const QString& /*token*/) {}
