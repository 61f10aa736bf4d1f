// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/session/ReplaceableBusName.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>

ReplaceableBusName::ReplaceableBusName(QString name, QDBusConnection connection, QObject* parent)
    : QObject(parent), name_(std::move(name)), connection_(std::move(connection)) {}

ReplaceableBusName::~ReplaceableBusName() {
    if (owned_ && connection_.isConnected()) {
        connection_.interface()->unregisterService(name_);
    }
}

ReplaceableBusName::Result ReplaceableBusName::claim() {
    QDBusConnectionInterface* bus = connection_.isConnected() ? connection_.interface() : nullptr;
    if (!bus) {
        return Result::NoBus;
    }
    connect(bus, &QDBusConnectionInterface::serviceUnregistered, this, [this](const QString& name) {
        if (owned_ && name == name_) {
            owned_ = false;
            emit lost();
        }
    });
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus->registerService(name_, QDBusConnectionInterface::ReplaceExistingService,
                             QDBusConnectionInterface::AllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        return Result::Refused;
    }
    owned_ = true;
    return Result::Owned;
}
