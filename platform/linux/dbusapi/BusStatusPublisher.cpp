// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/dbusapi/BusStatusPublisher.h"

#include "platform/linux/dbusapi/BusNames.h"
#include "platform/linux/dbusapi/LocalAddressMarshalling.h"
#include "platform/linux/dbusapi/StatusProperties.h"
#include "platform/linux/dbusapi/TarnwickBusObject.h"

#include <QDBusMessage>
#include <QLoggingCategory>
#include <QStringList>

namespace {

Q_LOGGING_CATEGORY(lcDBus, "tarnwick.dbus")

}  // namespace

BusStatusPublisher::BusStatusPublisher(QDBusConnection connection, QObject* parent)
    : StatusPublisher(parent),
      connection_(std::move(connection)),
      object_(new TarnwickBusObject(&status_, this)) {
    registerLocalAddressTypes();
    connect(object_, &TarnwickBusObject::refreshAllowed, this, &StatusPublisher::refreshRequested);
    connect(object_, &TarnwickBusObject::copyAllowed, this, &StatusPublisher::copyRequested);
    registered_ =
        connection_.isConnected() && connection_.registerObject(tarnwickbus::objectPath(), object_);
    if (!registered_) {
        qCWarning(lcDBus).noquote()
            << "cannot offer" << tarnwickbus::objectPath() << "on the session bus:"
            << (connection_.isConnected() ? QStringLiteral("the path is taken")
                                          : connection_.lastError().message());
    }
}

BusStatusPublisher::~BusStatusPublisher() {
    if (registered_) {
        connection_.unregisterObject(tarnwickbus::objectPath());
    }
}

void BusStatusPublisher::publish(const AddressStatus& status) {
    const QVariantMap changed = statusproperties::changed(status_, status);
    status_ = status;
    if (changed.isEmpty() || !registered_) {
        return;
    }
    QDBusMessage signal =
        QDBusMessage::createSignal(tarnwickbus::objectPath(), tarnwickbus::propertiesInterface(),
                                   QStringLiteral("PropertiesChanged"));
    signal << tarnwickbus::interfaceName() << changed << QStringList();
    connection_.send(signal);
}
