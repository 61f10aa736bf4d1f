// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

// Texts that come from the lookup service and end up in the menu, the panel and notifications.
namespace addresstext {

// The text without control characters, line or paragraph separators, and bidirectional
// embeddings, overrides and isolates: a service's text can then neither break a line nor make
// a line read differently from what it says.
QString cleanedForDisplay(const QString& text);

// "AS<number> <name>", as services give the holder of an address, as the name alone; any other
// text as it is.
QString organisationName(const QString& text);

// A two-letter ISO 3166 code as the country's English name (from Qt's locale tables); any other
// text, an unknown code too, as it is.
QString countryName(const QString& text);

// The ISO 3166-1 alpha-2 code (upper case) of a country given by its code, in either case, or by
// its English name as Qt's locale tables spell it ("Sweden", "United Kingdom"); empty for any
// other text.
QString countryCode(const QString& text);

// The country's flag as the pair of regional-indicator symbols of its code, which colour emoji
// fonts draw as the flag; empty for anything but two letters A-Z.
QString flagText(const QString& code);

}  // namespace addresstext
