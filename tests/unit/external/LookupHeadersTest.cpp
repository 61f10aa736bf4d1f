// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/http/LookupHeaders.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

using namespace lookupheaders;

// Checks the exact text of HTTP header values: quality weights, Accept-Encoding, Accept-Language,
// the kernel version and the User-Agent. Languages and user agents are table-driven: a
// parameterised test body takes one case at a time and compares the whole header, so order,
// separators and spacing count as much as the values. The user agent cases start from one complete
// set of values and apply a change to it, so an expected string shows what that change does.
TEST(LookupHeadersTest, QualitiesAreTheShortestRoundTripForms) {
    const QStringList expected{QStringLiteral("1.0"), QStringLiteral("0.9"), QStringLiteral("0.8"),
                               QStringLiteral("0.7"), QStringLiteral("0.6"), QStringLiteral("0.5")};
    for (int n = 0; n < expected.size(); ++n) {
        EXPECT_EQ(quality(n), expected[n]) << n;
        // The text must parse back to the very double that the subtraction gives, as EXPECT_EQ
        // allows no tolerance. For n = 3 that is 1.0 - 0.1 * 3, written "0.7".
        EXPECT_EQ(quality(n).toDouble(), 1.0 - 0.1 * n) << n;
    }
}

TEST(LookupHeadersTest, AcceptEncodingIsFixed) {
    // The weights fall in the same steps as quality(0) to quality(2).
    EXPECT_EQ(acceptEncoding(), QStringLiteral("br;q=1.0, gzip;q=0.9, deflate;q=0.8"));
}

struct LanguageCase {
    const char* name;
    QStringList uiLanguages;
    const char* header;
};

// Test names show the case name, not the bytes of the case.
void PrintTo(const LanguageCase& c, std::ostream* os) {
    *os << c.name;
}

class AcceptLanguageTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(AcceptLanguageTest, WeighsThePreferredLanguages) {
    // The cases see the combined result of choosing the languages and weighing them, so an
    // expected header covers both steps.
    EXPECT_EQ(acceptLanguage(preferredLanguages(GetParam().uiLanguages)),
              QString::fromLatin1(GetParam().header));
}

// Weights count the languages that are kept, not those listed: with POSIX dropped, nl-NL moves up
// to q=1.0. Of eight languages six remain, ending at q=0.5. An empty list and a lone "C" both fall
// back to "en", so the header has a language in either case.
INSTANTIATE_TEST_SUITE_P(
    Lists, AcceptLanguageTest,
    ::testing::Values(LanguageCase{"One", {"en-GB"}, "en-GB;q=1.0"},
                      LanguageCase{"AsQtListsThem",
                                   {"de", "de-Latn-DE", "fr-FR"},
                                   "de;q=1.0, de-Latn-DE;q=0.9, fr-FR;q=0.8"},
                      LanguageCase{"AtMostSix",
                                   {"a", "b", "c", "d", "e", "f", "g", "h"},
                                   "a;q=1.0, b;q=0.9, c;q=0.8, d;q=0.7, e;q=0.6, f;q=0.5"},
                      LanguageCase{"CLocaleIsUntranslatedEnglish", {"C"}, "en;q=1.0"},
                      LanguageCase{"PosixAmongOthersIsLeftOut", {"POSIX", "nl-NL"}, "nl-NL;q=1.0"},
                      LanguageCase{"NoneListed", {}, "en;q=1.0"}),
    [](const ::testing::TestParamInfo<LanguageCase>& test) {
        // GoogleTest accepts letters, digits and underscores here and needs names that are unique
        // within the suite; a new case must keep to that.
        return std::string(test.param.name);
    });

TEST(LookupHeadersTest, KernelVersionIsMajorMinorPatch) {
    EXPECT_EQ(kernelVersion(QStringLiteral("6.1.0-18-amd64")), QStringLiteral("6.1.0"));
    EXPECT_EQ(kernelVersion(QStringLiteral("6.18.44-fc-v2771")), QStringLiteral("6.18.44"));
    // A missing patch number becomes 0, also when a suffix follows the minor number, as in
    // "4.19-rc3".
    EXPECT_EQ(kernelVersion(QStringLiteral("5.10")), QStringLiteral("5.10.0"));
    EXPECT_EQ(kernelVersion(QStringLiteral("4.19-rc3")), QStringLiteral("4.19.0"));
    // A major number alone is not padded to "6.0.0"; at least major and minor must be there,
    // starting at the first character.
    EXPECT_EQ(kernelVersion(QStringLiteral("6")), std::nullopt);
    EXPECT_EQ(kernelVersion(QStringLiteral("")), std::nullopt);
    EXPECT_EQ(kernelVersion(QStringLiteral("v6.1.0")), std::nullopt);
}

