// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/dbusapi/TarnwickBusObject.h"

#include "platform/linux/dbusapi/SameUser.h"
#include "platform/linux/dbusapi/StatusProperties.h"

#include <QDBusMessage>

TarnwickBusObject::TarnwickBusObject(const AddressStatus* status, QObject* parent)
    : QObject(parent), status_(status) {}

void TarnwickBusObject::Refresh() {
    serveSameUserOnly(*this, this, [this](const QDBusMessage& call) {
        emit refreshAllowed();
        return call.createReply();
    });
}

QStringList TarnwickBusObject::downInterfaces() const {
    return statusproperties::downInterfaces(status_->local);
}

QStringList TarnwickBusObject::addressesInUse() const {
    return statusproperties::addressesInUse(status_->local);
}
