// SPDX-License-Identifier: GPL-3.0-or-later
#include "externaladdress/AddressText.h"

#include <gtest/gtest.h>

namespace {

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
