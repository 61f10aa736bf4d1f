// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/dbusapi/TarnwickBusObject.h"

#include "platform/CopiedAddress.h"
#include "platform/linux/dbusapi/BusNames.h"
#include "platform/linux/dbusapi/SameUser.h"
#include "platform/linux/dbusapi/StatusProperties.h"
#include "platform/linux/dbusapi/Tarnwick1Adaptor.h"

#include <QDBusError>
#include <QDBusMessage>

TarnwickBusObject::TarnwickBusObject(const AddressStatus* status, QObject* parent)
    : QObject(parent), status_(status) {
    new Tarnwick1Adaptor(this);
}

void TarnwickBusObject::Refresh() {
    serveSameUserOnly(*this, this, [this](const QDBusMessage& call) {
        emit refreshAllowed();
        return call.createReply();
    });
}

QString TarnwickBusObject::Copy(const QString& which) {
    serveSameUserOnly(*this, this, [this, which](const QDBusMessage& call) {
        const std::optional<CopiedAddress> chosen = copiedAddressNamed(which);
        if (!chosen) {
            // The word is not echoed: the caller knows what it sent.
            return call.createErrorReply(QDBusError::InvalidArgs,
                                         QStringLiteral("Copy takes \"external\" or \"local\""));
        }
        // What the properties say at the moment the call is served.
        const QString address = addressToCopy(*status_, *chosen);
        if (address.isEmpty()) {
            return call.createErrorReply(tarnwickbus::nothingToCopyError(),
                                         *chosen == CopiedAddress::External
                                             ? QStringLiteral("No external address is known")
                                             : QStringLiteral("No local address is up"));
        }
        emit copyAllowed(address);
        return call.createReply(address);
    });
    return QString();
}

QStringList TarnwickBusObject::downInterfaces() const {
    return statusproperties::downInterfaces(status_->local);
}

QStringList TarnwickBusObject::addressesInUse() const {
    return statusproperties::addressesInUse(status_->local);
}
