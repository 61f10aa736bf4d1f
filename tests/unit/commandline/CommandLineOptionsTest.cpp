// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline/CommandLineOptions.h"

#include <gtest/gtest.h>

namespace {

using Command = CommandLineOptions::Command;
using Format = CommandLineOptions::Format;

QStringList arguments(std::initializer_list<const char*> given) {
    QStringList list{QStringLiteral("tarnwick")};
    for (const char* argument : given) {
        list.append(QString::fromUtf8(argument));
    }
    return list;
}

TEST(CommandLineOptionsTest, CommandsAndTheirOptions) {
    struct Case {
        std::initializer_list<const char*> given;
        CommandLineOptions expected;
    };
    const Case cases[] = {
        {{"--list"}, {Command::List, Format::Text, true}},
        {{"--json"}, {Command::Json, Format::Text, true}},
        {{"--json", "--no-lookup"}, {Command::Json, Format::Text, false}},
        {{"--no-lookup", "--list"}, {Command::List, Format::Text, false}},
        {{"--watch"}, {Command::Watch, Format::Text, true}},
        {{"--watch", "--format", "waybar"}, {Command::Watch, Format::Waybar, true}},
        {{"--watch", "--format=json", "--no-lookup"}, {Command::Watch, Format::Json, false}},
        {{"--format", "text", "--watch"}, {Command::Watch, Format::Text, true}},
        {{"--json", "--json"}, {Command::Json, Format::Text, true}},
        {{"--help"}, {Command::Help, Format::Text, true}},
        {{"-h"}, {Command::Help, Format::Text, true}},
        {{"--version"}, {Command::Version, Format::Text, true}},
        {{"-v"}, {Command::Version, Format::Text, true}},
        {{"--history"}, {Command::History, Format::Text, true}},
        {{"--history", "--json"}, {Command::History, Format::Json, true}},
        {{"--json", "--history"}, {Command::History, Format::Json, true}},
        {{"--copy"}, {Command::Copy, Format::Text, true, CopiedAddress::External}},
        {{"--copy", "external"}, {Command::Copy, Format::Text, true, CopiedAddress::External}},
        {{"--copy", "local"}, {Command::Copy, Format::Text, true, CopiedAddress::Local}},
        {{"-copy", "local"}, {Command::Copy, Format::Text, true, CopiedAddress::Local}},
        {{"--copy", "--copy", "local"}, {Command::Copy, Format::Text, true, CopiedAddress::Local}},
        {{"--copy", "local", "--copy"}, {Command::Copy, Format::Text, true, CopiedAddress::Local}},
    };
    for (const Case& c : cases) {
        const QStringList args = arguments(c.given);
        const ParsedCommandLine parsed = parseCommandLine(args);
        ASSERT_TRUE(parsed.options)
            << args.join(' ').toStdString() << ": " << parsed.error.toStdString();
        EXPECT_EQ(*parsed.options, c.expected) << args.join(' ').toStdString();
    }
}

TEST(CommandLineOptionsTest, UsageErrorsSayWhatIsWrong) {
    struct Case {
        std::initializer_list<const char*> given;
        const char* errorMentions;
    };
    const Case cases[] = {
        {{"--bogus"}, "bogus"},
        {{"--list", "--json"}, "only one"},
        {{"--watch", "--help"}, "only one"},
        {{"--no-lookup"}, "one of"},
        {{"--json", "--format", "waybar"}, "--format goes with --watch"},
        {{"--watch", "--format", "xml"}, "xml"},
        {{"--watch", "--format"}, "format"},
        {{"--list", "eth0"}, "eth0"},
        {{"--history", "--list"}, "only one"},
        {{"--history", "--json", "--watch"}, "only one"},
        {{"--history", "--format", "json"}, "--format goes with --watch"},
        {{"--history", "2026"}, "2026"},
        {{"--copy", "ipv6"}, "ipv6"},
        {{"--copy", "local", "external"}, "external"},
        {{"local", "--copy"}, "unexpected argument: local"},
        {{"--list", "local"}, "unexpected argument: local"},
        {{"--copy", "--list"}, "only one"},
        {{"--copy", "--json"}, "only one"},
        {{"--copy", "--format", "json"}, "--format goes with --watch"},
        {{"--copy=local"}, "copy"},
        {{"--format", "local", "--copy", "ipv6"}, "ipv6"},
    };
    for (const Case& c : cases) {
        const QStringList args = arguments(c.given);
        const ParsedCommandLine parsed = parseCommandLine(args);
        EXPECT_FALSE(parsed.options) << args.join(' ').toStdString();
        EXPECT_TRUE(parsed.error.contains(QString::fromUtf8(c.errorMentions), Qt::CaseInsensitive))
            << args.join(' ').toStdString() << ": " << parsed.error.toStdString();
    }
}

TEST(CommandLineOptionsTest, TheHelpNamesEveryOptionAndTheUsageIsOneLine) {
    const QString help = helpText();
    for (const char* option : {"--list", "--json", "--watch", "--format", "--no-lookup", "--help",
                               "--version", "--history", "--copy"}) {
        EXPECT_TRUE(help.contains(QString::fromLatin1(option))) << option;
    }
    EXPECT_TRUE(help.startsWith(usageLine()));
    EXPECT_FALSE(usageLine().contains(QLatin1Char('\n')));
}

}  // namespace
