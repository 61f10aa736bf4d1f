#include "externaladdress/IPAddress.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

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
        DecodeCase{"EscapedQuoteAndBackslashBeforeTheEnd",
                   R"({"organisation":"\\","city":"\"\\\""})",
                   IPAddress{none, text("\"\\\""), none, text("\\")}}),
    [](const ::testing::TestParamInfo<DecodeCase>& test) { return std::string(test.param.name); });

TEST(CodingKeysTest, NamesAreExactAndHaveNoIntegerForm) {
    const QStringList names{QStringLiteral("ip"), QStringLiteral("city"), QStringLiteral("country"),
                            QStringLiteral("organisation")};
    for (qsizetype i = 0; i < names.size(); ++i) {
        const CodingKeys key = kAllCodingKeys[i];
        EXPECT_EQ(stringValue(key), names[i]);
        EXPECT_EQ(codingKeyFromString(names[i]), key);
        EXPECT_EQ(codingKeyFromInt(static_cast<int>(i)), std::nullopt);
    }
    for (const char* other : {"IP", "Ip", "organization", "Organisation", "ip ", "", "cit"}) {
        EXPECT_EQ(codingKeyFromString(QString::fromLatin1(other)), std::nullopt) << other;
    }
}

}  // namespace
