// SPDX-License-Identifier: GPL-3.0-or-later
// Which external addresses the user's rules make expected, and why the others are not.
#include "externaladdress/AddressRange.h"
#include "externaladdress/ExpectedAddressRules.h"
#include "settings/SettingsKeys.h"
#include "tests/fakes/Fakes.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// A block or a single address, an address to look for, and whether the block holds it.
struct RangeCase {
    const char* range;
    const char* address;
    bool contained;
};

// These cases have no name, so GoogleTest numbers the tests, and this text is what tells which
// case a number stands for.
void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << c.range << " ∋ " << c.address;
}

class AddressRangeTest : public ::testing::TestWithParam<RangeCase> {};

// Every range in this suite has to parse; texts that must be refused are in the test after it.
TEST_P(AddressRangeTest, HoldsTheAddressesOfItsBlock) {
    const std::optional<AddressRange> range =
        AddressRange::fromText(QString::fromUtf8(GetParam().range));
    ASSERT_TRUE(range);
    // Takes the address as text, so a text that is not an address gives false and needs no
    // separate error path.
    EXPECT_EQ(range->contains(QString::fromUtf8(GetParam().address)), GetParam().contained);
}

// A prefix can end inside a group. With /45 the first 13 bits of the third group count, a mask of
// fff8: abcd and abcf both give abc8 and match, while abd0 does not. With /23 the last bit of the
// third number is free, so 198.51.100 and 198.51.101 belong together and 198.51.102 is outside. A
// range without a slash holds just its own address, and /0 holds every address of its own family.
INSTANTIATE_TEST_SUITE_P(
    Blocks, AddressRangeTest,
    ::testing::Values(
        RangeCase{"203.0.113.0/24", "203.0.113.7", true},
        RangeCase{"203.0.113.0/24", "203.0.114.7", false},
        // The host bits of the block's own address do not matter.
        RangeCase{"203.0.113.99/24", "203.0.113.7", true},
        RangeCase{"198.51.100.0/23", "198.51.101.255", true},
        RangeCase{"198.51.100.0/23", "198.51.102.0", false},
        RangeCase{"10.0.0.0/9", "10.127.255.255", true},
        RangeCase{"10.0.0.0/9", "10.128.0.0", false}, RangeCase{"0.0.0.0/0", "192.0.2.1", true},
        RangeCase{"192.0.2.1", "192.0.2.1", true}, RangeCase{"192.0.2.1", "192.0.2.2", false},
        RangeCase{" 192.0.2.0/24 ", " 192.0.2.200 ", true},
        RangeCase{"2001:db8::/32", "2001:db8:1234::1", true},
        RangeCase{"2001:db8::/32", "2001:db9::1", false},
        RangeCase{"2001:db8:abcd::/45", "2001:db8:abcf:ffff::1", true},
        RangeCase{"2001:db8:abcd::/45", "2001:db8:abd0::1", false},
        RangeCase{"::/0", "2001:db8::1", true},
        // Families never mix, not even through a mapped address.
        RangeCase{"0.0.0.0/0", "2001:db8::1", false}, RangeCase{"::/0", "192.0.2.1", false},
        RangeCase{"192.0.2.0/24", "::ffff:192.0.2.1", false},
        RangeCase{"192.0.2.0/24", "not an address", false}, RangeCase{"192.0.2.0/24", "", false}));

// The length has to be plain ASCII digits, up to 32 for IPv4 and 128 for IPv6. A sign, a blank
// after the slash or a hexadecimal form is refused, although number parsers often accept them,
// while blanks around the whole range are allowed, as the suite above shows.
TEST(AddressRangeText, AnythingButABlockIsRefused) {
    for (const char* text :
         {"", "/24", "192.0.2.0/", "192.0.2.0/33", "192.0.2.0/-1", "192.0.2.0/+8", "192.0.2.0/ 8",
          "192.0.2.0/8/8", "192.0.2.0/٨", "2001:db8::/129", "192.0.2", "192.0.2.256/24",
          "example.org/24", "fe80::1%eth0/64", "10.0.0.0/0x8"}) {
        EXPECT_FALSE(AddressRange::fromText(QString::fromUtf8(text))) << text;
    }
}

// Rules: "org:…", "country:…", "range:…", "vpn". Answer: address, organisation, country, and
// whether a VPN carried its route.
struct RuleCase {
    const char* name;
    // Several rules of one kind are collected into one list, so they are alternatives and give a
    // single reason when all of them fail.
    std::vector<const char*> rules;
    const char* ip;
    // A null pointer leaves the member unset, which gives the reason "is not known" in place of
    // the one that names a differing organisation.
    const char* organisation;  // nullptr: not told
    const char* country;       // nullptr: not told
    bool overVpn;
    // Compared as a list, so the order counts: organisation, country, ranges, then VPN, whatever
    // the order of the rules.
    QStringList reasons;  // empty: expected
};

