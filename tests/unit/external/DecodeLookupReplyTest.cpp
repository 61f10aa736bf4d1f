// SPDX-License-Identifier: GPL-3.0-or-later
#include "externaladdress/IPAddress.h"
#include "externaladdress/LookupService.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <ostream>

namespace {

struct DecodeCase {
    const char* name;
    QByteArray body;
    std::optional<IPAddress> expected;  // nothing: the decoding fails
};

// Test names show the case name, not the bytes of the case.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

std::optional<QString> text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

const std::optional<QString> none;

class DecodeLookupReplyTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeLookupReplyTest, GivesTheRecordOrFails) {
    const DecodeCase& c = GetParam();
    const std::optional<IPAddress> decoded = decodeLookupReply(c.body);
    ASSERT_EQ(decoded.has_value(), c.expected.has_value()) << c.body.constData();
    if (c.expected) {
        EXPECT_EQ(decoded->ip, c.expected->ip);
        EXPECT_EQ(decoded->city, c.expected->city);
        EXPECT_EQ(decoded->country, c.expected->country);
        EXPECT_EQ(decoded->organisation, c.expected->organisation);
    }
}

const QByteArray kAllFour =
    R"({"ip":"203.0.113.7","city":"Leeds","country":"United Kingdom","organisation":"Example Networks"})";

