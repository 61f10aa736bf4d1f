// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/dbusapi/BusRunningInstance.h"

#include "platform/linux/dbusapi/BusNames.h"
#include "platform/linux/dbusapi/LocalAddressMarshalling.h"
#include "platform/linux/dbusapi/StatusProperties.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

QDBusMessage busCall(const QString& method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                          QStringLiteral("/org/freedesktop/DBus"),
                                          QStringLiteral("org.freedesktop.DBus"), method);
}

QDBusMessage getAllCall() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        tarnwickbus::serviceName(), tarnwickbus::objectPath(), tarnwickbus::propertiesInterface(),
        QStringLiteral("GetAll"));
    call << tarnwickbus::interfaceName();
    return call;
}

QString noBus(const QDBusConnection& connection) {
    return QStringLiteral("no session bus: ") + connection.lastError().message();
}

// An a{sv} as it arrives: a QDBusArgument of that signature, else nothing.
std::optional<QVariantMap> propertyMap(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<QDBusArgument>()) {
        return std::nullopt;
    }
    const auto argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("a{sv}")) {
        return std::nullopt;
    }
    QVariantMap map;
    argument >> map;
    return map;
}

bool hasNoOwner(const QDBusMessage& reply) {
    return reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
           reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

// The status in a GetAll reply, or the reason there is none.
std::optional<QVariantMap> readAllReply(const QDBusMessage& reply, QString* error) {
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (hasNoOwner(reply)) {
            *error = QStringLiteral("Tarnwick is not running in this session");
        } else {
            *error = QStringLiteral("the running Tarnwick did not answer: ") + reply.errorMessage();
        }
        return std::nullopt;
    }
    const std::optional<QVariantMap> received =
        reply.arguments().size() == 1 ? propertyMap(reply.arguments().constFirst()) : std::nullopt;
    QString why = QStringLiteral("not a{sv}");
    std::optional<QVariantMap> properties;
    if (received) {
        properties = statusproperties::demarshal(*received, &why);
    }
    if (properties && statusproperties::toStatus(*properties, &why)) {
        return properties;
    }
    *error = QStringLiteral("the running Tarnwick answered out of form: ") + why;
    return std::nullopt;
}

}  // namespace

BusRunningInstance::BusRunningInstance(QDBusConnection connection, Patience patience,
                                       QObject* parent)
    : RunningInstance(parent),
      connection_(std::move(connection)),
      patience_(patience),
      retry_(new QTimer(this)),
      nextPause_(patience.firstPause) {
    registerLocalAddressTypes();
    retry_->setSingleShot(true);
    connect(retry_, &QTimer::timeout, this, &BusRunningInstance::readAllLater);
}

bool BusRunningInstance::isRunning() {
    if (!connection_.isConnected()) {
        return false;
    }
    QDBusMessage ask = busCall(QStringLiteral("NameHasOwner"));
    ask << tarnwickbus::serviceName();
    const QDBusMessage reply =
        connection_.call(ask, QDBus::Block, static_cast<int>(patience_.answer.count()));
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1 &&
           reply.arguments().constFirst().toBool();
}

std::optional<AddressStatus> BusRunningInstance::readStatus(QString* error) {
    if (!connection_.isConnected()) {
        *error = noBus(connection_);
        return std::nullopt;
    }
    const QDBusMessage reply =
        connection_.call(getAllCall(), QDBus::Block, static_cast<int>(patience_.answer.count()));
    const std::optional<QVariantMap> properties = readAllReply(reply, error);
    if (!properties) {
        return std::nullopt;
    }
    properties_ = *properties;
    return statusproperties::toStatus(properties_, error);
}

bool BusRunningInstance::watch(QString* error) {
    if (!connection_.isConnected()) {
        *error = noBus(connection_);
        return false;
    }
    if (ownerWatcher_) {
        return true;
    }
    ownerWatcher_ = new QDBusServiceWatcher(tarnwickbus::serviceName(), connection_,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(ownerWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString& /*name*/, const QString& oldOwner, const QString& newOwner) {
                onOwnerChanged(oldOwner, newOwner);
            });
    // With the well-known name as sender, Qt D-Bus passes on the owner's signals alone.
    if (!connection_.connect(tarnwickbus::serviceName(), tarnwickbus::objectPath(),
                             tarnwickbus::propertiesInterface(),
                             QStringLiteral("PropertiesChanged"), this,
                             SLOT(onPropertiesChanged(QDBusMessage)))) {
        *error = QStringLiteral("cannot follow the running Tarnwick: ") +
                 connection_.lastError().message();
        return false;
    }
    // Changes are merged into a whole status; without one yet, one is asked for.
    if (properties_.isEmpty()) {
        readAllLater();
    }
    return true;
}

