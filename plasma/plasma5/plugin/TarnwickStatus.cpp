// SPDX-License-Identifier: GPL-3.0-or-later
#include "TarnwickStatus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QProcess>

namespace {

const QString kService = QStringLiteral("org.tarnwick.Tarnwick");
const QString kPath = QStringLiteral("/org/tarnwick/Tarnwick");
const QString kInterface = QStringLiteral("org.tarnwick.Tarnwick1");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// a(sss) arrives unmarshalled as a QDBusArgument; anything else of that name reads as none.
QVariantList readLocalAddresses(const QVariant& value) {
    QVariantList addresses;
    if (value.userType() != qMetaTypeId<QDBusArgument>()) {
        return addresses;
    }
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("a(sss)")) {
        return addresses;
    }
    argument.beginArray();
    while (!argument.atEnd()) {
        QString interface;
        QString address;
        QString kind;
        argument.beginStructure();
        argument >> interface >> address >> kind;
        argument.endStructure();
        addresses.append(QVariantMap{{QStringLiteral("interface"), interface},
                                     {QStringLiteral("address"), address},
                                     {QStringLiteral("kind"), kind}});
    }
    argument.endArray();
    return addresses;
}

}  // namespace

TarnwickStatus::TarnwickStatus(QObject* parent)
    : TarnwickStatus(QDBusConnection::sessionBus(), parent) {}

TarnwickStatus::TarnwickStatus(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), bus_(bus) {
    watcher_ =
        new QDBusServiceWatcher(kService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                if (newOwner.isEmpty()) {
                    setRunning(false);
                } else {
                    readAll();
                }
            });
    // Matched by the well-known name: the bus daemon delivers the owner's signals to it.
    bus_.connect(kService, kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                 SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    readAll();
}

void TarnwickStatus::readAll() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kProperties, QStringLiteral("GetAll"));
    call << kInterface;
    const int read = ++reads_;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, read](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                if (read != reads_) {
                    return;
                }
                const QDBusPendingReply<QVariantMap> reply = *finished;
                if (reply.isError()) {
                    // No owner, or one that does not answer as Tarnwick: shown as not running.
                    setRunning(false);
                    return;
                }
                values_ = reply.value();
                localAddresses_ =
                    readLocalAddresses(values_.value(QStringLiteral("LocalAddresses")));
                running_ = true;
                emit changed();
            });
}

void TarnwickStatus::onPropertiesChanged(const QString& interface, const QVariantMap& values,
                                         const QStringList& invalidated) {
    if (interface != kInterface || !running_) {
        return;
    }
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        values_.insert(it.key(), it.value());
        if (it.key() == QLatin1String("LocalAddresses")) {
            localAddresses_ = readLocalAddresses(it.value());
        }
    }
    if (!invalidated.isEmpty()) {
        readAll();
    }
    emit changed();
}

void TarnwickStatus::setRunning(bool running) {
    if (running_ == running && (running || values_.isEmpty())) {
        return;
    }
    running_ = running;
    if (!running) {
        values_.clear();
        localAddresses_.clear();
    }
    emit changed();
}

QString TarnwickStatus::text(const QString& name) const {
    return values_.value(name).toString();
}

bool TarnwickStatus::expected() const {
    return values_.value(QStringLiteral("Expected"), true).toBool();
}

QString TarnwickStatus::state() const {
    if (!running_) {
        return QStringLiteral("not-running");
    }
    const QString lookup = text(QStringLiteral("LookupState"));
    if (lookup == QLatin1String("off")) {
        return QStringLiteral("off");
    }
    if (!values_.value(QStringLiteral("Reachable")).toBool()) {
        return QStringLiteral("not-connected");
    }
    if (!externalAddress().isEmpty()) {
        return QStringLiteral("address");
    }
    if (lookup == QLatin1String("failed")) {
        return QStringLiteral("failed");
    }
    return QStringLiteral("looking-up");
}

QVariantList TarnwickStatus::localAddresses() const {
    const QStringList down = values_.value(QStringLiteral("DownInterfaces")).toStringList();
    const QStringList inUse = values_.value(QStringLiteral("AddressesInUse")).toStringList();
    QVariantList lines;
    for (const QVariant& entry : localAddresses_) {
        QVariantMap line = entry.toMap();
        line.insert(QStringLiteral("up"),
                    !down.contains(line.value(QStringLiteral("interface")).toString()));
        line.insert(QStringLiteral("inUse"),
                    inUse.contains(line.value(QStringLiteral("address")).toString()));
        lines.append(line);
    }
    return lines;
}

void TarnwickStatus::copyExternal() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Copy"));
    call << QStringLiteral("external");
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<QString> reply = *finished;
                if (reply.isError()) {
                    emit copyFailed(reply.error().message());
                } else {
                    emit copied(reply.value());
                }
            });
}

bool TarnwickStatus::start() {
    return QProcess::startDetached(QStringLiteral("tarnwick"), {});
}
