// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Pieces the status-menu benches share: the real StatusNotifierItem as the status bar's item,
// and a host's calls over the bus, answered while this thread serves its event loop.

#include "platform/StatusItem.h"
#include "platform/linux/sni/SniStatusItem.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QVariantList>

#include <memory>

namespace bench {

// Gives the program's own StatusNotifierItem, on the session bus of the moment. An item serves
// fixed object paths, so each one gets a connection of its own: a bench keeps several menus
// alive at once, where the program has one.
class SniStatusBar final : public StatusBar {
public:
    std::unique_ptr<StatusItem> createStatusItem() override {
        // Named across every status bar of the process: a name in use gives its connection.
        static int items = 0;
        const QDBusConnection connection = QDBusConnection::connectToBus(
            QDBusConnection::SessionBus, QStringLiteral("bench-item-%1").arg(++items));
        auto item =
            std::make_unique<SniStatusItem>(QStringLiteral("org.tarnwick.Bench"), connection);
        lastItem = item.get();
        return item;
    }
    SniStatusItem* lastItem = nullptr;
};

inline const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");

// A host's connection of its own to the session bus. The item lives on this thread too, so a
// call waits in an event loop, never blocked.
class Host {
public:
    Host()
        : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                             QStringLiteral("bench-host"))) {}
    ~Host() {
        bus_ = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(QStringLiteral("bench-host"));
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    bool isConnected() const { return bus_.isConnected(); }

    // A method of the menu at service /MenuBar; the reply, or an error message.
    QDBusMessage callMenu(const QString& service, const QString& method,
                          const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            service, QString::fromLatin1(SniStatusItem::kMenuPath), kMenuInterface, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = bus_.asyncCall(message, 60000);
        // A watcher of a call that has finished already still signals, from the event loop.
        QDBusPendingCallWatcher watcher(pending);
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        loop.exec();
        return pending.reply();
    }

private:
    QDBusConnection bus_;
};

}  // namespace bench
