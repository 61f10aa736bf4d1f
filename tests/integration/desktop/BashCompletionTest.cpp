// SPDX-License-Identifier: GPL-3.0-or-later
// The bash completion (packaging/tarnwick.bash-completion) as bash itself runs it.
#include "tests/support/Commands.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <string>

namespace {

using testsupport::runCommand;

const QString kCompletion =
    QStringLiteral(TARNWICK_TEST_SOURCE_DIR "/packaging/tarnwick.bash-completion");

// Completes the last of words (the line as bash splits it, the command first) as bash would:
// the completion sourced in a clean shell, then its function called with COMP_WORDS and
// COMP_CWORD set. Gives one candidate a line, and anything the shell printed besides.
std::string complete(const QStringList& words) {
    const QString script = QStringLiteral(
        "source \"$1\" || exit 1; shift\n"
        "COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1))\n"
        "_tarnwick || echo \"status $?\"\n"
        "for word in \"${COMPREPLY[@]}\"; do echo \"$word\"; done\n");
    const testsupport::CommandResult result =
        runCommand(QStringLiteral("bash"),
                   QStringList{QStringLiteral("--norc"), QStringLiteral("--noprofile"),
                               QStringLiteral("-c"), script, QStringLiteral("bash"), kCompletion} +
                       words);
    EXPECT_EQ(result.exitCode, 0) << result.output.constData();
    return result.output.toStdString();
}

TEST(BashCompletion, OffersWhatCanFollowTheWordsSoFar) {
    // the words, the cursor in the last -> the candidates, one a line
    const std::pair<QStringList, std::string> cases[] = {
        {{"tarnwick", ""},
         "--list\n--json\n--watch\n--format\n--no-lookup\n--history\n--copy\n--help\n"
         "--version\n"},
        {{"tarnwick", "--f"}, "--format\n"},
        {{"tarnwick", "--w"}, "--watch\n"},
        {{"tarnwick", "--watch", "--format", ""}, "text\njson\nwaybar\n"},
        {{"tarnwick", "--watch", "--format", "w"}, "waybar\n"},
        {{"tarnwick", "--watch", "--format", "xml"}, ""},
        // "--format=" where "=" breaks words (bash's default COMP_WORDBREAKS).
        {{"tarnwick", "--watch", "--format", "="}, "text\njson\nwaybar\n"},
        {{"tarnwick", "--watch", "--format", "=", "j"}, "json\n"},
        // A mode taken: only what goes with it, and nothing twice.
        {{"tarnwick", "--watch", ""}, "--format\n--no-lookup\n"},
        {{"tarnwick", "--watch", "--format", "json", ""}, "--no-lookup\n"},
        {{"tarnwick", "--watch", "--no-lookup", "--format", "text", ""}, ""},
        {{"tarnwick", "--json", ""}, "--no-lookup\n--history\n"},
        {{"tarnwick", "--json", "--no-lookup", ""}, ""},
        {{"tarnwick", "--list", "--no-lookup", ""}, ""},
        {{"tarnwick", "--list", "--f"}, ""},
        {{"tarnwick", "--format", "waybar", ""}, "--watch\n--no-lookup\n"},
        {{"tarnwick", "--no-lookup", ""}, "--list\n--json\n--watch\n--format\n"},
        // Help and version take nothing, and come only first.
        {{"tarnwick", "--help", ""}, ""},
        {{"tarnwick", "-v", "--"}, ""},
        {{"tarnwick", "--list", "--h"}, ""},
        // The history takes --json alone, and goes with no other mode.
        {{"tarnwick", "--json", "--h"}, "--history\n"},
        {{"tarnwick", "--history", ""}, "--json\n"},
        {{"tarnwick", "--history", "--json", ""}, ""},
        {{"tarnwick", "--no-lookup", "--h"}, ""},
        {{"tarnwick", "--format", "json", "--h"}, ""},
        // --copy takes one of its two words, and nothing goes with it.
        {{"tarnwick", "--c"}, "--copy\n"},
        {{"tarnwick", "--copy", ""}, "external\nlocal\n"},
        {{"tarnwick", "--copy", "l"}, "local\n"},
        {{"tarnwick", "--copy", "local", ""}, ""},
        {{"tarnwick", "--copy", "external", "--"}, ""},
        {{"tarnwick", "--list", "--c"}, ""},
        {{"tarnwick", "--no-lookup", "--c"}, ""},
        // Words it does not know are passed over; a word no option begins with gets nothing.
        {{"tarnwick", "--bogus", "--j"}, "--json\n"},
        {{"tarnwick", "bogus"}, ""},
        {{"tarnwick", "-"},
         "--list\n--json\n--watch\n--format\n--no-lookup\n--history\n--copy\n--help\n"
         "--version\n"},
    };
    for (const auto& [words, candidates] : cases) {
        EXPECT_EQ(complete(words), candidates) << qPrintable(words.join(u' '));
    }
}

TEST(BashCompletion, RunsNothingTheLineHolds) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString marker = dir.filePath(QStringLiteral("ran"));
    const QString substitution = QStringLiteral("$(touch %1)").arg(marker);
    const QString backquotes = QStringLiteral("`touch %1`").arg(marker);
    // the words -> the candidates: the line's text is only ever compared
    const std::pair<QStringList, std::string> cases[] = {
        {{"tarnwick", substitution}, ""},
        {{"tarnwick", backquotes}, ""},
        {{"tarnwick", "--watch", "--format", substitution}, ""},
        {{"tarnwick", "--watch", "--format", "=", backquotes}, ""},
        {{"tarnwick", substitution, "--"},
         "--list\n--json\n--watch\n--format\n--no-lookup\n--history\n--copy\n"},
        {{"tarnwick", "--format", backquotes, "--w"}, "--watch\n"},
    };
    for (const auto& [words, candidates] : cases) {
        EXPECT_EQ(complete(words), candidates) << qPrintable(words.join(u' '));
    }
    EXPECT_FALSE(QFileInfo::exists(marker));
}

TEST(BashCompletion, AsksNothingOfALineWithoutAWordToComplete) {
    // No words at all, or a cursor past them: no candidate and no complaint from bash.
    EXPECT_EQ(complete({}), "");
    const testsupport::CommandResult past =
        runCommand(QStringLiteral("bash"),
                   {QStringLiteral("--norc"), QStringLiteral("-c"),
                    QStringLiteral("source \"$1\"; COMP_WORDS=(tarnwick); COMP_CWORD=5; _tarnwick; "
                                   "echo \"${#COMPREPLY[@]}\""),
                    QStringLiteral("bash"), kCompletion});
    EXPECT_EQ(past.exitCode, 0);
    EXPECT_EQ(past.output.toStdString(), "0\n");
}

TEST(BashCompletion, RegistersItselfForTheCommand) {
    const testsupport::CommandResult registered =
        runCommand(QStringLiteral("bash"), {QStringLiteral("--norc"), QStringLiteral("-c"),
                                            QStringLiteral("source \"$1\" && complete -p tarnwick"),
                                            QStringLiteral("bash"), kCompletion});
    EXPECT_EQ(registered.exitCode, 0) << registered.output.constData();
    EXPECT_EQ(registered.output.toStdString(), "complete -F _tarnwick tarnwick\n");
}

}  // namespace
