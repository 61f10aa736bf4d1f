// SPDX-License-Identifier: GPL-3.0-or-later
#include "externaladdress/AddressText.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QRegularExpression>

namespace addresstext {

namespace {

bool isHiddenFormatting(char16_t c) {
    switch (c) {
        case 0x2028:  // line separator
        case 0x2029:  // paragraph separator
        case 0x202A:  // left-to-right embedding
        case 0x202B:  // right-to-left embedding
        case 0x202C:  // pop directional formatting
        case 0x202D:  // left-to-right override
        case 0x202E:  // right-to-left override
        case 0x2066:  // left-to-right isolate
        case 0x2067:  // right-to-left isolate
        case 0x2068:  // first strong isolate
        case 0x2069:  // pop directional isolate
            return true;
        default:
            return false;
    }
}

bool isCodeLetters(const QString& text) {
    static const QRegularExpression code(QStringLiteral("^[A-Z]{2}$"));
    return code.match(text).hasMatch();
}

// Case-folded English names, built once.
const QHash<QString, QLocale::Territory>& territoriesByName() {
    static const QHash<QString, QLocale::Territory> names = [] {
        QHash<QString, QLocale::Territory> map;
        for (int value = QLocale::AnyTerritory + 1; value <= QLocale::LastTerritory; ++value) {
            const auto territory = static_cast<QLocale::Territory>(value);
            const QString name = QLocale::territoryToString(territory);
            if (!name.isEmpty()) {
                map.insert(name.toCaseFolded(), territory);
            }
        }
        return map;
    }();
    return names;
}

}  // namespace

QString cleanedForDisplay(const QString& text) {
    QString cleaned;
    cleaned.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || isHiddenFormatting(c.unicode())) {
            continue;
        }
        cleaned.append(c);
    }
    return cleaned;
}

QString organisationName(const QString& text) {
    static const QRegularExpression numbered(QStringLiteral("^AS[0-9]+ +(\\S.*)$"));
    const QRegularExpressionMatch match = numbered.match(text);
    return match.hasMatch() ? match.captured(1) : text;
}

QString countryName(const QString& text) {
    if (!isCodeLetters(text)) {
        return text;
    }
    const QLocale::Territory territory = QLocale::codeToTerritory(text);
    if (territory == QLocale::AnyTerritory) {
        return text;
    }
    return QLocale::territoryToString(territory);
}

QString countryCode(const QString& text) {
    const QString trimmed = text.trimmed();
    QLocale::Territory territory = QLocale::AnyTerritory;
    if (trimmed.size() == 2) {
        territory = QLocale::codeToTerritory(trimmed.toUpper());
    } else {
        territory = territoriesByName().value(trimmed.toCaseFolded(), QLocale::AnyTerritory);
    }
    if (territory == QLocale::AnyTerritory || territory == QLocale::World) {
        return {};
    }
    const QString code = QLocale::territoryToCode(territory);
    // Qt also knows regions by three-digit numbers ("419", Latin America): those have no flag.
    return isCodeLetters(code) ? code : QString();
}

QString flagText(const QString& code) {
    if (!isCodeLetters(code)) {
        return {};
    }
    constexpr char32_t kRegionalIndicatorA = 0x1F1E6;
    const char32_t pair[] = {kRegionalIndicatorA + (code.at(0).unicode() - u'A'),
                             kRegionalIndicatorA + (code.at(1).unicode() - u'A')};
    return QString::fromUcs4(pair, 2);
}

}  // namespace addresstext