void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

class ExpectedAddressRulesTest : public ::testing::TestWithParam<RuleCase> {};

// Writes the rules into fake settings under the real keys and reads them back through
// fromSettings, so the tests cover the reading of the settings as well as the decision.
TEST_P(ExpectedAddressRulesTest, AnyRuleThatHoldsMakesTheAddressExpected) {
    const RuleCase& c = GetParam();
    FakeUserDefaults settings;
    QStringList organisations;
    QStringList countries;
    QStringList ranges;
    for (const char* rule : c.rules) {
        const QString text = QString::fromUtf8(rule);
        if (text.startsWith(QLatin1String("org:"))) {
            // Cuts off the length of the prefix instead of splitting at colons, because an IPv6
            // range has colons of its own: "range:2001:db8::/32" leaves "2001:db8::/32".
            organisations.append(text.mid(4));
        } else if (text.startsWith(QLatin1String("country:"))) {
            countries.append(text.mid(8));
        } else if (text.startsWith(QLatin1String("range:"))) {
            ranges.append(text.mid(6));
        } else {
            // Reached by any text without one of the three prefixes, so a misspelt prefix would
            // switch on the VPN rule. Without such a rule the key stays absent from the settings.
            settings.values[settingskeys::kExpectedWithVpnRoute] = true;
        }
    }
    // The three lists are written even when they are empty, so an empty list has to count as no
    // rule of its kind. Otherwise the cases with a single rule would get extra reasons.
    settings.values[settingskeys::kExpectedOrganisations] = organisations;
    settings.values[settingskeys::kExpectedCountries] = countries;
    settings.values[settingskeys::kExpectedAddressRanges] = ranges;

    IPAddress answer;
    answer.ip = QString::fromUtf8(c.ip);
    if (c.organisation) {
        answer.organisation = QString::fromUtf8(c.organisation);
    }
    if (c.country) {
        answer.country = QString::fromUtf8(c.country);
    }
    // Comes after all the settings are filled in, since the rules are built from what the settings
    // hold at this call.
    const ExpectedAddressRules rules = ExpectedAddressRules::fromSettings(settings);
    // An empty list means that the address is expected. One rule that holds is enough to empty it,
    // whatever the other kinds say.
    EXPECT_EQ(rules.unexpectedReasons(answer, c.overVpn), c.reasons);
}

// The reason quotes the organisation from the answer and then the entries of the setting.
const QString kNotMullvad =
    QStringLiteral("Its organisation, Example Networks, is not one of: Mullvad VPN AB.");
// The answer's country appears in the form it came in, and the entries are joined with commas in
// the order of the setting, though both name the same country.
const QString kNotSweden = QStringLiteral("Its country, GB, is not one of: Sweden, SE.");
const QString kNoVpn = QStringLiteral("No VPN interface carries the default route.");

