// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline/StatusText.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace {

AddressStatus fullStatus() {
    AddressStatus status;
    status.local = {
        {QStringLiteral("enp3s0"), QStringLiteral("192.168.1.20"), QStringLiteral("Ethernet")},
        {QStringLiteral("wg0"), QStringLiteral("10.8.0.2"), QStringLiteral("VPN"), false},
        {QStringLiteral("br0"), QStringLiteral("172.17.0.1"), QString()}};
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
               R"("up":true},{"interface":"wg0","address":"10.8.0.2","kind":"VPN","up":false},)"
               R"({"interface":"br0","address":"172.17.0.1","kind":"","up":true}],)"
               R"("external":{"ip":"203.0.113.7","organisation":"Example Networks","city":null,)"
               R"("country":"United Kingdom","source":"ipinfo.io"},)"
               R"("externalV6":null,"reachable":true,"expected":true})"));
}

TEST(StatusTextTest, JsonWithoutAnExternalAddress) {
    AddressStatus status;
    EXPECT_EQ(
        parsed(statustext::jsonLine(status)),
        parsed(
            R"({"local":[],"external":null,"externalV6":null,"reachable":false,"expected":true})"));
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
    EXPECT_EQ(statustext::table(status), QStringLiteral("Interface  Address       Kind\n"
                                                        "enp3s0     192.168.1.20  Ethernet\n"
                                                        "wg0        10.8.0.2      VPN, down\n"
                                                        "br0        172.17.0.1\n"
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

}  // namespace
