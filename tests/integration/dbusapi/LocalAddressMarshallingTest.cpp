// SPDX-License-Identifier: GPL-3.0-or-later
// The local addresses over a real bus connection and back; the status as properties and back;
// the same-user decision for Refresh.
#include "platform/linux/dbusapi/LocalAddressMarshalling.h"
#include "platform/linux/dbusapi/SameUser.h"
#include "platform/linux/dbusapi/StatusProperties.h"
#include "tests/integration/dbusapi/PublisherThread.h"
#include "tests/support/SessionBus.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace {

// Receives the one signal the test sends.
class Receiver : public QObject {
    Q_OBJECT
public:
    QList<QDBusMessage> messages;
public slots:
    void record(const QDBusMessage& message) { messages.append(message); }
};

TEST(LocalAddressMarshalling, ARecordListCrossesTheBusAsAnArrayOfThreeStrings) {
    testsupport::PrivateSessionBus bus;
    QString why;
    ASSERT_TRUE(bus.start(&why)) << qPrintable(why);
    registerLocalAddressTypes();
    QDBusConnection sender =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("marshal"));
    ASSERT_TRUE(sender.isConnected());
    Receiver receiver;
    ASSERT_TRUE(QDBusConnection::sessionBus().connect(
        sender.baseService(), QStringLiteral("/marshal"), QStringLiteral("org.tarnwick.Test"),
        QStringLiteral("List"), &receiver, SLOT(record(QDBusMessage))));

    const LocalAddressList sent{
        {QStringLiteral("enp3s0"), QStringLiteral("192.168.1.20"), QStringLiteral("Ethernet")},
        {QStringLiteral("wlan-café"), QStringLiteral("fe80::1%wlan-café"), QString()},
        {QString(), QString(), QStringLiteral("VPN")},
    };
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/marshal"), QStringLiteral("org.tarnwick.Test"), QStringLiteral("List"));
    signal << QVariant::fromValue(sent)
           << QVariant::fromValue(
                  QDBusVariant(QVariant::fromValue(LocalAddressList{sent.constFirst()})));
    ASSERT_TRUE(sender.send(signal));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !receiver.messages.isEmpty(); }));

    const QDBusMessage received = receiver.messages.constFirst();
    EXPECT_EQ(received.signature(), QStringLiteral("a(sss)v"));
    EXPECT_EQ(qdbus_cast<LocalAddressList>(received.arguments().value(0)), sent);
    const QVariant inVariant = received.arguments().value(1).value<QDBusVariant>().variant();
    EXPECT_EQ(qdbus_cast<LocalAddressList>(inVariant), LocalAddressList{sent.constFirst()});
    QDBusConnection::disconnectFromBus(QStringLiteral("marshal"));
}

TEST(StatusProperties, AStatusComesBackFromItsProperties) {
    AddressStatus withoutExternal = fullStatus();
    withoutExternal.external.reset();
    withoutExternal.lookupState = LookupState::Failed;
    AddressStatus lookingUp = withoutExternal;
    lookingUp.lookupState = LookupState::LookingUp;
    AddressStatus off = withoutExternal;
    off.lookupState = LookupState::Off;
    for (const AddressStatus& status :
         {fullStatus(), withoutExternal, lookingUp, off, AddressStatus{}}) {
        QString error;
        const std::optional<QVariantMap> properties =
            statusproperties::demarshal(statusproperties::fromStatus(status), &error);
        ASSERT_TRUE(properties) << qPrintable(error);
        EXPECT_EQ(statusproperties::toStatus(*properties, &error), status) << qPrintable(error);
    }
}

TEST(StatusProperties, WrongTypesAndMissingPropertiesAreRefusedWithTheirName) {
    QVariantMap properties = statusproperties::fromStatus(fullStatus());
    QString error;
    // Names outside the interface are not read at all.
    properties.insert(QStringLiteral("Extra"), 7);

    QVariantMap wrong = properties;
    wrong.insert(QStringLiteral("City"), 7);
    EXPECT_FALSE(statusproperties::demarshal(wrong, &error));
    EXPECT_EQ(error, QStringLiteral("City is not a string"));

    wrong = properties;
    wrong.insert(QStringLiteral("Reachable"), QStringLiteral("yes"));
    EXPECT_FALSE(statusproperties::demarshal(wrong, &error));
    EXPECT_EQ(error, QStringLiteral("Reachable is not a boolean"));

    wrong = properties;
    wrong.insert(QStringLiteral("LocalAddresses"), QStringList{QStringLiteral("enp3s0")});
    EXPECT_FALSE(statusproperties::demarshal(wrong, &error));
    EXPECT_EQ(error, QStringLiteral("LocalAddresses is not an array of (sss)"));

    QVariantMap missing = properties;
    missing.remove(QStringLiteral("Country"));
    const std::optional<QVariantMap> read = statusproperties::demarshal(missing, &error);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->contains(QStringLiteral("Extra")));
    EXPECT_FALSE(statusproperties::toStatus(*read, &error));
    EXPECT_EQ(error, QStringLiteral("Country is missing"));

    wrong = properties;
    wrong.insert(QStringLiteral("Expected"), 0);
    EXPECT_FALSE(statusproperties::demarshal(wrong, &error));
    EXPECT_EQ(error, QStringLiteral("Expected is not a boolean"));

    wrong = properties;
    wrong.insert(QStringLiteral("LookupState"), 2);
    EXPECT_FALSE(statusproperties::demarshal(wrong, &error));
    EXPECT_EQ(error, QStringLiteral("LookupState is not a string"));
}

