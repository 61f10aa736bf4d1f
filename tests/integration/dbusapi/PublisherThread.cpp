// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/integration/dbusapi/PublisherThread.h"

#include "platform/linux/dbusapi/BusNames.h"
#include "platform/linux/dbusapi/BusStatusPublisher.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QMetaObject>

PublisherThread::PublisherThread() : context_(new QObject) {
    context_->moveToThread(&thread_);
    thread_.start();
}

PublisherThread::~PublisherThread() {
    stop();
    thread_.quit();
    thread_.wait();
    // Deleted once its thread has ended: a deleteLater posted before the quit may never run.
    delete context_;
}

bool PublisherThread::start(QString* why, Claim claim) {
    static std::atomic<int> connections{0};
    connectionName_ = QStringLiteral("publisher-%1").arg(++connections);
    bool started = false;
    QMetaObject::invokeMethod(
        context_,
        [this, why, claim, &started] {
            QDBusConnection connection =
                QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_);
            if (!connection.isConnected()) {
                *why = connection.lastError().message();
                return;
            }
            publisher_ = new BusStatusPublisher(connection);
            QObject::connect(publisher_, &BusStatusPublisher::refreshRequested, publisher_,
                             [this] { ++refreshes_; });
            QObject::connect(publisher_, &BusStatusPublisher::copyRequested, publisher_,
                             [this](const QString& address) {
                                 const QMutexLocker lock(&copiesLock_);
                                 copies_.append(address);
                             });
            const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
                connection.interface()->registerService(
                    tarnwickbus::serviceName(),
                    claim == Claim::TakeOver ? QDBusConnectionInterface::ReplaceExistingService
                                             : QDBusConnectionInterface::DontQueueService,
                    claim == Claim::Yield ? QDBusConnectionInterface::AllowReplacement
                                          : QDBusConnectionInterface::DontAllowReplacement);
            if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
                *why = QStringLiteral("the name is taken: ") + reply.error().message();
                return;
            }
            uniqueName_ = connection.baseService();
            started = publisher_->isRegistered();
        },
        Qt::BlockingQueuedConnection);
    return started;
}

void PublisherThread::stop() {
    if (connectionName_.isEmpty()) {
        return;
    }
    QMetaObject::invokeMethod(
        context_,
        [this] {
            delete publisher_;
            publisher_ = nullptr;
            QDBusConnection::disconnectFromBus(connectionName_);
        },
        Qt::BlockingQueuedConnection);
    connectionName_.clear();
}

QStringList PublisherThread::copies() const {
    const QMutexLocker lock(&copiesLock_);
    return copies_;
}

void PublisherThread::publish(const AddressStatus& status) {
    QMetaObject::invokeMethod(
        context_, [this, status] { publisher_->publish(status); }, Qt::BlockingQueuedConnection);
}

void PublisherThread::run(const std::function<void(QDBusConnection&)>& work) {
    QMetaObject::invokeMethod(
        context_,
        [this, &work] {
            QDBusConnection connection(connectionName_);
            work(connection);
        },
        Qt::BlockingQueuedConnection);
}

bool PropertiesChangedRecorder::listen() {
    return QDBusConnection::sessionBus().connect(
        QString(), tarnwickbus::objectPath(), tarnwickbus::propertiesInterface(),
        QStringLiteral("PropertiesChanged"), this, SLOT(record(QDBusMessage)));
}

AddressStatus fullStatus() {
    AddressStatus status;
    status.local = {
        // In use, so that it is seen to go over the bus too.
        {QStringLiteral("enp3s0"), QStringLiteral("192.168.1.20"), QStringLiteral("Ethernet"), true,
         true},
        // Down, so that the state is seen to go over the bus beside the a(sss).
        {QStringLiteral("wlp2s0"), QStringLiteral("10.0.0.7"), QStringLiteral("WiFi"), false},
        {QStringLiteral("br-lan"), QStringLiteral("172.16.0.1"), QString()},
    };
    status.external = ExternalAddressRecord{
        QStringLiteral("203.0.113.7"), QStringLiteral("Example Net Ltd"), QStringLiteral("Zürich"),
        QStringLiteral("Switzerland"), QStringLiteral("example.test"),    QStringLiteral("CH")};
    status.externalV6 = QStringLiteral("2001:db8::7");
    status.reachable = true;
    // Not the default, so that it is seen to go over the bus.
    status.expected = false;
    return status;
}