// The name and the last part of the first argument differ in the case of their first letter, so
// "Tarnwick" or "tarnwick" in a result tells which of them was used.
UserAgentValues complete() {
    UserAgentValues v;
    v.executableName = QStringLiteral("Tarnwick");
    v.firstArgument = QStringLiteral("/usr/lib/tarnwick/Tarnwick.app/Contents/bin/tarnwick");
    v.shortVersion = QStringLiteral("1.3");
    v.bundleIdentifier = QStringLiteral("org.tarnwick.Tarnwick");
    v.buildVersion = QStringLiteral("42");
    v.kernelRelease = QStringLiteral("6.1.0-18-amd64");
    v.clientVersion = QStringLiteral("7.88.1");
    return v;
}

struct UserAgentCase {
    const char* name;
    std::function<void(UserAgentValues&)> change;
    const char* expected;
};

// Test names show the case name, not the bytes of the case.
void PrintTo(const UserAgentCase& c, std::ostream* os) {
    *os << c.name;
}

class UserAgentTest : public ::testing::TestWithParam<UserAgentCase> {};

TEST_P(UserAgentTest, WritesUnknownForWhatIsMissing) {
    // A fresh set for each case, so that no change carries over to the next.
    UserAgentValues values = complete();
    GetParam().change(values);
    EXPECT_EQ(userAgent(values), QString::fromUtf8(GetParam().expected));
}

// Absent and empty are different: an absent value is written as "Unknown", while a build version
// set to QString() leaves "build:" with nothing after it.
INSTANTIATE_TEST_SUITE_P(
    Values, UserAgentTest,
    ::testing::Values(
        UserAgentCase{"Complete", [](UserAgentValues&) {},
                      "Tarnwick/1.3 (org.tarnwick.Tarnwick; build:42; Linux 6.1.0) libcurl/7.88.1"},
        UserAgentCase{"NoNameTakesTheFirstArgument",
                      [](UserAgentValues& v) { v.executableName.reset(); },
                      "tarnwick/1.3 (org.tarnwick.Tarnwick; build:42; Linux 6.1.0) libcurl/7.88.1"},
        UserAgentCase{"TrailingSlashesAreSkipped",
                      [](UserAgentValues& v) {
                          // The name has to go first, as it is preferred to the argument. Skipping
                          // the slashes at the end of "./bin/tw//" then leaves "tw" as the last
                          // part.
                          v.executableName.reset();
                          v.firstArgument = QStringLiteral("./bin/tw//");
                      },
                      "tw/1.3 (org.tarnwick.Tarnwick; build:42; Linux 6.1.0) libcurl/7.88.1"},
        UserAgentCase{"NoNameAnywhere",
                      [](UserAgentValues& v) {
                          v.executableName.reset();
                          // Slashes alone leave no part to use as a name, so the result is
                          // "Unknown" and not an empty product name.
                          v.firstArgument = QStringLiteral("///");
                      },
                      "Unknown/1.3 (org.tarnwick.Tarnwick; build:42; Linux 6.1.0) libcurl/7.88.1"},
        UserAgentCase{"NothingKnown", [](UserAgentValues& v) { v = UserAgentValues{}; },
                      "Unknown/Unknown (Unknown; build:Unknown; Linux Unknown) libcurl/Unknown"},
        UserAgentCase{
            "KernelReleaseWithoutVersion",
            [](UserAgentValues& v) { v.kernelRelease = QStringLiteral("custom"); },
            "Tarnwick/1.3 (org.tarnwick.Tarnwick; build:42; Linux Unknown) libcurl/7.88.1"},
        UserAgentCase{"EmptyValuesArePresent",
                      [](UserAgentValues& v) { v.buildVersion = QString(); },
                      "Tarnwick/1.3 (org.tarnwick.Tarnwick; build:; Linux 6.1.0) libcurl/7.88.1"}),
    [](const ::testing::TestParamInfo<UserAgentCase>& test) {
        return std::string(test.param.name);
    });

}  // namespace
