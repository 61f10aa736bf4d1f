// SPDX-License-Identifier: GPL-3.0-or-later
#include "fetch/RetryAfter.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct Case {
    const char* value;
    const char* relayed;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << '"' << c.value << '"';
}

class RetryAfterSecondsTest : public ::testing::TestWithParam<Case> {};

TEST_P(RetryAfterSecondsTest, GivesSecondsForDelaysAndTheThreeDateForms) {
    // 2026-12-17 04:00:00 UTC
    constexpr std::time_t now = 1797480000;
    EXPECT_EQ(retryAfterSeconds(GetParam().value, now), GetParam().relayed);
}

INSTANTIATE_TEST_SUITE_P(
    Values, RetryAfterSecondsTest,
    ::testing::Values(Case{"120", "120"}, Case{" 0 ", "0"},
                      // The main program caps it; digits pass as they are.
                      Case{"99999999999999999999999", "99999999999999999999999"},
                      Case{"Thu, 17 Dec 2026 04:02:00 GMT", "120"},
                      Case{"Thursday, 17-Dec-26 04:02:00 GMT", "120"},
                      Case{"Thu Dec 17 04:02:00 2026", "120"},
                      Case{"Wed, 16 Dec 2026 04:00:00 GMT", "0"}, Case{"-5", ""}, Case{"1.5", ""},
                      Case{"", ""}, Case{"  ", ""}, Case{"tomorrow", ""}, Case{"soon", ""}));

}  // namespace
