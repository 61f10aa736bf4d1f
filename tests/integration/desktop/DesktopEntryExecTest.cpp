// SPDX-License-Identifier: GPL-3.0-or-later
// Quoting an Exec line and reading it back.
#include "platform/linux/autostart/DesktopEntryExec.h"

#include <gtest/gtest.h>

namespace {

using desktopexec::execValue;
using desktopexec::parseExecValue;
using desktopexec::quoteArgument;

// Pins down how argument lists become the value of an Exec line and how such a value is read back.
// The tests call execValue for writing and parseExecValue for reading, both of which answer with
// nullopt when they refuse. Fixed pairs hold the written form, a round trip ties the two functions
// together, and the last two tests cover what each side refuses.
TEST(DesktopEntryExec, WritesWhatTheRulesPrescribe) {
    // argument -> the value as it stands in the file
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/usr/bin/tarnwick"), QStringLiteral("/usr/bin/tarnwick")},
        {QStringLiteral("/opt/My Apps/x"), QStringLiteral("\"/opt/My Apps/x\"")},
        {QStringLiteral("/a\"b"), QStringLiteral("\"/a\\\\\"b\"")},
        {QStringLiteral("/a$HOME"), QStringLiteral("\"/a\\\\$HOME\"")},
        {QStringLiteral("/a`b`"), QStringLiteral("\"/a\\\\`b\\\\`\"")},
        {QStringLiteral("/a\\b"), QStringLiteral("\"/a\\\\\\\\b\"")},
        {QStringLiteral("/100%"), QStringLiteral("/100%%")},
        {QStringLiteral("/100% x"), QStringLiteral("\"/100%% x\"")},
        {QStringLiteral("/it's"), QStringLiteral("\"/it's\"")},
        {QStringLiteral("/a\nb"), QStringLiteral("\"/a\\nb\"")},
        {QStringLiteral("/a\tb"), QStringLiteral("\"/a\\tb\"")},
        {QStringLiteral("/a\rb"), QStringLiteral("\"/a\\rb\"")},
        {QStringLiteral("/café/日本"), QStringLiteral("/café/日本")},
        {QStringLiteral("/x=y/z"), QStringLiteral("/x=y/z")},
        {QString(), QStringLiteral("\"\"")},
    };
    for (const auto& [argument, written] : cases) {
        // Two layers of escaping show in the results. For /a"b the quoting rule puts a backslash
        // before the quote, then the string rule doubles that backslash, so the file holds
        // "/a\\"b". A newline needs the string rule alone and gets a single backslash: "/a\nb".
        EXPECT_EQ(execValue({argument}), written) << qPrintable(argument);
    }
    // Only the argument that needs quotes gets them; one space joins the three.
    EXPECT_EQ(
        execValue({QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("exec \"$0\"")}),
        QStringLiteral("/bin/sh -c \"exec \\\\\"\\\\$0\\\\\"\""));
}

TEST(DesktopEntryExec, EveryArgumentComesBackUnchanged) {
    const QStringList arguments = {
        QStringLiteral("/opt/Tarnwick.app/Contents/bin/tarnwick-launcher"),
        QStringLiteral("/home/u/My Apps/Tarnwick.app"),
        QStringLiteral("/tmp/\"quoted\" 'single'"),
        QStringLiteral("/tmp/$HOME $(id) `id` ${PATH}"),
        QStringLiteral("/tmp/100% %f %U %%"),
        QStringLiteral("/tmp/back\\slash\\\\double\\"),
        QStringLiteral("/tmp/a;b&c|d>e<f~g*h?i#j(k)"),
        QStringLiteral("/tmp/tab\there\nnewline\rreturn"),
        QStringLiteral(" leading space"),
        QStringLiteral("trailing space "),
        QStringLiteral("/tmp/Tärnwick/日本語/😀"),
        QStringLiteral("/tmp/x=y"),
        QStringLiteral("-dash"),
        QStringLiteral("\\"),
        QStringLiteral("\""),
        QStringLiteral("%"),
        QString(),
    };
    for (const QString& argument : arguments) {
        const std::optional<QString> value = execValue({argument});
        // Stops here on a refusal, because dereferencing an empty optional below would be
        // undefined.
        ASSERT_TRUE(value) << qPrintable(argument);
        EXPECT_EQ(parseExecValue(*value), QStringList{argument}) << qPrintable(*value);
    }
    // The same arguments in one value show that neighbours do not run together, and that outer
    // spaces and the empty last argument survive.
    const std::optional<QString> all = execValue(arguments);
    ASSERT_TRUE(all);
    EXPECT_EQ(parseExecValue(*all), arguments);
}

TEST(DesktopEntryExec, ControlCharactersWithoutAnEscapeCannotBeWritten) {
    // Tab, newline and carriage return have string escapes; these four do not. The character is
    // appended as a QChar so that the NUL really becomes part of the argument.
    for (const char16_t c : {u'\0', u'\x01', u'\x1b', u'\x7f'}) {
        EXPECT_EQ(execValue({QStringLiteral("/tmp/a") + QChar(c)}), std::nullopt) << int(c);
    }
    // An empty list names no program and is refused, unlike a list with one empty argument, which
    // is written as "".
    EXPECT_EQ(execValue({}), std::nullopt);
}

TEST(DesktopEntryExec, ReadingRefusesWhatTheRulesDoNotDefine) {
    const char* const refused[] = {
        "",              // no program
        "   ",           // no program
        "\"/a b",        // unterminated quote
        "\"/a\"b",       // text glued to a quoted argument
        "/a\\\\b",       // a backslash outside quotes
        "/a$b",          // a reserved character outside quotes
        "/a b%f",        // a field code
        "/a %",          // a lone percent sign
        "\"/a\\\\nb\"",  // an undefined escape inside quotes
        "/a\\qb",        // an unknown string escape
        "/a\\",          // a string escape cut short
    };
    for (const char* value : refused) {
        EXPECT_EQ(parseExecValue(QString::fromUtf8(value)), std::nullopt) << value;
    }
    // A run of spaces counts as one separator and yields no empty arguments.
    EXPECT_EQ(parseExecValue(QStringLiteral("/a  \"b c\"   d")),
              (QStringList{QStringLiteral("/a"), QStringLiteral("b c"), QStringLiteral("d")}));
    // String escapes come first: "\\s" is a space, and so a separator outside quotes.
    EXPECT_EQ(parseExecValue(QStringLiteral("\\s/a\\sb")),
              (QStringList{QStringLiteral("/a"), QStringLiteral("b")}));
    EXPECT_EQ(parseExecValue(QStringLiteral("\"/a\\sb\"")), QStringList{QStringLiteral("/a b")});
}

}  // namespace