// A program from before LookupState existed tells nothing of its lookup; one newer than this
// command may name a state it does not know. Neither is an error.
TEST(StatusProperties, AnAbsentOrUnknownLookupStateIsIdle) {
    AddressStatus failed = fullStatus();
    failed.external.reset();
    failed.lookupState = LookupState::Failed;
    QVariantMap absent = statusproperties::fromStatus(failed);
    absent.remove(QStringLiteral("LookupState"));
    QVariantMap unknown = statusproperties::fromStatus(failed);
    unknown.insert(QStringLiteral("LookupState"), QStringLiteral("asking-the-moon"));
    for (const QVariantMap& properties : {absent, unknown}) {
        QString error;
        const std::optional<QVariantMap> read = statusproperties::demarshal(properties, &error);
        ASSERT_TRUE(read) << qPrintable(error);
        const std::optional<AddressStatus> status = statusproperties::toStatus(*read, &error);
        ASSERT_TRUE(status) << qPrintable(error);
        EXPECT_EQ(status->lookupState, LookupState::Idle);
        EXPECT_TRUE(status->reachable);
        EXPECT_FALSE(status->external);
    }
}

// A program from before CountryCode existed: its address comes without a code, not as an error.
TEST(StatusProperties, AStatusWithoutCountryCodeHasNone) {
    QVariantMap properties = statusproperties::fromStatus(fullStatus());
    ASSERT_EQ(properties.value(QStringLiteral("CountryCode")), QVariant(QStringLiteral("CH")));
    properties.remove(QStringLiteral("CountryCode"));
    QString error;
    const std::optional<QVariantMap> read = statusproperties::demarshal(properties, &error);
    ASSERT_TRUE(read) << qPrintable(error);
    const std::optional<AddressStatus> status = statusproperties::toStatus(*read, &error);
    ASSERT_TRUE(status) << qPrintable(error);
    ASSERT_TRUE(status->external);
    EXPECT_EQ(status->external->countryCode, QString());
    EXPECT_EQ(status->external->country, QStringLiteral("Switzerland"));

    QVariantMap wrong = statusproperties::fromStatus(fullStatus());
    wrong.insert(QStringLiteral("CountryCode"), 41);
    EXPECT_FALSE(statusproperties::demarshal(wrong, &error));
    EXPECT_EQ(error, QStringLiteral("CountryCode is not a string"));
}

// A program from before the warning existed does not have Expected: it warns of nothing.
TEST(StatusProperties, AStatusWithoutExpectedIsExpected) {
    QVariantMap properties = statusproperties::fromStatus(fullStatus());
    properties.remove(QStringLiteral("Expected"));
    QString error;
    const std::optional<AddressStatus> status = statusproperties::toStatus(properties, &error);
    ASSERT_TRUE(status) << qPrintable(error);
    EXPECT_TRUE(status->expected);
    EXPECT_EQ(status->external, fullStatus().external);
}

QDBusMessage unixUserReply(const QVariantList& arguments) {
    return QDBusMessage::createMethodCall(
               QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
               QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixUser"))
        .createReply(arguments);
}

TEST(SameUser, OnlyTheBusNamingThisUserLetsACallerRefresh) {
    constexpr uint kOwn = 1000;
    EXPECT_TRUE(isSameUser(unixUserReply({kOwn}), kOwn));
    EXPECT_FALSE(isSameUser(unixUserReply({1001u}), kOwn));
    EXPECT_FALSE(isSameUser(unixUserReply({0u}), kOwn));
    // Answers that do not say who the caller is refuse it.
    EXPECT_FALSE(isSameUser(unixUserReply({QStringLiteral("1000")}), kOwn));
    EXPECT_FALSE(isSameUser(unixUserReply({}), kOwn));
    EXPECT_FALSE(isSameUser(unixUserReply({kOwn, kOwn}), kOwn));
    EXPECT_FALSE(isSameUser(
        QDBusMessage::createError(QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
                                  QStringLiteral("gone")),
        kOwn));
}

}  // namespace

#include "LocalAddressMarshallingTest.moc"
