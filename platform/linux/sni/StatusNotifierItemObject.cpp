// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/sni/StatusNotifierItemObject.h"

#include "platform/linux/dbusapi/SameUser.h"
#include "platform/linux/sni/SniStatusItem.h"
#include "platform/linux/sni/StatusNotifierItemAdaptor.h"

StatusNotifierItemObject::StatusNotifierItemObject(SniStatusItem* item)
    : QObject(item), item_(item) {
    new StatusNotifierItemAdaptor(this);
}

QString StatusNotifierItemObject::category() const {
    return QStringLiteral("ApplicationStatus");
}

QString StatusNotifierItemObject::id() const {
    const SniStatusItem* item = item_;
    return item ? item->itemId() : QString();
}

QString StatusNotifierItemObject::title() const {
    const SniStatusItem* item = item_;
    return item ? item->title() : QString::fromLatin1(SniStatusItem::kTitle);
}

QString StatusNotifierItemObject::status() const {
    const SniStatusItem* item = item_;
    return item ? item->status() : QStringLiteral("Active");
}

QString StatusNotifierItemObject::iconThemePath() const {
    return {};
}

QString StatusNotifierItemObject::iconName() const {
    const SniStatusItem* item = item_;
    return item ? item->iconName() : QString();
}

IconPixmapList StatusNotifierItemObject::iconPixmap() const {
    const SniStatusItem* item = item_;
    return item ? item->iconPixmaps() : IconPixmapList();
}

QString StatusNotifierItemObject::attentionIconName() const {
    const SniStatusItem* item = item_;
    return item ? item->attentionIconName() : QString();
}

IconPixmapList StatusNotifierItemObject::attentionIconPixmap() const {
    const SniStatusItem* item = item_;
    return item ? item->attentionIconPixmaps() : IconPixmapList();
}

SniToolTip StatusNotifierItemObject::toolTip() const {
    const SniStatusItem* item = item_;
    return item ? item->toolTip() : SniToolTip();
}

QDBusObjectPath StatusNotifierItemObject::menu() const {
    return QDBusObjectPath(QString::fromLatin1(SniStatusItem::kMenuPath));
}

QString StatusNotifierItemObject::label() const {
    const SniStatusItem* item = item_;
    return item ? item->label() : QString();
}

QString StatusNotifierItemObject::labelGuide() const {
    const SniStatusItem* item = item_;
    return item ? item->labelGuide() : QString();
}

void StatusNotifierItemObject::Activate(int x, int y) {
    // The item is a menu: hosts that send a click instead of opening it get the menu.
    ContextMenu(x, y);
}

void StatusNotifierItemObject::SecondaryActivate(int /*x*/, int /*y*/) {
    serveSameUserOnly(*this, this, [](const QDBusMessage& call) { return call.createReply(); });
}

void StatusNotifierItemObject::ContextMenu(int x, int y) {
    serveSameUserOnly(*this, this, [this, x, y](const QDBusMessage& call) {
        if (SniStatusItem* item = item_) {
            item->showMenuAt(x, y);
        }
        return call.createReply();
    });
}

void StatusNotifierItemObject::Scroll(int /*delta*/, const QString& /*orientation*/) {
    serveSameUserOnly(*this, this, [](const QDBusMessage& call) { return call.createReply(); });
}

void StatusNotifierItemObject::ProvideXdgActivationToken(const QString& /*token*/) {}
