// SPDX-License-Identifier: GPL-3.0-or-later
// The program's org.tarnwick.Tarnwick1 object on a private session bus, seen by clients on
// another connection: one generated from the interface's XML, Introspect, PropertiesChanged.
#include "platform/linux/dbusapi/BusNames.h"
#include "platform/linux/dbusapi/BusStatusPublisher.h"
#include "platform/linux/dbusapi/LocalAddressMarshalling.h"
#include "tests/integration/dbusapi/PublisherThread.h"
#include "tests/integration/dbusapi/tarnwick1_interface.h"
#include "tests/support/SessionBus.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QFile>
#include <QMap>
#include <QXmlStreamReader>

#include <ostream>

namespace {

class BusStatusPublisherTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString why;
        ASSERT_TRUE(bus.start(&why)) << qPrintable(why);
        registerLocalAddressTypes();
        ASSERT_TRUE(publisher.start(&why)) << qPrintable(why);
    }

    OrgTarnwickTarnwick1Interface client() const {
        return OrgTarnwickTarnwick1Interface(tarnwickbus::serviceName(), tarnwickbus::objectPath(),
                                             QDBusConnection::sessionBus());
    }

    testsupport::PrivateSessionBus bus;
    PublisherThread publisher;
};

TEST_F(BusStatusPublisherTest, AGeneratedClientReadsEveryPropertyWithItsDeclaredType) {
    const AddressStatus status = fullStatus();
    publisher.publish(status);
    const OrgTarnwickTarnwick1Interface tarnwick = client();

    EXPECT_EQ(tarnwick.externalAddress(), QStringLiteral("203.0.113.7"));
    EXPECT_EQ(tarnwick.organisation(), QStringLiteral("Example Net Ltd"));
    EXPECT_EQ(tarnwick.city(), QStringLiteral("Zürich"));
    EXPECT_EQ(tarnwick.country(), QStringLiteral("Switzerland"));
    EXPECT_EQ(tarnwick.source(), QStringLiteral("example.test"));
    EXPECT_TRUE(tarnwick.reachable());
    // The a(sss) as it always was: the down state goes in a property of its own.
    LocalAddressList wire = status.local;
    ASSERT_FALSE(wire[1].up);
    wire[1].up = true;
    // So does the address in use.
    ASSERT_TRUE(wire[0].inUse);
    wire[0].inUse = false;
    EXPECT_EQ(tarnwick.localAddresses(), wire);
    EXPECT_EQ(tarnwick.property("AddressesInUse").toStringList(), QStringList{"192.168.1.20"});
    EXPECT_EQ(tarnwick.externalAddressV6(), QStringLiteral("2001:db8::7"));
    EXPECT_FALSE(tarnwick.expected());
    EXPECT_EQ(tarnwick.lookupState(), QString());
    EXPECT_EQ(tarnwick.downInterfaces(), QStringList{QStringLiteral("wlp2s0")});
    EXPECT_TRUE(tarnwick.lastError().type() == QDBusError::NoError)
        << qPrintable(tarnwick.lastError().message());
}

TEST_F(BusStatusPublisherTest, WithoutAnExternalAddressItsFieldsAreEmpty) {
    AddressStatus status = fullStatus();
    publisher.publish(status);
    status.external.reset();
    status.externalV6.clear();
    status.local.clear();
    status.reachable = false;
    status.expected = true;
    status.lookupState = LookupState::Failed;
    publisher.publish(status);
    const OrgTarnwickTarnwick1Interface tarnwick = client();

    for (const QString& text :
         {tarnwick.externalAddress(), tarnwick.organisation(), tarnwick.city(), tarnwick.country(),
          tarnwick.source(), tarnwick.externalAddressV6()}) {
        EXPECT_EQ(text, QString());
    }
    EXPECT_FALSE(tarnwick.reachable());
    EXPECT_TRUE(tarnwick.expected());
    EXPECT_EQ(tarnwick.lookupState(), QStringLiteral("failed"));
    EXPECT_TRUE(tarnwick.localAddresses().isEmpty());
    EXPECT_TRUE(tarnwick.downInterfaces().isEmpty());
    EXPECT_TRUE(tarnwick.lastError().type() == QDBusError::NoError)
        << qPrintable(tarnwick.lastError().message());
}

