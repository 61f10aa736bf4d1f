// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline/StatusText.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace {

AddressStatus fullStatus() {
    AddressStatus status;
    status.local = {
        {QStringLiteral("enp3s0"), QStringLiteral("192.168.1.20"), QStringLiteral("Ethernet")},
        {QStringLiteral("wg0"), QStringLiteral("10.8.0.2"), QStringLiteral("VPN"), false},
        {QStringLiteral("br0"), QStringLiteral("172.17.0.1"), QString(), true, true}};
    status.external = ExternalAddressRecord{
        QStringLiteral("203.0.113.7"), QStringLiteral("Example Networks"), QStringLiteral("Leeds"),
        QStringLiteral("United Kingdom"), QStringLiteral("ipinfo.io")};
    status.reachable = true;
    return status;
}

QJsonObject parsed(const QByteArray& line) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
    return document.object();
}

TEST(StatusTextTest, JsonCarriesEveryFieldWithNullForWhatNobodyTold) {
    AddressStatus status = fullStatus();
    status.external->city.clear();
    const QByteArray line = statustext::jsonLine(status);
    EXPECT_FALSE(line.contains('\n'));
    EXPECT_EQ(
        parsed(line),
        parsed(R"({"local":[{"interface":"enp3s0","address":"192.168.1.20","kind":"Ethernet",)"
               R"("up":true,"inUse":false},)"
               R"({"interface":"wg0","address":"10.8.0.2","kind":"VPN","up":false,"inUse":false},)"
               R"({"interface":"br0","address":"172.17.0.1","kind":"","up":true,"inUse":true}],)"
               R"("external":{"ip":"203.0.113.7","organisation":"Example Networks","city":null,)"
               R"("country":"United Kingdom","source":"ipinfo.io","countryCode":null},)"
               R"("externalV6":null,"reachable":true,"expected":true,"lookup":""})"));
}

// Scripts get the code as it is; a bar gets a class to style the country by beside the usual one.
TEST(StatusTextTest, TheCountryCodeInJsonAndAsAWaybarClass) {
    AddressStatus status = fullStatus();
    status.external->countryCode = QStringLiteral("GB");
    EXPECT_EQ(
        parsed(statustext::jsonLine(status)).value("external").toObject().value("countryCode"),
        QJsonValue(QStringLiteral("GB")));
    const QJsonObject waybar = parsed(statustext::waybarLine(status));
    EXPECT_EQ(waybar.value("class"), (QJsonArray{"connected", "country-gb"}));
    EXPECT_EQ(waybar.value("text").toString(), QStringLiteral("203.0.113.7"));

    // Without a code, the class stays the one string it always was.
    status.external->countryCode.clear();
    EXPECT_EQ(parsed(statustext::waybarLine(status)).value("class"), QJsonValue("connected"));
}

TEST(StatusTextTest, JsonWithoutAnExternalAddress) {
    AddressStatus status;
    EXPECT_EQ(
        parsed(statustext::jsonLine(status)),
        parsed(R"({"local":[],"external":null,"externalV6":null,"reachable":false,"expected":true,)"
               R"("lookup":""})"));
    status.externalV6 = QStringLiteral("2001:db8::7");
    EXPECT_EQ(parsed(statustext::jsonLine(status)).value("externalV6").toString(),
              QStringLiteral("2001:db8::7"));
}

