// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/NumericAddress.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

struct AddressCase {
    const char* text;
    bool isAddress;
};

class NumericAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(NumericAddressTest, TellsAddressesFromOtherTexts) {
    EXPECT_EQ(isNumericAddress(QString::fromUtf8(GetParam().text)), GetParam().isAddress)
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
        AddressCase{"::ffff:256.0.0.1", false},
        // Beyond ASCII nothing is an address, whatever Latin-1 would make of it.
        AddressCase{"\uff11.2.3.4", false}, AddressCase{"1.2.3.4\u00a0", false},
        AddressCase{"2001:db8::\u00e9", false}));

TEST(NumericAddress, GivesTheFamilyAndTheBytesInNetworkOrder) {
    const std::optional<NumericAddress> v4 = NumericAddress::fromText(u"192.0.2.7");
    ASSERT_TRUE(v4);
    EXPECT_EQ(v4->family, AddressFamily::IPv4);
    EXPECT_EQ(
        (std::array<unsigned char, 4>{v4->bytes[0], v4->bytes[1], v4->bytes[2], v4->bytes[3]}),
        (std::array<unsigned char, 4>{192, 0, 2, 7}));
    const std::optional<NumericAddress> v6 = NumericAddress::fromText(u"2001:db8::ff");
    ASSERT_TRUE(v6);
    EXPECT_EQ(v6->family, AddressFamily::IPv6);
    EXPECT_EQ(v6->bytes[0], 0x20);
    EXPECT_EQ(v6->bytes[1], 0x01);
    EXPECT_EQ(v6->bytes[15], 0xff);
    EXPECT_TRUE(isNumericIPv6Address(u"::ffff:192.0.2.7"));
    EXPECT_FALSE(isNumericIPv6Address(u"192.0.2.7"));
    // A colon alone makes no IPv6 address.
    EXPECT_FALSE(isNumericIPv6Address(u"no:address"));
}

TEST(NumericAddress, ReadsNothingPastAZeroOrAnOverlongText) {
    EXPECT_FALSE(isNumericAddress(QStringView(u"1.2.3.4\0garbage", 15)));
    EXPECT_FALSE(isNumericAddress(QString(4096, QLatin1Char('1'))));
    EXPECT_FALSE(
        isNumericAddress(QStringLiteral("0000:0000:0000:0000:0000:ffff:192.168.100.228x")));
}

}  // namespace