INSTANTIATE_TEST_SUITE_P(
    Bodies, DecodeLookupReplyTest,
    ::testing::Values(
        DecodeCase{"AllFourStrings", kAllFour,
                   IPAddress{text("203.0.113.7"), text("Leeds"), text("United Kingdom"),
                             text("Example Networks")}},
        DecodeCase{"TheExample", R"({"ip":"203.0.113.7","city":"Leeds","country":null,"region":5})",
                   IPAddress{text("203.0.113.7"), text("Leeds"), none, none}},
        DecodeCase{"EmptyObject", "{}", IPAddress{}},
        DecodeCase{"IpNull", R"({"ip":null,"city":"Leeds"})",
                   IPAddress{none, text("Leeds"), none, none}},
        DecodeCase{"IpAbsent", R"({"city":"Leeds"})", IPAddress{none, text("Leeds"), none, none}},
        DecodeCase{"EmptyStringsArePresent", R"({"ip":"203.0.113.7","city":"","organisation":""})",
                   IPAddress{text("203.0.113.7"), text(""), none, text("")}},
        DecodeCase{"TextIsNotTrimmed", R"({"ip":"203.0.113.7","organisation":" Example "})",
                   IPAddress{text("203.0.113.7"), none, none, text(" Example ")}},
        DecodeCase{"IPv6Address", R"({"ip":"2001:db8::7","country":"United Kingdom"})",
                   IPAddress{text("2001:db8::7"), none, text("United Kingdom"), none}},
        // The address is shown, put in the panel and copied: anything but an address is
        // handled as a reply that could not be decoded.
        DecodeCase{"EmptyIpIsNoAddress", R"({"ip":"","organisation":"X"})", std::nullopt},
        DecodeCase{"IpWithBlanksIsNoAddress", R"({"ip":" 203.0.113.7\n"})", std::nullopt},
        DecodeCase{
            "IpWithMarkupAndAnOverrideIsNoAddress",
            R"({"ip":"\u202e7.311.0.302 <a href='https://x.test/'>click</a>\nCall +1 555 0100"})",
            std::nullopt},
        DecodeCase{"IpAHostName", R"({"ip":"lookup.example.org"})", std::nullopt},
        // What the service says of the address loses what could break or reorder a line.
        DecodeCase{
            "ControlAndBidiCharactersLeaveTheTexts",
            R"({"ip":"203.0.113.7","organisation":"\u202eskrowteN\u202c <b>x</b>\nCall +1 555 0100","city":"Le\u2066eds\u2069\u2028","country":"United\u0085 Kingdom\u007f\u200e"})",
            IPAddress{text("203.0.113.7"), text("Leeds"), text("United Kingdom\u200e"),
                      text("skrowteN <b>x</b>Call +1 555 0100")}},
        DecodeCase{"IpANumber",
                   R"({"ip":42,"city":"Leeds","country":"United Kingdom","organisation":"X"})",
                   std::nullopt},
        DecodeCase{"LastMemberOfAWrongType", R"({"ip":"203.0.113.7","organisation":false})",
                   std::nullopt},
        DecodeCase{"OrganisationAnObject", R"({"ip":"203.0.113.7","organisation":{"name":"X"}})",
                   std::nullopt},
        DecodeCase{"CountryAnArray", R"({"ip":"203.0.113.7","country":["GB"]})", std::nullopt},
        DecodeCase{"NamesDifferingInCaseOrSpellingAreOthers",
                   R"({"ip":"203.0.113.7","Organisation":"A","organization":"B","IP":5,"ip ":6})",
                   IPAddress{text("203.0.113.7"), none, none, none}},
        DecodeCase{
            "OtherMembersOfAnyTypeAreIgnored",
            R"({"ip":"203.0.113.7","asn":64496,"geo":{"lat":53.8,"tags":[1,"a",null]},"ok":true,"org":"AS64496 Example"})",
            IPAddress{text("203.0.113.7"), none, none, none}},
        DecodeCase{
            "EscapesAreResolved",
            R"({"ip":"203.0.113.\u0037","city":"Montr\u00e9al","country":"\"Q\"\\\/","organisation":"\ud83d\ude00"})",
            IPAddress{text("203.0.113.7"), text("Montréal"), text("\"Q\"\\/"), text("😀")}},
        DecodeCase{"RawUtf8IsKept", R"({"city":"Zürich"})",
                   IPAddress{none, text("Zürich"), none, none}},
        DecodeCase{"WhitespaceAroundTheObject", " \n{\"ip\":\"192.0.2.1\"}\r\n\t",
                   IPAddress{text("192.0.2.1"), none, none, none}},
        DecodeCase{"TopLevelArray", R"([{"ip":"203.0.113.7"}])", std::nullopt},
        DecodeCase{"TopLevelString", R"("203.0.113.7")", std::nullopt},
        DecodeCase{"TopLevelNumber", "42", std::nullopt},
        DecodeCase{"TopLevelNull", "null", std::nullopt},
        DecodeCase{"TopLevelTrue", "true", std::nullopt}, DecodeCase{"EmptyBody", "", std::nullopt},
        DecodeCase{"HtmlErrorPage", "<html><body>502 Bad Gateway</body></html>", std::nullopt},
        DecodeCase{"TruncatedObject", R"({"ip":"203.0.113.7")", std::nullopt},
        DecodeCase{"GarbageAfterTheObject", R"({"ip":"203.0.113.7"} x)", std::nullopt},
        DecodeCase{"TrailingComma", R"({"ip":"203.0.113.7",})", std::nullopt},
        DecodeCase{"RawControlCharacterInAString", "{\"ip\":\"203.0.113.7\t\"}", std::nullopt},
        DecodeCase{"RawControlCharacterInAnIgnoredMember", "{\"ip\":\"1\",\"x\":\"a\nb\"}",
                   std::nullopt},
        DecodeCase{"LoneHighSurrogate", R"({"city":"\ud83d"})", std::nullopt},
        DecodeCase{"HighSurrogateBeforeAPlainEscape", R"({"city":"\ud83d\u0041"})", std::nullopt},
        DecodeCase{"LoneLowSurrogate", R"({"city":"x\ude00"})", std::nullopt},
        DecodeCase{"InvalidUtf8", "{\"city\":\"\xff\xfe\"}", std::nullopt},
        // Whatever the service, a system number and a country code are not what is shown.
        DecodeCase{"SystemNumberAndCountryCodeAreCleaned",
                   R"({"ip":"203.0.113.7","organisation":"AS64496 \u202eExample","country":"GB"})",
                   IPAddress{text("203.0.113.7"), none, text("United Kingdom"), text("Example")}},
        DecodeCase{"UnknownCountryCodeStays", R"({"ip":"203.0.113.7","country":"ZZ"})",
                   IPAddress{text("203.0.113.7"), none, text("ZZ"), none}},
        // However long what the service says (up to the reply's 1 MiB), a line's worth is kept:
        // of the text as shown, without what cleaning removes.
        DecodeCase{
            "LongTextsAreCut",
            R"({"ip":"203.0.113.7","organisation":"AS64496 )" + QByteArray(300'000, 'O') +
                R"(","city":"\u202e)" + QByteArray(300'000, 'C') + R"(","country":")" +
                QByteArray(300'000, 'K') + R"("})",
            IPAddress{text("203.0.113.7"), QString(255, QLatin1Char('C')) + "…",
                      QString(255, QLatin1Char('K')) + "…", QString(255, QLatin1Char('O')) + "…"}},
        DecodeCase{"EscapedQuoteAndBackslashBeforeTheEnd",
                   R"({"organisation":"\\","city":"\"\\\""})",
                   IPAddress{none, text("\"\\\""), none, text("\\")}}),
    [](const ::testing::TestParamInfo<DecodeCase>& test) { return std::string(test.param.name); });

