// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/autostart/DesktopEntryExec.h"

#include <algorithm>

namespace desktopexec {

namespace {

bool isReserved(QChar c) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

// Escaped with a backslash inside double quotes.
bool isEscapedInQuotes(QChar c) {
    return c == u'"' || c == u'`' || c == u'$' || c == u'\\';
}

// Control characters without a string escape cannot stand in a desktop entry at all.
bool isRepresentable(QChar c) {
    if (c == u'\n' || c == u'\t' || c == u'\r') {
        return true;
    }
    return c.unicode() >= 0x20 && c.unicode() != 0x7f;
}

QString escapeString(const QString& value) {
    QString escaped;
    escaped.reserve(value.size() + 8);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == u'\\') {
            escaped += QLatin1String("\\\\");
        } else if (c == u'\n') {
            escaped += QLatin1String("\\n");
        } else if (c == u'\t') {
            escaped += QLatin1String("\\t");
        } else if (c == u'\r') {
            escaped += QLatin1String("\\r");
        } else if (c == u' ' && i == 0) {
            // Readers strip leading blanks from a value.
            escaped += QLatin1String("\\s");
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::optional<QString> unescapeString(const QString& value) {
    QString plain;
    plain.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\\') {
            plain += c;
            continue;
        }
        if (++i == value.size()) {
            return std::nullopt;
        }
        switch (value.at(i).unicode()) {
            case u's':
                plain += u' ';
                break;
            case u'n':
                plain += u'\n';
                break;
            case u't':
                plain += u'\t';
                break;
            case u'r':
                plain += u'\r';
                break;
            case u'\\':
                plain += u'\\';
                break;
            default:
                return std::nullopt;
        }
    }
    return plain;
}

}  // namespace

QString quoteArgument(const QString& argument) {
    // A carriage return is not reserved; quoted too, so that no reader takes it for a blank.
    const bool needsQuotes =
        argument.isEmpty() || std::any_of(argument.cbegin(), argument.cend(),
                                          [](QChar c) { return isReserved(c) || c == u'\r'; });
    QString quoted;
    quoted.reserve(argument.size() + 8);
    if (needsQuotes) {
        quoted += u'"';
    }
    for (const QChar c : argument) {
        if (c == u'%') {
            quoted += QLatin1String("%%");
            continue;
        }
        if (needsQuotes && isEscapedInQuotes(c)) {
            quoted += u'\\';
        }
        quoted += c;
    }
    if (needsQuotes) {
        quoted += u'"';
    }
    return quoted;
}

std::optional<QString> execValue(const QStringList& arguments) {
    if (arguments.isEmpty()) {
        return std::nullopt;
    }
    QStringList quoted;
    for (const QString& argument : arguments) {
        if (!std::all_of(argument.cbegin(), argument.cend(), isRepresentable)) {
            return std::nullopt;
        }
        quoted.append(quoteArgument(argument));
    }
    return escapeString(quoted.join(u' '));
}

std::optional<QStringList> parseExecValue(const QString& value) {
    const std::optional<QString> commandLine = unescapeString(value);
    if (!commandLine) {
        return std::nullopt;
    }
    const QString& line = *commandLine;
    QStringList arguments;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        if (line.at(i) == u' ') {
            ++i;
            continue;
        }
        QString argument;
        const bool quoted = line.at(i) == u'"';
        if (quoted) {
            ++i;
        }
        bool closed = false;
        while (i < n) {
            const QChar c = line.at(i);
            if (quoted && c == u'"') {
                closed = true;
                ++i;
                break;
            }
            if (!quoted && c == u' ') {
                break;
            }
            if (c == u'%') {
                // Only the literal percent sign; no file or URL is passed here.
                if (i + 1 == n || line.at(i + 1) != u'%') {
                    return std::nullopt;
                }
                argument += u'%';
                i += 2;
                continue;
            }
            if (quoted && c == u'\\') {
                if (i + 1 == n || !isEscapedInQuotes(line.at(i + 1))) {
                    return std::nullopt;
                }
                argument += line.at(i + 1);
                i += 2;
                continue;
            }
            if (!quoted && isReserved(c)) {
                return std::nullopt;
            }
            argument += c;
            ++i;
        }
        if (quoted && !closed) {
            return std::nullopt;
        }
        // A quoted argument stands whole: nothing may follow the closing quote but a space.
        if (quoted && i < n && line.at(i) != u' ') {
            return std::nullopt;
        }
        arguments.append(argument);
    }
    if (arguments.isEmpty()) {
        return std::nullopt;
    }
    return arguments;
}

}  // namespace desktopexec
