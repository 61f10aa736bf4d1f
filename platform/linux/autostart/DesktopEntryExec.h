// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The Exec key of a desktop entry, both ways. Pure functions.
//
// Writing quotes each argument by the Exec rules (double quotes around any argument with a
// reserved character; `"`, `` ` ``, `$` and `\` escaped inside; `%` doubled), then escapes the
// whole value as a desktop-entry string (`\\`, `\n`, `\t`, `\r`, a leading `\s`).
namespace desktopexec {

// One argument as it stands in the command line, before string escaping.
QString quoteArgument(const QString& argument);

// The value to write after "Exec=". Nothing when an argument holds a character that a
// desktop entry cannot carry (NUL and the other control characters without a string escape)
// or when there is no argument.
std::optional<QString> execValue(const QStringList& arguments);

// The arguments a desktop session runs for an Exec value as it stands in the file, when no
// file or URL is passed. Nothing for a value that breaks the rules: an unknown string escape,
// an unterminated or partial quote, an unquoted reserved character, an undefined escape inside
// quotes, or a field code (only the literal `%%` is accepted).
std::optional<QStringList> parseExecValue(const QString& value);

}  // namespace desktopexec