// An interface's members as introspection data declares them: kind and name, to the type and
// access of a property, or the arguments of a method or signal.
using Members = QMap<QString, QString>;

Members membersOf(const QByteArray& xml, const QString& interface) {
    Members members;
    QXmlStreamReader reader(xml);
    bool inside = false;
    QString member;
    while (!reader.atEnd()) {
        reader.readNext();
        const auto name = reader.name();
        const QXmlStreamAttributes attributes = reader.attributes();
        if (reader.isStartElement() && name == QLatin1String("interface")) {
            inside = attributes.value(QLatin1String("name")) == interface;
        } else if (reader.isEndElement() && name == QLatin1String("interface")) {
            inside = false;
        } else if (inside && reader.isStartElement() && name == QLatin1String("property")) {
            members.insert(
                QStringLiteral("property %1").arg(attributes.value(QLatin1String("name"))),
                QStringLiteral("%1 %2").arg(attributes.value(QLatin1String("type")),
                                            attributes.value(QLatin1String("access"))));
        } else if (inside && reader.isStartElement() &&
                   (name == QLatin1String("method") || name == QLatin1String("signal"))) {
            member = QStringLiteral("%1 %2").arg(name, attributes.value(QLatin1String("name")));
            members.insert(member, QString());
        } else if (inside && reader.isStartElement() && name == QLatin1String("arg")) {
            members[member] +=
                QStringLiteral("%1:%2 ").arg(attributes.value(QLatin1String("direction")),
                                             attributes.value(QLatin1String("type")));
        }
    }
    EXPECT_FALSE(reader.hasError()) << qPrintable(reader.errorString());
    return members;
}

TEST_F(BusStatusPublisherTest, TheLiveObjectDeclaresWhatTheInterfaceFileDeclares) {
    QFile file(QStringLiteral(TARNWICK_DBUS_INTERFACE_XML));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
    const Members declared = membersOf(file.readAll(), tarnwickbus::interfaceName());

    const QDBusMessage reply = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        tarnwickbus::serviceName(), tarnwickbus::objectPath(),
        QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect")));
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << qPrintable(reply.errorMessage());
    const Members live =
        membersOf(reply.arguments().value(0).toString().toUtf8(), tarnwickbus::interfaceName());

    EXPECT_EQ(declared.size(), 15);
    EXPECT_EQ(declared.value(QStringLiteral("property CountryCode")), QStringLiteral("s read"));
    EXPECT_EQ(declared.value(QStringLiteral("property LookupState")), QStringLiteral("s read"));
    EXPECT_EQ(declared.value(QStringLiteral("property Expected")), QStringLiteral("b read"));
    EXPECT_EQ(declared.value(QStringLiteral("property LocalAddresses")),
              QStringLiteral("a(sss) read"));
    EXPECT_EQ(declared.value(QStringLiteral("property DownInterfaces")), QStringLiteral("as read"));
    EXPECT_EQ(declared.value(QStringLiteral("property AddressesInUse")), QStringLiteral("as read"));
    EXPECT_EQ(declared.value(QStringLiteral("method Copy")), QStringLiteral("out:s in:s "));
    EXPECT_EQ(live, declared);
}

// Scripts are written from the README: it must show the interface as installed.
TEST(InterfaceDescription, TheReadmeShowsTheInstalledFileAsItIs) {
    QFile file(QStringLiteral(TARNWICK_DBUS_INTERFACE_XML));
    QFile readme(QStringLiteral(TARNWICK_TEST_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly)) << qPrintable(readme.fileName());
    EXPECT_TRUE(readme.readAll().contains("```xml\n" + file.readAll() + "```\n"));
}

// One publish after a status with every field set, and the properties its signal must carry.
struct ChangeCase {
    const char* name;
    std::function<void(AddressStatus&)> change;
    QVariantMap expected;
};

void PrintTo(const ChangeCase& change, std::ostream* out) {
    *out << change.name;
}

