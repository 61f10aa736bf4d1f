// SPDX-License-Identifier: GPL-3.0-or-later
#include "externaladdress/AddressText.h"

#include <gtest/gtest.h>

namespace {

struct AddressCase {
    const char* text;
    bool isAddress;
};

class NumericAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(NumericAddressTest, TellsAddressesFromOtherTexts) {
    EXPECT_EQ(addresstext::isNumericAddress(QString::fromUtf8(GetParam().text)),
              GetParam().isAddress)
        << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NumericAddressTest,
    ::testing::Values(
        // IPv4: four numbers 0-255, no leading zeros, nothing around them.
        AddressCase{"203.0.113.7", true}, AddressCase{"0.0.0.0", true},
        AddressCase{"255.255.255.255", true}, AddressCase{"256.1.1.1", false},
        AddressCase{"1.2.3", false}, AddressCase{"1.2.3.4.5", false},
        AddressCase{"01.2.3.4", false}, AddressCase{"1..3.4", false},
        AddressCase{"1.2.3.4.", false}, AddressCase{" 1.2.3.4", false},
        AddressCase{"1.2.3.4\n", false}, AddressCase{"1.2.3.-4", false},
        AddressCase{"1.2.3.4/24", false}, AddressCase{"1.2.3.٤", false},
        AddressCase{"1234.1.1.1", false}, AddressCase{"", false},
        AddressCase{"\u202e7.311.0.302", false}, AddressCase{"localhost", false},
        // IPv6: the forms of RFC 4291, 2.2.
        AddressCase{"2001:db8:0:0:1:0:0:1", true}, AddressCase{"2001:DB8::1", true},
        AddressCase{"::", true}, AddressCase{"::1", true}, AddressCase{"fe80::", true},
        AddressCase{"1:2:3:4:5:6:7::", true}, AddressCase{"::2:3:4:5:6:7:8", true},
        AddressCase{"::ffff:192.0.2.7", true}, AddressCase{"64:ff9b::203.0.113.7", true},
        AddressCase{"1:2:3:4:5:6:192.0.2.7", true}, AddressCase{"1:2:3:4:5:6:7:8:9", false},
        AddressCase{"1:2:3:4:5:6:7", false}, AddressCase{"1:2:3:4:5:6:7:8::", false},
        AddressCase{"1::2::3", false}, AddressCase{":::", false}, AddressCase{":1::2", false},
        AddressCase{"1::2:", false}, AddressCase{"12345::1", false}, AddressCase{"g::1", false},
        AddressCase{"fe80::1%eth0", false}, AddressCase{"2001:db8::/32", false},
        AddressCase{"[2001:db8::1]", false}, AddressCase{"::192.0.2.7:1", false},
        AddressCase{"192.0.2.7::", false}, AddressCase{"1:2:3:4:5:6:7:192.0.2.7", false},
        AddressCase{"::ffff:256.0.0.1", false}));

struct CleaningCase {
    const char* text;
    const char* cleaned;
};

class CleanedForDisplayTest : public ::testing::TestWithParam<CleaningCase> {};

TEST_P(CleanedForDisplayTest, LeavesOnlyWhatReadsAsItIs) {
    EXPECT_EQ(addresstext::cleanedForDisplay(QString::fromUtf8(GetParam().text)),
              QString::fromUtf8(GetParam().cleaned))
        << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CleanedForDisplayTest,
    ::testing::Values(CleaningCase{"Example Networks", "Example Networks"},
                      CleaningCase{"Zürich, Schweiz 😀", "Zürich, Schweiz 😀"},
                      CleaningCase{"Line one\nCall +1 555 0100\r\t", "Line oneCall +1 555 0100"},
                      CleaningCase{"\u202eskrowteN elpmaxE", "skrowteN elpmaxE"},
                      CleaningCase{"a\u202ab\u202bc\u202cd\u202de", "abcde"},
                      CleaningCase{"\u2066x\u2067y\u2068z\u2069", "xyz"},
                      CleaningCase{"one\u2028two\u2029three", "onetwothree"},
                      CleaningCase{"nul\x01\x7f\u0085\u009f", "nul"},
                      // Right-to-left text itself and plain marks stay.
                      CleaningCase{"القاهرة\u200f", "القاهرة\u200f"}, CleaningCase{"", ""}));

class OrganisationNameTest : public ::testing::TestWithParam<CleaningCase> {};

TEST_P(OrganisationNameTest, DropsOnlyALeadingSystemNumber) {
    EXPECT_EQ(addresstext::organisationName(QString::fromUtf8(GetParam().text)),
              QString::fromUtf8(GetParam().cleaned))
        << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, OrganisationNameTest,
    ::testing::Values(CleaningCase{"AS64496 Example Networks", "Example Networks"},
                      CleaningCase{"AS1  Two Blanks", "Two Blanks"},
                      CleaningCase{"AS64496 AS64497 Nested", "AS64497 Nested"},
                      // Nothing but a number, or a name that only looks like one, stays.
                      CleaningCase{"AS64496", "AS64496"}, CleaningCase{"AS64496 ", "AS64496 "},
                      CleaningCase{"as64496 Example", "as64496 Example"},
                      CleaningCase{"ASN64496 Example", "ASN64496 Example"},
                      CleaningCase{"AS Example", "AS Example"},
                      CleaningCase{"ASTRA Networks", "ASTRA Networks"},
                      CleaningCase{"Example AS64496 Networks", "Example AS64496 Networks"},
                      CleaningCase{"", ""}));

class CountryNameTest : public ::testing::TestWithParam<CleaningCase> {};

TEST_P(CountryNameTest, NamesTheCountryOfACode) {
    EXPECT_EQ(addresstext::countryName(QString::fromUtf8(GetParam().text)),
              QString::fromUtf8(GetParam().cleaned))
        << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CountryNameTest,
    ::testing::Values(CleaningCase{"GB", "United Kingdom"}, CleaningCase{"DE", "Germany"},
                      CleaningCase{"US", "United States"},
                      // Unknown codes, other forms of a code and names stay as they are.
                      CleaningCase{"ZZ", "ZZ"}, CleaningCase{"UK", "UK"}, CleaningCase{"gb", "gb"},
                      CleaningCase{"GBR", "GBR"}, CleaningCase{"826", "826"},
                      CleaningCase{" GB", " GB"}, CleaningCase{"United Kingdom", "United Kingdom"},
                      CleaningCase{"", ""}));

class CountryCodeTest : public ::testing::TestWithParam<CleaningCase> {};

TEST_P(CountryCodeTest, FindsTheCodeOfACodeOrAName) {
    EXPECT_EQ(addresstext::countryCode(QString::fromUtf8(GetParam().text)),
              QString::fromUtf8(GetParam().cleaned))
        << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CountryCodeTest,
    ::testing::Values(CleaningCase{"GB", "GB"}, CleaningCase{"gb", "GB"},
                      CleaningCase{" se ", "SE"},
                      // Names as Qt's tables spell them, in any case.
                      CleaningCase{"Sweden", "SE"}, CleaningCase{"United Kingdom", "GB"},
                      CleaningCase{"united states", "US"}, CleaningCase{"Germany", "DE"},
                      // Not a country, or not one Qt knows: no code.
                      CleaningCase{"ZZ", ""}, CleaningCase{"UK", ""}, CleaningCase{"GBR", ""},
                      CleaningCase{"826", ""}, CleaningCase{"World", ""},
                      CleaningCase{"Latin America", ""}, CleaningCase{"Atlantis", ""},
                      CleaningCase{"", ""}));

TEST(FlagTextTest, IsThePairOfRegionalIndicators) {
    EXPECT_EQ(addresstext::flagText(QStringLiteral("GB")), QStringLiteral("\U0001F1EC\U0001F1E7"));
    EXPECT_EQ(addresstext::flagText(QStringLiteral("SE")),
              QString::fromUtf8("\xF0\x9F\x87\xB8\xF0\x9F\x87\xAA"));
    EXPECT_EQ(addresstext::flagText(QStringLiteral("AZ")).size(), 4) << "two surrogate pairs";
    for (const char* notACode : {"gb", "G", "GBR", "G1", "", "\xC3\x84X"}) {
        EXPECT_EQ(addresstext::flagText(QString::fromUtf8(notACode)), QString()) << notACode;
    }
}

}  // namespace
