// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/http/LookupHeaders.h"

#include <charconv>
#include <iterator>

namespace lookupheaders {

namespace {

constexpr qsizetype kMaxLanguages = 6;

QString orUnknown(const std::optional<QString>& value) {
    return value.value_or(QStringLiteral("Unknown"));
}

}  // namespace

QString quality(int index) {
    const double value = 1.0 - 0.1 * index;
    char digits[32];
    // Plain notation, shortest round-trip form: std::to_chars does not depend on the locale.
    const auto [end, error] =
        std::to_chars(std::begin(digits), std::end(digits), value, std::chars_format::fixed);
    QString text =
        error == std::errc() ? QString::fromLatin1(digits, end - digits) : QStringLiteral("0");
    if (!text.contains(QLatin1Char('.'))) {
        text.append(QStringLiteral(".0"));
    }
    return text;
}

QString weightedList(const QStringList& entries) {
    QStringList weighted;
    weighted.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        weighted.append(entries.at(i) + QStringLiteral(";q=") + quality(static_cast<int>(i)));
    }
    return weighted.join(QStringLiteral(", "));
}

QString acceptEncoding() {
    return weightedList({QStringLiteral("br"), QStringLiteral("gzip"), QStringLiteral("deflate")});
}

QStringList preferredLanguages(const QStringList& uiLanguages) {
    QStringList languages;
    for (const QString& language : uiLanguages) {
        if (languages.size() == kMaxLanguages) {
            break;
        }
        if (language.isEmpty() || language == QLatin1String("C") ||
            language == QLatin1String("POSIX")) {
            continue;
        }
        languages.append(language);
    }
    if (languages.isEmpty()) {
        languages.append(QStringLiteral("en"));
    }
    return languages;
}

QString acceptLanguage(const QStringList& languages) {
    return weightedList(languages.mid(0, kMaxLanguages));
}

std::optional<QString> kernelVersion(const QString& kernelRelease) {
    // "major.minor[.patch]" and whatever follows; read by hand, as this runs at every start
    // and a regular expression costs its compiler's memory for the rest of the run.
    QStringList numbers;
    qsizetype at = 0;
    while (numbers.size() < 3) {
        qsizetype end = at;
        while (end < kernelRelease.size() && kernelRelease.at(end).isDigit() &&
               kernelRelease.at(end).unicode() < 0x80) {
            ++end;
        }
        if (end == at) {
            break;
        }
        numbers.append(kernelRelease.mid(at, end - at));
        if (end >= kernelRelease.size() || kernelRelease.at(end) != QLatin1Char('.')) {
            break;
        }
        at = end + 1;
    }
    if (numbers.size() < 2) {
        return std::nullopt;
    }
    if (numbers.size() == 2) {
        numbers.append(QStringLiteral("0"));
    }
    return numbers.join(QLatin1Char('.'));
}

QString userAgent(const UserAgentValues& values) {
    std::optional<QString> name = values.executableName;
    if (!name) {
        const QStringList parts = values.firstArgument.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (!parts.isEmpty()) {
            name = parts.last();
        }
    }
    std::optional<QString> system;
    if (values.kernelRelease) {
        system = kernelVersion(*values.kernelRelease);
    }
    return orUnknown(name) + QLatin1Char('/') + orUnknown(values.shortVersion) +
           QStringLiteral(" (") + orUnknown(values.bundleIdentifier) + QStringLiteral("; build:") +
           orUnknown(values.buildVersion) + QStringLiteral("; Linux ") + orUnknown(system) +
           QStringLiteral(") libcurl/") + orUnknown(values.clientVersion);
}

}  // namespace lookupheaders