QVariant localList(const LocalAddressList& list) {
    return QVariant::fromValue(list);
}

const LocalAddressList kOtherLocal{
    {QStringLiteral("enp3s0"), QStringLiteral("192.168.1.21"), QStringLiteral("Ethernet")},
    {QStringLiteral("tun0"), QStringLiteral("10.8.0.2"), QStringLiteral("VPN")},
};

// Each interface once, in the order of the addresses.
const LocalAddressList kTwoDown{
    {QStringLiteral("tun0"), QStringLiteral("10.8.0.2"), QStringLiteral("VPN"), false},
    {QStringLiteral("enp3s0"), QStringLiteral("192.168.1.21"), QStringLiteral("Ethernet")},
    {QStringLiteral("br-lan"), QStringLiteral("172.16.0.1"), QString(), false},
    {QStringLiteral("tun0"), QStringLiteral("10.8.0.3"), QStringLiteral("VPN"), false},
};

const ChangeCase kChanges[] = {
    {"CityOnly",
     [](AddressStatus& s) { s.external->city = QStringLiteral("Basel"); },
     {{QStringLiteral("City"), QStringLiteral("Basel")}}},
    {"CountryCodeOnly",
     [](AddressStatus& s) { s.external->countryCode = QStringLiteral("LI"); },
     {{QStringLiteral("CountryCode"), QStringLiteral("LI")}}},
    {"LocalAddresses",
     [](AddressStatus& s) { s.local = kOtherLocal; },
     {{QStringLiteral("LocalAddresses"), localList(kOtherLocal)},
      {QStringLiteral("DownInterfaces"), QStringList()},
      {QStringLiteral("AddressesInUse"), QStringList()}}},
    // The route now leaves by the bridge: the a(sss) stays as it was.
    {"InUseMoves",
     [](AddressStatus& s) {
         s.local[0].inUse = false;
         s.local[2].inUse = true;
     },
     {{QStringLiteral("AddressesInUse"), QStringList{"172.16.0.1"}}}},
    // The a(sss) does not change, so it is not announced.
    {"AnotherInterfaceDown",
     [](AddressStatus& s) { s.local[0].up = false; },
     {{QStringLiteral("DownInterfaces"), QStringList{"enp3s0", "wlp2s0"}}}},
    {"UpAgain",
     [](AddressStatus& s) { s.local[1].up = true; },
     {{QStringLiteral("DownInterfaces"), QStringList()}}},
    {"AddressesAndStates",
     [](AddressStatus& s) { s.local = kTwoDown; },
     {{QStringLiteral("LocalAddresses"), localList([] {
           LocalAddressList wire = kTwoDown;
           for (LocalAddressRecord& record : wire) {
               record.up = true;
           }
           return wire;
       }())},
      {QStringLiteral("DownInterfaces"), QStringList{"tun0", "br-lan"}},
      {QStringLiteral("AddressesInUse"), QStringList()}}},
    {"ExternalGone",
     [](AddressStatus& s) { s.external.reset(); },
     {{QStringLiteral("ExternalAddress"), QString()},
      {QStringLiteral("Organisation"), QString()},
      {QStringLiteral("City"), QString()},
      {QStringLiteral("Country"), QString()},
      {QStringLiteral("Source"), QString()},
      {QStringLiteral("CountryCode"), QString()}}},
    {"ReachableOnly",
     [](AddressStatus& s) { s.reachable = false; },
     {{QStringLiteral("Reachable"), false}}},
    {"NewAddressSameService",
     [](AddressStatus& s) {
         s.external->ip = QStringLiteral("198.51.100.4");
         s.external->organisation.clear();
     },
     {{QStringLiteral("ExternalAddress"), QStringLiteral("198.51.100.4")},
      {QStringLiteral("Organisation"), QString()}}},
    {"ExternalV6Gone",
     [](AddressStatus& s) { s.externalV6.clear(); },
     {{QStringLiteral("ExternalAddressV6"), QString()}}},
    {"ExpectedAgain",
     [](AddressStatus& s) { s.expected = true; },
     {{QStringLiteral("Expected"), true}}},
    {"LookupFailed",
     [](AddressStatus& s) {
         s.external.reset();
         s.lookupState = LookupState::Failed;
     },
     {{QStringLiteral("ExternalAddress"), QString()},
      {QStringLiteral("Organisation"), QString()},
      {QStringLiteral("City"), QString()},
      {QStringLiteral("Country"), QString()},
      {QStringLiteral("Source"), QString()},
      {QStringLiteral("CountryCode"), QString()},
      {QStringLiteral("LookupState"), QStringLiteral("failed")}}},
    {"LookingUpOnly",
     [](AddressStatus& s) { s.lookupState = LookupState::LookingUp; },
     {{QStringLiteral("LookupState"), QStringLiteral("looking-up")}}},
};