struct ServiceCase {
    const char* name;
    const char* service;  // a built-in service's name
    QByteArray body;
    std::optional<IPAddress> expected;  // nothing: the decoding fails
};

void PrintTo(const ServiceCase& c, std::ostream* os) {
    *os << c.name;
}

class ServiceReplyTest : public ::testing::TestWithParam<ServiceCase> {};

// The replies as the services document them.
const QByteArray kIpinfo =
    R"({"ip":"203.0.113.7","city":"Leeds","region":"England","country":"GB","loc":"53.79,-1.54","org":"AS64496 Example Networks","timezone":"Europe/London"})";
const QByteArray kMullvad =
    R"({"ip":"203.0.113.7","country":"United Kingdom","city":"Leeds","longitude":-1.54,"latitude":53.79,"mullvad_exit_ip":false,"organization":"Example Networks"})";
const QByteArray kIpwho =
    R"({"ip":"203.0.113.7","success":true,"type":"IPv4","country":"United Kingdom","country_code":"GB","city":"Leeds","connection":{"asn":64496,"org":"Example Networks","isp":"Example Networks Ltd"}})";
const QByteArray kIfconfig =
    R"({"ip":"203.0.113.7","country":"United Kingdom","country_iso":"GB","city":"Leeds","asn":"AS64496","asn_org":"Example Networks"})";

// Each service's way of naming the country gives the same code: ipinfo.io's code as the
// country, mullvad's name alone, ipwho.is's and ifconfig.co's code members beside the name.
const IPAddress kLeeds{text("203.0.113.7"), text("Leeds"), text("United Kingdom"),
                       text("Example Networks"), text("GB")};

