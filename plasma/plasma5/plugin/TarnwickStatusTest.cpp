// SPDX-License-Identifier: GPL-3.0-or-later
// The widget's status object on a bus of its own, fed by the stand-in status owner of the
// integration tests: it reads the owner once, then follows what the owner announces, and
// knows when the owner goes and comes back.
#include "TarnwickStatus.h"

#include <QDBusConnection>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

class TarnwickStatusTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        bus_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        bus_.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--print-address=1")});
        QVERIFY(bus_.waitForReadyRead(10000));
        address_ = QString::fromUtf8(bus_.readLine()).trimmed();
        QVERIFY(!address_.isEmpty());
    }

    void cleanupTestCase() {
        QDBusConnection::disconnectFromBus(QStringLiteral("status-test"));
        bus_.terminate();
        bus_.waitForFinished(5000);
    }

    void followsTheOwnerFromStartToEnd() {
        QDBusConnection connection =
            QDBusConnection::connectToBus(address_, QStringLiteral("status-test"));
        QVERIFY(connection.isConnected());
        TarnwickStatus status(connection, nullptr);
        QCOMPARE(status.state(), QStringLiteral("not-running"));

        QProcess owner;
        startOwner(owner);
        QTRY_VERIFY(status.running());
        QCOMPARE(status.state(), QStringLiteral("address"));
        QCOMPARE(status.externalAddress(), QStringLiteral("203.0.113.7"));
        QCOMPARE(status.organisation(), QStringLiteral("Example Networks"));
        QCOMPARE(status.city(), QStringLiteral("Leeds"));
        QVERIFY(status.expected());
        const QVariantMap line = status.localAddresses().value(0).toMap();
        QCOMPARE(line.value(QStringLiteral("interface")).toString(), QStringLiteral("eth0"));
        QCOMPARE(line.value(QStringLiteral("address")).toString(), QStringLiteral("192.0.2.10"));
        QCOMPARE(line.value(QStringLiteral("kind")).toString(), QStringLiteral("Ethernet"));
        QCOMPARE(line.value(QStringLiteral("up")).toBool(), true);

        // Each announced change, in turn, and the state it leaves.
        const QList<std::pair<QByteArray, QString>> steps = {
            {"ExternalAddress 198.51.100.4\n", QStringLiteral("address")},
            {"LookupState off\nExternalAddress \n", QStringLiteral("off")},
            {"LookupState failed\n", QStringLiteral("failed")},
            {"LookupState looking-up\n", QStringLiteral("looking-up")},
            {"LookupState something-new\n", QStringLiteral("looking-up")},
            {"ExternalAddress 203.0.113.9\nLookupState \n", QStringLiteral("address")},
        };
        for (const auto& [input, state] : steps) {
            owner.write(input);
            QTRY_COMPARE(status.state(), state);
        }
        QCOMPARE(status.externalAddress(), QStringLiteral("203.0.113.9"));

        // The owner goes: nothing of it is kept.
        owner.closeWriteChannel();
        QVERIFY(owner.waitForFinished(10000));
        QTRY_COMPARE(status.state(), QStringLiteral("not-running"));
        QVERIFY(status.externalAddress().isEmpty());
        QVERIFY(status.localAddresses().isEmpty());

        // A new owner is read afresh.
        QProcess again;
        startOwner(again);
        QTRY_COMPARE(status.externalAddress(), QStringLiteral("203.0.113.7"));
        again.closeWriteChannel();
        QVERIFY(again.waitForFinished(10000));
    }

private:
    void startOwner(QProcess& owner) {
        owner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        owner.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral(TARNWICK_STATUS_OWNER), address_});
        QVERIFY(owner.waitForStarted(10000));
        while (!owner.canReadLine() && owner.waitForReadyRead(10000)) {
        }
        QCOMPARE(owner.readLine().trimmed(), QByteArray("owned"));
    }

    QProcess bus_;
    QString address_;
};

QTEST_GUILESS_MAIN(TarnwickStatusTest)
#include "TarnwickStatusTest.moc"
