// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/sni/DBusMenuTypes.h"
#include "platform/linux/sni/SniTypes.h"
#include "tests/support/SessionBus.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>
#include <memory>
#include <optional>

namespace snitest {

inline const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");
inline const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
inline const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

// A host's view of the bus: a connection of its own, calls that serve the event loop while
// they wait (the exported objects live on this thread too), and the signals it has seen.
class HostConnection : public QObject {
    Q_OBJECT
public:
    HostConnection();
    ~HostConnection() override;

    QDBusConnection& bus() { return bus_; }
    QDBusMessage call(const QString& service, const QString& path, const QString& interface,
                      const QString& method, const QVariantList& arguments = {});
    QVariant property(const QString& service, const QString& path, const QString& interface,
                      const QString& name);
    std::optional<QVariant> tryProperty(const QString& service, const QString& path,
                                        const QString& interface, const QString& name);
    // GetLayout(0, -1, []) of the menu at service /MenuBar; fails the test on an error reply.
    DBusMenuLayoutItem layout(const QString& service, uint* revision = nullptr);
    // The watcher's list; empty while it does not answer.
    QStringList registeredItems();
    std::optional<QStringList> tryRegisteredItems();
    bool hasOwner(const QString& name);

    // Every signal of the given interface and member that reached this connection.
    void listen(const QString& service, const QString& path, const QString& interface,
                const QString& member);
    QList<QDBusMessage> signalsNamed(const QString& member) const;
    void clearSignals() { received_.clear(); }

private slots:
    void onSignal(const QDBusMessage& message);

private:
    QDBusConnection bus_;
    QList<QDBusMessage> received_;
};

// The real StatusNotifierWatcher from Debian, started and stopped by the test.
class Watcher {
public:
    ~Watcher() { stop(); }
    // runAs: the file name the watcher runs under (as another host's program would), or none.
    bool start(HostConnection& host, QString* why, const QString& runAs = {});
    void stop();
    qint64 pid() const { return process_ ? process_->processId() : 0; }

private:
    std::unique_ptr<QProcess> process_;
    QTemporaryDir alias_;
};

// A test on a private session bus of its own.
class PrivateBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString why;
        ASSERT_TRUE(bus_.start(&why)) << why.toStdString();
        registerSniTypes();
        host_ = std::make_unique<HostConnection>();
        ASSERT_TRUE(host_->bus().isConnected());
    }
    void TearDown() override { host_.reset(); }

    testsupport::PrivateSessionBus bus_;
    std::unique_ptr<HostConnection> host_;
};

// The build tree: the program, and the bundle's resources.
QString buildDir();

// The menu's items as "label|flags" strings in order; flags: d disabled, h hidden, s separator.
QStringList describe(const DBusMenuLayoutItem& root);
QVariant unwrap(const QVariant& value);

}  // namespace snitest