class PropertiesChangedTest : public BusStatusPublisherTest,
                              public ::testing::WithParamInterface<ChangeCase> {};

// The a{sv} of a PropertiesChanged, with LocalAddresses read into its own type.
QVariantMap changedProperties(const QDBusMessage& message) {
    QVariantMap changed;
    message.arguments().value(1).value<QDBusArgument>() >> changed;
    if (changed.contains(QStringLiteral("LocalAddresses"))) {
        const auto list = changed.value(QStringLiteral("LocalAddresses")).value<QDBusArgument>();
        EXPECT_EQ(list.currentSignature(), QStringLiteral("a(sss)"));
        changed.insert(QStringLiteral("LocalAddresses"),
                       localList(qdbus_cast<LocalAddressList>(list)));
    }
    return changed;
}

TEST_P(PropertiesChangedTest, OnePerChangingPublishWithTheChangedPropertiesAlone) {
    PropertiesChangedRecorder recorder;
    ASSERT_TRUE(recorder.listen());
    const AddressStatus before = fullStatus();
    publisher.publish(before);
    ASSERT_TRUE(testsupport::waitUntil([&] { return recorder.messages.size() == 1; }));
    recorder.messages.clear();

    AddressStatus after = before;
    GetParam().change(after);
    publisher.publish(after);
    publisher.publish(after);
    // A last change of its own: the signals of one sender arrive in order, so once it is here
    // anything the identical publish had sent would be too.
    AddressStatus last = after;
    last.externalV6 = QStringLiteral("2001:db8::1:5");
    publisher.publish(last);
    ASSERT_TRUE(testsupport::waitUntil([&] { return recorder.messages.size() >= 2; }));

    ASSERT_EQ(recorder.messages.size(), 2);
    const QDBusMessage& signal = recorder.messages.at(0);
    EXPECT_EQ(signal.service(), publisher.uniqueName());
    EXPECT_EQ(signal.path(), tarnwickbus::objectPath());
    EXPECT_EQ(signal.signature(), QStringLiteral("sa{sv}as"));
    EXPECT_EQ(signal.arguments().value(0).toString(), tarnwickbus::interfaceName());
    EXPECT_EQ(changedProperties(signal), GetParam().expected);
    EXPECT_TRUE(signal.arguments().value(2).toStringList().isEmpty());
    EXPECT_EQ(changedProperties(recorder.messages.at(1)),
              (QVariantMap{{QStringLiteral("ExternalAddressV6"), last.externalV6}}));
}

INSTANTIATE_TEST_SUITE_P(Changes, PropertiesChangedTest, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<ChangeCase>& tested) {
                             return std::string(tested.param.name);
                         });

TEST_F(BusStatusPublisherTest, RefreshFromTheSameUserAsksForOneRefresh) {
    OrgTarnwickTarnwick1Interface tarnwick = client();
    QDBusPendingReply<> reply = tarnwick.Refresh();
    reply.waitForFinished();
    ASSERT_FALSE(reply.isError()) << qPrintable(reply.error().message());
    EXPECT_EQ(publisher.refreshes(), 1);

    reply = tarnwick.Refresh();
    reply.waitForFinished();
    ASSERT_FALSE(reply.isError()) << qPrintable(reply.error().message());
    EXPECT_EQ(publisher.refreshes(), 2);
}