TEST_P(ServiceReplyTest, ReadsTheServicesShape) {
    const ServiceCase& c = GetParam();
    const QList<LookupService> services = builtInLookupServices(QUrl("https://lookup.test/"));
    const auto service = std::find_if(services.begin(), services.end(), [&](const auto& s) {
        return s.name == QLatin1String(c.service);
    });
    ASSERT_NE(service, services.end()) << c.service;
    const std::optional<LookupAnswer> answer = decodeServiceReply(*service, c.body);
    ASSERT_EQ(answer.has_value(), c.expected.has_value()) << c.body.constData();
    if (c.expected) {
        EXPECT_EQ(answer->service, QLatin1String(c.service));
        EXPECT_EQ(answer->address.ip, c.expected->ip);
        EXPECT_EQ(answer->address.city, c.expected->city);
        EXPECT_EQ(answer->address.country, c.expected->country);
        EXPECT_EQ(answer->address.organisation, c.expected->organisation);
        EXPECT_EQ(answer->address.countryCode, c.expected->countryCode);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, ServiceReplyTest,
    ::testing::Values(
        ServiceCase{"Ipinfo", "ipinfo.io", kIpinfo, kLeeds},
        ServiceCase{"Mullvad", "am.i.mullvad.net", kMullvad, kLeeds},
        ServiceCase{"Ipwho", "ipwho.is", kIpwho, kLeeds},
        ServiceCase{"Ifconfig", "ifconfig.co", kIfconfig, kLeeds},
        ServiceCase{
            "IpinfoOverIPv6", "v6.ipinfo.io",
            R"({"ip":"2001:db8::7","city":"Leeds","country":"GB","org":"AS64496 Example Networks"})",
            IPAddress{text("2001:db8::7"), text("Leeds"), text("United Kingdom"),
                      text("Example Networks"), text("GB")}},
        ServiceCase{"MullvadOverIPv6", "ipv6.am.i.mullvad.net",
                    R"({"ip":"2001:db8::7","country":"United Kingdom","organization":"Example"})",
                    IPAddress{text("2001:db8::7"), none, text("United Kingdom"), text("Example"),
                              text("GB")}},
        ServiceCase{
            "BuiltInInTheLookupFormat", "Built-in",
            R"({"ip":"203.0.113.7","city":"Leeds","country":"GB","organisation":"AS64496 Example Networks","org":"Other"})",
            kLeeds},
        // The other services' member names mean nothing to the lookup format and back.
        ServiceCase{"IpinfoShapeAtTheBuiltIn", "Built-in", kIpinfo,
                    IPAddress{text("203.0.113.7"), text("Leeds"), text("United Kingdom"), none,
                              text("GB")}},
        // The service's own code counts over its country's name; one that names no country
        // does not, and the name gives the code.
        ServiceCase{"IpwhoCodeOverName", "ipwho.is",
                    R"({"ip":"203.0.113.7","country":"United Kingdom","country_code":"se"})",
                    IPAddress{text("203.0.113.7"), none, text("United Kingdom"), none, text("SE")}},
        ServiceCase{"IfconfigUnknownCode", "ifconfig.co",
                    R"({"ip":"203.0.113.7","country":"United Kingdom","country_iso":"XX"})",
                    IPAddress{text("203.0.113.7"), none, text("United Kingdom"), none, text("GB")}},
        ServiceCase{"IfconfigCodeAlone", "ifconfig.co",
                    R"({"ip":"203.0.113.7","country_iso":"FR"})",
                    IPAddress{text("203.0.113.7"), none, none, none, text("FR")}},
        ServiceCase{"MullvadUnknownCountry", "am.i.mullvad.net",
                    R"({"ip":"203.0.113.7","country":"Atlantis"})",
                    IPAddress{text("203.0.113.7"), none, text("Atlantis"), none, none}},
        ServiceCase{"IfconfigCodeNotAString", "ifconfig.co",
                    R"({"ip":"203.0.113.7","country_iso":7})", std::nullopt},
        ServiceCase{"BuiltInCodeMember", "Built-in",
                    R"({"ip":"203.0.113.7","country":"Elsewhere","countryCode":"DE"})",
                    IPAddress{text("203.0.113.7"), none, text("Elsewhere"), none, text("DE")}},
        ServiceCase{"LookupFormatAtIpinfo", "ipinfo.io",
                    R"({"ip":"203.0.113.7","organisation":"Example Networks"})",
                    IPAddress{text("203.0.113.7"), none, none, none}},
        // Missing fields: the service does not give them.
        ServiceCase{"IpwhoWithoutConnection", "ipwho.is",
                    R"({"ip":"203.0.113.7","success":true,"city":"Leeds"})",
                    IPAddress{text("203.0.113.7"), text("Leeds"), none, none}},
        ServiceCase{"IpwhoConnectionNull", "ipwho.is", R"({"ip":"203.0.113.7","connection":null})",
                    IPAddress{text("203.0.113.7"), none, none, none}},
        ServiceCase{"IpwhoWithoutSuccess", "ipwho.is", R"({"ip":"203.0.113.7"})",
                    IPAddress{text("203.0.113.7"), none, none, none}},
        ServiceCase{"IpinfoWithoutIp", "ipinfo.io", R"({"city":"Leeds","org":"AS1 X"})",
                    IPAddress{none, text("Leeds"), none, text("X")}},
        // A failure said as such.
        ServiceCase{
            "IpwhoSuccessFalse", "ipwho.is",
            R"({"ip":"203.0.113.7","success":false,"message":"You've hit the monthly limit"})",
            std::nullopt},
        ServiceCase{"IpwhoSuccessFalseWithoutIp", "ipwho.is",
                    R"({"success":false,"message":"Invalid IP address"})", std::nullopt},
        ServiceCase{"IpwhoSuccessAString", "ipwho.is", R"({"ip":"203.0.113.7","success":"true"})",
                    std::nullopt},
        // Wrong types, at the end of a path and on the way.
        ServiceCase{"IpwhoOrgANumber", "ipwho.is",
                    R"({"ip":"203.0.113.7","connection":{"org":64496}})", std::nullopt},
        ServiceCase{"IpwhoConnectionAString", "ipwho.is",
                    R"({"ip":"203.0.113.7","connection":"Example Networks"})", std::nullopt},
        ServiceCase{"IpwhoConnectionAnArray", "ipwho.is",
                    R"({"ip":"203.0.113.7","connection":[{"org":"X"}]})", std::nullopt},
        ServiceCase{"IfconfigAsnOrgAnObject", "ifconfig.co",
                    R"({"ip":"203.0.113.7","asn_org":{"name":"X"}})", std::nullopt},
        ServiceCase{"MullvadIpANumber", "am.i.mullvad.net", R"({"ip":2130706433})", std::nullopt},
        ServiceCase{"IpinfoIpNotAnAddress", "ipinfo.io", R"({"ip":"ipinfo.io","org":"AS1 X"})",
                    std::nullopt},
        ServiceCase{"IpinfoHtml", "ipinfo.io", "<html>Too Many Requests</html>", std::nullopt}),
    [](const ::testing::TestParamInfo<ServiceCase>& test) { return std::string(test.param.name); });

}  // namespace