// Countries match across forms, so the code GB and the name "United Kingdom" fit each other in
// either direction, and names that are not known compare as text without regard to case. In
// AnyRuleIsEnough the organisation and the country both fail, but the VPN route holds and no
// reason is left. Ranges that cannot be parsed are dropped before anything is decided: beside a
// valid range they are missing from the reason, and alone they leave no rule, so the address is
// expected.
INSTANTIATE_TEST_SUITE_P(
    RulesTimesAnswers, ExpectedAddressRulesTest,
    ::testing::Values(
        RuleCase{
            "NoRulesExpectsEverything", {}, "203.0.113.7", "Example Networks", "GB", false, {}},
        RuleCase{"OrganisationWithoutCase",
                 {"org:mullvad vpn ab"},
                 "193.138.218.1",
                 "Mullvad VPN AB",
                 "SE",
                 false,
                 {}},
        RuleCase{"OrganisationAfterANetworkNumber",
                 {"org:Mullvad VPN AB"},
                 "193.138.218.1",
                 "AS39351 Mullvad VPN AB",
                 "SE",
                 false,
                 {}},
        RuleCase{"OrganisationIsNoPrefixMatch",
                 {"org:Mullvad"},
                 "193.138.218.1",
                 "Mullvad VPN AB",
                 nullptr,
                 false,
                 {QStringLiteral("Its organisation, Mullvad VPN AB, is not one of: Mullvad.")}},
        RuleCase{"OtherOrganisation",
                 {"org:Mullvad VPN AB"},
                 "203.0.113.7",
                 "Example Networks",
                 "GB",
                 false,
                 {kNotMullvad}},
        RuleCase{"OrganisationNotTold",
                 {"org:Mullvad VPN AB"},
                 "203.0.113.7",
                 nullptr,
                 "GB",
                 false,
                 {QStringLiteral("Its organisation is not known; expected: Mullvad VPN AB.")}},
        RuleCase{
            "CountryCodeAgainstCode", {"country:se"}, "193.138.218.1", nullptr, "SE", false, {}},
        RuleCase{"CountryNameAgainstName",
                 {"country:sweden"},
                 "193.138.218.1",
                 nullptr,
                 "Sweden",
                 false,
                 {}},
        RuleCase{"CountryCodeAgainstName",
                 {"country:GB"},
                 "203.0.113.7",
                 nullptr,
                 "United Kingdom",
                 false,
                 {}},
        RuleCase{"CountryNameAgainstCode",
                 {"country:United Kingdom"},
                 "203.0.113.7",
                 nullptr,
                 "GB",
                 false,
                 {}},
        RuleCase{"UnknownCountryNamesCompareAsText",
                 {"country:Atlantis"},
                 "203.0.113.7",
                 nullptr,
                 "atlantis",
                 false,
                 {}},
        RuleCase{"OtherCountry",
                 {"country:Sweden", "country:SE"},
                 "203.0.113.7",
                 nullptr,
                 "GB",
                 false,
                 {kNotSweden}},
        RuleCase{"IPv4Range", {"range:203.0.113.0/24"}, "203.0.113.7", nullptr, nullptr, false, {}},
        RuleCase{"OutsideIPv4Range",
                 {"range:198.51.100.0/24"},
                 "203.0.113.7",
                 nullptr,
                 nullptr,
                 false,
                 {QStringLiteral("It is in none of the ranges 198.51.100.0/24.")}},
        RuleCase{"IPv6Range", {"range:2001:db8::/32"}, "2001:db8::7", nullptr, nullptr, false, {}},
        RuleCase{"IPv6AnswerOutsideIPv4Ranges",
                 {"range:203.0.113.0/24"},
                 "2001:db8::7",
                 nullptr,
                 nullptr,
                 false,
                 {QStringLiteral("It is in none of the ranges 203.0.113.0/24.")}},
        RuleCase{"InvalidRangesAreLeftOut",
                 {"range:nonsense", "range:2001:db8::/32"},
                 "2001:db9::7",
                 nullptr,
                 nullptr,
                 false,
                 {QStringLiteral("It is in none of the ranges 2001:db8::/32.")}},
        RuleCase{"OnlyAnInvalidRangeIsNoRule",
                 {"range:nonsense"},
                 "203.0.113.7",
                 nullptr,
                 nullptr,
                 false,
                 {}},
        RuleCase{"VpnCarriesTheRoute", {"vpn"}, "203.0.113.7", nullptr, nullptr, true, {}},
        RuleCase{"NoVpnCarriesTheRoute", {"vpn"}, "203.0.113.7", nullptr, nullptr, false, {kNoVpn}},
        RuleCase{"AnyRuleIsEnough",
                 {"org:Mullvad VPN AB", "country:Sweden", "vpn"},
                 "203.0.113.7",
                 "Example Networks",
                 "GB",
                 true,
                 {}},
        RuleCase{
            "EveryFailedKindIsTold",
            {"org:Mullvad VPN AB", "country:Sweden", "country:SE", "range:198.51.100.0/24", "vpn"},
            "203.0.113.7",
            "Example Networks",
            "GB",
            false,
            {kNotMullvad, kNotSweden,
             QStringLiteral("It is in none of the ranges 198.51.100.0/24."), kNoVpn}}));

// A list setting may be stored as a list or as one text, and both forms have to give trimmed
// entries without empty ones.
TEST(ExpectedAddressListSetting, ReadsListsAndHandWrittenText) {
    FakeUserDefaults settings;
    settings.values[settingskeys::kExpectedCountries] =
        QStringList{QStringLiteral(" SE "), QString(), QStringLiteral("Norway")};
    // A single text is split at line breaks and not at commas, so "Example, Inc." stays one entry.
    // The empty line between the two names gives no entry.
    settings.values[settingskeys::kExpectedOrganisations] =
        QStringLiteral("Example, Inc.\n\n  Other Org  ");
    EXPECT_EQ(listSetting(settings, settingskeys::kExpectedCountries),
              (QStringList{QStringLiteral("SE"), QStringLiteral("Norway")}));
    EXPECT_EQ(listSetting(settings, settingskeys::kExpectedOrganisations),
              (QStringList{QStringLiteral("Example, Inc."), QStringLiteral("Other Org")}));
    // This key was not set, and a missing setting reads as an empty list.
    EXPECT_TRUE(listSetting(settings, settingskeys::kExpectedAddressRanges).isEmpty());
}

}  // namespace