// What Copy answers is what the properties show when it is served, and only an answer with an
// address copies anything.
TEST_F(BusStatusPublisherTest, CopyFromTheSameUserCopiesTheAddressItAnswers) {
    AddressStatus status = fullStatus();
    for (LocalAddressRecord& record : status.local) {
        record.inUse = false;
    }
    status.local[2].inUse = true;
    publisher.publish(status);
    OrgTarnwickTarnwick1Interface tarnwick = client();

    QDBusPendingReply<QString> reply = tarnwick.Copy(QStringLiteral("external"));
    reply.waitForFinished();
    ASSERT_FALSE(reply.isError()) << qPrintable(reply.error().message());
    EXPECT_EQ(reply.value(), QStringLiteral("203.0.113.7"));
    reply = tarnwick.Copy(QStringLiteral("local"));
    reply.waitForFinished();
    ASSERT_FALSE(reply.isError()) << qPrintable(reply.error().message());
    EXPECT_EQ(reply.value(), QStringLiteral("172.16.0.1")) << "the one in use, not the first";
    EXPECT_EQ(publisher.copies(), (QStringList{"203.0.113.7", "172.16.0.1"}));
}

TEST_F(BusStatusPublisherTest, CopyWithoutTheAddressOrWithAnotherWordIsAnErrorAndCopiesNothing) {
    AddressStatus status;
    status.local = {
        {QStringLiteral("tun0"), QStringLiteral("10.8.0.2"), QStringLiteral("VPN"), false}};
    publisher.publish(status);
    OrgTarnwickTarnwick1Interface tarnwick = client();
    // the word -> the error's name
    const std::pair<const char*, QString> cases[] = {
        {"external", QStringLiteral("org.tarnwick.Tarnwick1.Error.NothingToCopy")},
        {"local", QStringLiteral("org.tarnwick.Tarnwick1.Error.NothingToCopy")},
        {"External", QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs")},
        {"", QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs")},
    };
    for (const auto& [word, error] : cases) {
        QDBusPendingReply<QString> reply = tarnwick.Copy(QString::fromLatin1(word));
        reply.waitForFinished();
        ASSERT_TRUE(reply.isError()) << word;
        EXPECT_EQ(reply.error().name(), error) << word;
        EXPECT_FALSE(reply.error().message().isEmpty()) << word;
    }
    EXPECT_TRUE(publisher.copies().isEmpty());
}

// Warnings of the tarnwick.dbus category, while one lives.
class DBusWarnings {
public:
    DBusWarnings() {
        caught().clear();
        previous_ = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
                if (type == QtWarningMsg && context.category == QLatin1String("tarnwick.dbus")) {
                    caught().append(text);
                }
            });
    }
    ~DBusWarnings() { qInstallMessageHandler(previous_); }
    DBusWarnings(const DBusWarnings&) = delete;
    DBusWarnings& operator=(const DBusWarnings&) = delete;

    static QStringList& caught() {
        static QStringList warnings;
        return warnings;
    }

private:
    QtMessageHandler previous_;
};

TEST_F(BusStatusPublisherTest, ATakenPathGivesOneWarningAndNoObject) {
    DBusWarnings warnings;
    const QDBusConnection connection = QDBusConnection::sessionBus();
    BusStatusPublisher first(connection);
    ASSERT_TRUE(first.isRegistered());
    BusStatusPublisher second(connection);
    EXPECT_FALSE(second.isRegistered());
    second.publish(fullStatus());
    ASSERT_EQ(DBusWarnings::caught().size(), 1);
    EXPECT_TRUE(DBusWarnings::caught().constFirst().contains(QStringLiteral("the path is taken")));
}

TEST_F(BusStatusPublisherTest, WithoutABusOneWarningAndPublishingStillWorks) {
    DBusWarnings warnings;
    BusStatusPublisher nowhere(QDBusConnection(QStringLiteral("never-connected")));
    EXPECT_FALSE(nowhere.isRegistered());
    nowhere.publish(fullStatus());
    nowhere.publish(AddressStatus{});
    EXPECT_EQ(DBusWarnings::caught().size(), 1);
}

}  // namespace
