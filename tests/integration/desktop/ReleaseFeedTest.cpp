// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the release feed and comparing versions.
#include "platform/linux/updater/ReleaseFeed.h"

#include <gtest/gtest.h>

namespace {

// Runs tables of cases through the version comparison and the feed reader. Comparing two
// well-formed versions gives 1, 0 or -1, and a malformed one gives no value at all; reading a feed
// gives either a release or a text that says what the problem is. The two meet in the feed's
// version, which is refused when it is malformed: 1.2-beta appears in both tables of bad input.
TEST(ReleaseFeed, VersionsCompareNumericallyComponentByComponent) {
    const struct {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"1.0", "1.0", 0},
        {"1.2", "1.2.0", 0},
        {"1.2.0.0", "1.2", 0},
        {"1.10", "1.9", 1},
        {"1.9", "1.10", -1},
        {"2", "1.99.99", 1},
        {"1.0.1", "1.0", 1},
        {"01.002", "1.2", 0},
        {"0.0.1", "0", 1},
        {"10.0", "9.9", 1},
        {"1.2.3", "1.2.4", -1},
        // Components longer than any integer type.
        {"1.123456789012345678901234567890", "1.123456789012345678901234567889", 1},
    };
    // Each pair is compared in both directions, so 1.2.3 against 1.2.4 must give -1 and the
    // reverse 1. As text "1.10" would sort before "1.9"; as numbers 10 is greater than 9.
    for (const auto& c : cases) {
        const QString a = QString::fromLatin1(c.a);
        const QString b = QString::fromLatin1(c.b);
        EXPECT_EQ(compareVersionNumbers(a, b), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ(compareVersionNumbers(b, a), -c.order) << c.b << " vs " << c.a;
    }
    // The last entry is written in Arabic-Indic digits, which QChar::isDigit() accepts, so a check
    // built on that alone would let it through. It is also why these strings are read as UTF-8.
    for (const char* bad :
         {"", "1.", ".1", "1..2", "v1.2", "1.2-beta", "1.2 ", " 1.2", "1,2", "١.٢"}) {
        EXPECT_FALSE(isVersionNumber(QString::fromUtf8(bad))) << bad;
        // No value keeps "cannot be compared" apart from 0, which means equal.
        EXPECT_EQ(compareVersionNumbers(QString::fromUtf8(bad), QStringLiteral("1.0")),
                  std::nullopt)
            << bad;
    }
}

TEST(ReleaseFeed, ReadsTheLatestRelease) {
    const ReleaseFeedReading full = readReleaseFeed(
        R"({"version": "1.4.2", "url": "https://example.org/tarnwick/download", "notes": "<b>Faster</b>\nFixes", "extra": 1})");
    ASSERT_TRUE(full.release) << qPrintable(full.problem);
    EXPECT_EQ(full.release->version, QStringLiteral("1.4.2"));
    EXPECT_EQ(full.release->downloadPage,
              QUrl(QStringLiteral("https://example.org/tarnwick/download")));
    // Markup passes through unchanged, and the JSON escape \n arrives as a real line break. The
    // unknown "extra" entry does no harm.
    EXPECT_EQ(full.release->notes, QStringLiteral("<b>Faster</b>\nFixes"));

    const ReleaseFeedReading bare =
        readReleaseFeed(R"({"version": "2", "url": "https://example.org/"})");
    ASSERT_TRUE(bare.release);
    // Notes are optional: left out they are empty, and null is accepted too, while the array in
    // the next test is refused.
    EXPECT_EQ(bare.release->notes, QString());
    EXPECT_TRUE(readReleaseFeed(R"({"version": "2", "url": "https://example.org/", "notes": null})")
                    .release);
}

TEST(ReleaseFeed, RefusesAFeedItCannotTrust) {
    // Apart from broken JSON and wrong types, the table holds addresses that are proper JSON
    // strings but use another scheme, lack a host or contain a space. The javascript entry needs
    // the R"x( form because its text contains a parenthesis followed by a quote, which would end a
    // plain raw string.
    const char* const refused[] = {
        "",
        "not json",
        "[]",
        R"("1.2")",
        R"({"url": "https://example.org/"})",
        R"({"version": 1.2, "url": "https://example.org/"})",
        R"({"version": "1.2-beta", "url": "https://example.org/"})",
        R"({"version": "1.2"})",
        R"({"version": "1.2", "url": "http://example.org/"})",
        R"({"version": "1.2", "url": "file:///etc/passwd"})",
        R"x({"version": "1.2", "url": "javascript:alert(1)"})x",
        R"({"version": "1.2", "url": "https://"})",
        R"({"version": "1.2", "url": "https://example.org/ bad"})",
        R"({"version": "1.2", "url": 7})",
        R"({"version": "1.2", "url": "https://example.org/", "notes": ["a"]})",
        R"({"version": "1.2", "url": "https://example.org/")",
    };
    for (const char* body : refused) {
        const ReleaseFeedReading reading = readReleaseFeed(QByteArray(body));
        EXPECT_FALSE(reading.release) << body;
        // A refusal must come with a text, or there would be nothing to report.
        EXPECT_FALSE(reading.problem.isEmpty()) << body;
    }
}

}  // namespace