TEST(StatusTextTest, TextAndWaybarLines) {
    AddressStatus connected = fullStatus();
    AddressStatus unknown = fullStatus();
    unknown.external.reset();
    AddressStatus disconnected;
    AddressStatus noDetails = fullStatus();
    noDetails.external->organisation.clear();
    noDetails.external->country.clear();
    AddressStatus lookingUp = unknown;
    lookingUp.lookupState = LookupState::LookingUp;
    // Before the first lookup has ended the route may not be told yet.
    AddressStatus lookingUpUnreachable = lookingUp;
    lookingUpUnreachable.reachable = false;
    AddressStatus failed = unknown;
    failed.lookupState = LookupState::Failed;
    AddressStatus off = unknown;
    off.lookupState = LookupState::Off;
    AddressStatus offWithoutRoute = off;
    offWithoutRoute.reachable = false;

    struct Case {
        const char* name;
        AddressStatus status;
        const char* text;
        const char* tooltip;
        const char* cssClass;
    };
    const Case cases[] = {
        {"connected", connected, "203.0.113.7", "Example Networks\nLeeds, United Kingdom",
         "connected"},
        {"no address known", unknown, "No external address", "", "connected"},
        {"no route", disconnected, "Not Connected", "", "disconnected"},
        {"city only", noDetails, "203.0.113.7", "Leeds", "connected"},
        {"looking up", lookingUp, "Looking up…", "", "looking-up"},
        {"looking up, route not told", lookingUpUnreachable, "Looking up…", "", "looking-up"},
        {"failed", failed, "No external address", "No answer from the lookup services",
         "connected"},
        {"off", off, "No external address", "Lookups off", "connected"},
        {"off without route", offWithoutRoute, "Not Connected", "Lookups off", "disconnected"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(statustext::textLine(c.status), QString::fromUtf8(c.text)) << c.name;
        const QByteArray waybar = statustext::waybarLine(c.status);
        EXPECT_FALSE(waybar.contains('\n')) << c.name;
        const QJsonObject object = parsed(waybar);
        EXPECT_EQ(object.value("text").toString(), QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(object.value("tooltip").toString(), QString::fromUtf8(c.tooltip)) << c.name;
        EXPECT_EQ(object.value("class").toString(), QString::fromUtf8(c.cssClass)) << c.name;
        EXPECT_EQ(object.size(), 3) << c.name;
    }
}

TEST(StatusTextTest, TheTableLinesUpItsColumns) {
    AddressStatus status = fullStatus();
    status.externalV6 = QStringLiteral("2001:db8::7");
    // The address in use first.
    EXPECT_EQ(statustext::table(status), QStringLiteral("Interface  Address       Kind\n"
                                                        "br0        172.17.0.1\n"
                                                        "enp3s0     192.168.1.20  Ethernet\n"
                                                        "wg0        10.8.0.2      VPN, down\n"
                                                        "\n"
                                                        "External address:  203.0.113.7\n"
                                                        "IPv6 address:      2001:db8::7\n"
                                                        "Organisation:      Example Networks\n"
                                                        "Location:          Leeds, United Kingdom\n"
                                                        "Source:            ipinfo.io"));
}

// An interface of no kind has an empty column while up, and the state alone once down.
TEST(StatusTextTest, TheTableSaysDownAsTheMenuDoes) {
    AddressStatus status;
    status.local = {{QStringLiteral("br0"), QStringLiteral("172.17.0.1"), QString(), false},
                    {QStringLiteral("eth9"), QStringLiteral("10.0.0.5"), QString()}};
    EXPECT_TRUE(
        statustext::table(status).startsWith(QStringLiteral("Interface  Address     Kind\n"
                                                            "br0        172.17.0.1  down\n"
                                                            "eth9       10.0.0.5\n\n")))
        << qPrintable(statustext::table(status));
}

// Each family's address in use leads, in the menu's order; the others keep theirs.
TEST(StatusTextTest, TheTableListsTheAddressesInUseFirst) {
    AddressStatus status;
    status.local = {{"eth0", "192.0.2.5", "Ethernet"},
                    {"wlan0", "198.51.100.4", "WiFi", true, true},
                    {"eth0", "2001:db8::5", "Ethernet", true, true},
                    {"wlan0", "2001:db8:1::4", "WiFi"}};
    const QStringList lines = statustext::table(status).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(
        lines.mid(1, 4),
        (QStringList{"wlan0      198.51.100.4   WiFi", "eth0       2001:db8::5    Ethernet",
                     "eth0       192.0.2.5      Ethernet", "wlan0      2001:db8:1::4  WiFi"}));
    // --json keeps the menu's order and tells which.
    const QJsonArray local = parsed(statustext::jsonLine(status)).value("local").toArray();
    ASSERT_EQ(local.size(), 4);
    EXPECT_EQ(local[0].toObject().value("address").toString(), QStringLiteral("192.0.2.5"));
    const bool inUse[] = {false, true, true, false};
    for (qsizetype i = 0; i < local.size(); ++i) {
        EXPECT_EQ(local[i].toObject().value("inUse"), QJsonValue(inUse[i])) << i;
    }
}

TEST(StatusTextTest, TheTableOfANetworkWithoutAddresses) {
    EXPECT_EQ(statustext::table(AddressStatus()),
              QStringLiteral("Interface  Address  Kind\n"
                             "Not Connected\n"
                             "\n"
                             "External address:  Not Connected"));
    // Only an IPv6 answer: it is the external address, and is not told twice.
    AddressStatus ipv6Only;
    ipv6Only.reachable = true;
    ipv6Only.external = ExternalAddressRecord{QStringLiteral("2001:db8::7"), {}, {}, {}, {}};
    ipv6Only.externalV6 = QStringLiteral("2001:db8::7");
    EXPECT_TRUE(
        statustext::table(ipv6Only).endsWith(QStringLiteral("\n\nExternal address:  2001:db8::7")));
}

// The state rides beside the address: a reader of external.ip sees null, never a state word.
TEST(StatusTextTest, JsonNamesWhereTheLookupStands) {
    const std::pair<LookupState, const char*> cases[] = {
        {LookupState::Idle, ""},
        {LookupState::LookingUp, "looking-up"},
        {LookupState::Failed, "failed"},
        {LookupState::Off, "off"},
    };
    for (const auto& [state, name] : cases) {
        AddressStatus status = fullStatus();
        status.external.reset();
        status.lookupState = state;
        const QJsonObject object = parsed(statustext::jsonLine(status));
        EXPECT_EQ(object.value("lookup").toString(QStringLiteral("missing")),
                  QString::fromUtf8(name))
            << name;
        EXPECT_TRUE(object.value("external").isNull()) << name;
        EXPECT_TRUE(object.value("reachable").toBool()) << name;
    }
}

// --list's external line says what the menu's external section says.
TEST(StatusTextTest, TheTableTellsWhyThereIsNoExternalAddress) {
    struct Case {
        const char* name;
        LookupState state;
        bool reachable;
        bool withAddress;
        const char* line;
    };
    const Case cases[] = {
        {"address", LookupState::Idle, true, true, "External address:  203.0.113.7"},
        {"no route", LookupState::Idle, false, false, "External address:  Not Connected"},
        {"looking up", LookupState::LookingUp, true, false, "External address:  Looking up…"},
        {"failed", LookupState::Failed, true, false,
         "External address:  No answer from the lookup services"},
        {"off", LookupState::Off, true, false, "External address:  Lookups off"},
        {"off without route", LookupState::Off, false, false, "External address:  Lookups off"},
        {"nothing told", LookupState::Idle, true, false, "External address:  No external address"},
    };
    for (const Case& c : cases) {
        AddressStatus status = fullStatus();
        status.lookupState = c.state;
        status.reachable = c.reachable;
        if (!c.withAddress) {
            status.external.reset();
        }
        const QStringList lines = statustext::table(status).split(QLatin1Char('\n'));
        const qsizetype external = lines.indexOf(QString());
        ASSERT_GE(external, 0) << c.name;
        ASSERT_LT(external + 1, lines.size()) << c.name;
        EXPECT_EQ(lines.at(external + 1), QString::fromUtf8(c.line)) << c.name;
        // Only an address has details under it.
        EXPECT_EQ(lines.size() - external - 1, c.withAddress ? 4 : 1) << c.name;
    }
}

}  // namespace
