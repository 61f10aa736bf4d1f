// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ReachabilityFlags.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Flag = ReachabilityFlag;

// Runs isNetworkReachable over all eight combinations of Reachable, ConnectionRequired and
// IsDirect. The result is true just where Reachable is set and ConnectionRequired is not; IsDirect
// makes no difference. A new flag that should affect the rule needs its own rows in the table.
struct RuleCase {
    const char* name;
    ReachabilityFlags flags;
    bool reachable;
};

class ReachabilityRuleTest : public ::testing::TestWithParam<RuleCase> {};

// Every combination the netlink monitor can report.
TEST_P(ReachabilityRuleTest, OnlyARouteWithACarrierCounts) {
    EXPECT_EQ(isNetworkReachable(GetParam().flags), GetParam().reachable);
}

// The lambda at the end names each case after its first field, so a failure shows which row it
// was. GoogleTest requires these names to be unique and without spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    EveryLinuxCombination, ReachabilityRuleTest,
    ::testing::Values(
        RuleCase{"NoRoute", {}, false}, RuleCase{"RouteOverAGateway", Flag::Reachable, true},
        RuleCase{"DirectRoute", Flag::Reachable | Flag::IsDirect, true},
        RuleCase{"GatewayWithoutCarrier", Flag::Reachable | Flag::ConnectionRequired, false},
        RuleCase{"DirectWithoutCarrier",
                 Flag::Reachable | Flag::ConnectionRequired | Flag::IsDirect, false},
        // Not reported without Reachable, but never read as reachable either.
        RuleCase{"CarrierFlagAlone", Flag::ConnectionRequired, false},
        RuleCase{"DirectFlagAlone", Flag::IsDirect, false},
        RuleCase{"NoReachableFlag", Flag::ConnectionRequired | Flag::IsDirect, false}),
    [](const ::testing::TestParamInfo<RuleCase>& test) { return std::string(test.param.name); });

}  // namespace