CopyResult BusRunningInstance::copy(CopiedAddress which) {
    using Outcome = CopyResult::Outcome;
    if (!connection_.isConnected()) {
        return {Outcome::NotRunning, noBus(connection_)};
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(tarnwickbus::serviceName(), tarnwickbus::objectPath(),
                                       tarnwickbus::interfaceName(), QStringLiteral("Copy"));
    call.setAutoStartService(false);
    call << copiedAddressName(which);
    const QDBusMessage reply =
        connection_.call(call, QDBus::Block, static_cast<int>(patience_.answer.count()));
    if (reply.type() == QDBusMessage::ReplyMessage) {
        const QVariantList arguments = reply.arguments();
        if (arguments.size() == 1 &&
            arguments.constFirst().metaType() == QMetaType::fromType<QString>()) {
            return {Outcome::Copied, arguments.constFirst().toString()};
        }
        return {Outcome::Failed,
                QStringLiteral("the running Tarnwick answered out of form: not one string")};
    }
    if (hasNoOwner(reply)) {
        return {Outcome::NotRunning, QStringLiteral("Tarnwick is not running in this session")};
    }
    if (reply.errorName() == tarnwickbus::nothingToCopyError()) {
        return {Outcome::NothingToCopy, reply.errorMessage()};
    }
    if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.AccessDenied")) {
        return {Outcome::Refused, reply.errorMessage()};
    }
    if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
        return {Outcome::Failed, QStringLiteral("the running Tarnwick is older and cannot copy; "
                                                "start it again after the update")};
    }
    return {Outcome::Failed,
            QStringLiteral("the running Tarnwick did not answer: ") + reply.errorMessage()};
}

void BusRunningInstance::onPropertiesChanged(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    if (arguments.size() != 3 || arguments.at(0).metaType() != QMetaType::fromType<QString>() ||
        arguments.at(0).toString() != tarnwickbus::interfaceName()) {
        return;
    }
    const std::optional<QVariantMap> received = propertyMap(arguments.at(1));
    QString why;
    const std::optional<QVariantMap> changed =
        received ? statusproperties::demarshal(*received, &why) : std::nullopt;
    if (!changed || changed->isEmpty() || properties_.isEmpty()) {
        return;
    }
    QVariantMap merged = properties_;
    merged.insert(*changed);
    const std::optional<AddressStatus> status = statusproperties::toStatus(merged, &why);
    if (!status) {
        return;
    }
    properties_ = merged;
    emit statusChanged(*status);
}

void BusRunningInstance::onOwnerChanged(const QString& oldOwner, const QString& newOwner) {
    properties_.clear();
    // An answer still to come is the old owner's; the new one is asked afresh.
    delete std::exchange(pendingRead_, nullptr);
    retry_->stop();
    nextPause_ = patience_.firstPause;
    if (!oldOwner.isEmpty()) {
        emit disappeared();
    }
    if (!newOwner.isEmpty()) {
        emit appeared();
        readAllLater();
    }
}

void BusRunningInstance::readAllLater() {
    if (pendingRead_) {
        return;
    }
    retry_->stop();
    pendingRead_ = new QDBusPendingCallWatcher(
        connection_.asyncCall(getAllCall(), static_cast<int>(patience_.answer.count())), this);
    connect(pendingRead_, &QDBusPendingCallWatcher::finished, this, &BusRunningInstance::onReadAll);
}

void BusRunningInstance::onReadAll(QDBusPendingCallWatcher* call) {
    call->deleteLater();
    if (call != pendingRead_) {
        return;
    }
    pendingRead_ = nullptr;
    const QDBusMessage reply = call->reply();
    QString why;
    const std::optional<QVariantMap> properties = readAllReply(reply, &why);
    std::optional<AddressStatus> status;
    if (properties) {
        status = statusproperties::toStatus(*properties, &why);
    }
    if (!status) {
        // Without a whole status every change is lost, so it is asked for until it comes. A
        // name without an owner is asked again when one appears.
        if (!hasNoOwner(reply)) {
            retry_->start(nextPause_);
            nextPause_ = std::min(nextPause_ * 2, patience_.longestPause);
        }
        return;
    }
    nextPause_ = patience_.firstPause;
    properties_ = *properties;
    emit statusChanged(*status);
}
