// SPDX-License-Identifier: GPL-3.0-or-later
#include "externaladdress/ExpectedAddressRules.h"

#include "externaladdress/AddressText.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsKeys.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

const QString kListSeparator = QStringLiteral(", ");

// Services say a country by name ("United Kingdom") or by code ("GB"); so may the user.
bool sameCountry(const QString& a, const QString& b) {
    if (a.compare(b, Qt::CaseInsensitive) == 0) {
        return true;
    }
    const QString code = addresstext::countryCode(a);
    return !code.isEmpty() && code == addresstext::countryCode(b);
}

// Some services put the network's number before the name: "AS64500 Example Networks".
bool sameOrganisation(const QString& rule, const QString& answer) {
    static const QRegularExpression asNumber(QStringLiteral("^AS\\d+\\s+"),
                                             QRegularExpression::CaseInsensitiveOption);
    return rule.compare(answer, Qt::CaseInsensitive) == 0 ||
           rule.compare(QString(answer).remove(asNumber), Qt::CaseInsensitive) == 0;
}

bool anyOf(const QStringList& rules, const QString& value,
           bool (*same)(const QString&, const QString&)) {
    return std::any_of(rules.cbegin(), rules.cend(),
                       [&](const QString& rule) { return same(rule, value); });
}

}  // namespace

QStringList trimmedEntries(QStringList entries) {
    for (QString& entry : entries) {
        entry = entry.trimmed();
    }
    entries.removeAll(QString());
    return entries;
}

QStringList listSetting(const UserDefaults& settings, const QString& key) {
    const QVariant value = settings.value(key);
    return trimmedEntries(value.typeId() == QMetaType::QString
                              ? value.toString().split(QLatin1Char('\n'))
                              : value.toStringList());
}

ExpectedAddressRules ExpectedAddressRules::fromSettings(const UserDefaults& settings) {
    ExpectedAddressRules rules;
    rules.organisations = listSetting(settings, settingskeys::kExpectedOrganisations);
    rules.countries = listSetting(settings, settingskeys::kExpectedCountries);
    for (const QString& text : listSetting(settings, settingskeys::kExpectedAddressRanges)) {
        if (const std::optional<AddressRange> range = AddressRange::fromText(text)) {
            rules.ranges.append(*range);
        }
    }
    rules.vpnRoute = settings.boolValue(settingskeys::kExpectedWithVpnRoute);
    return rules;
}

bool ExpectedAddressRules::isEmpty() const {
    return organisations.isEmpty() && countries.isEmpty() && ranges.isEmpty() && !vpnRoute;
}

QStringList ExpectedAddressRules::unexpectedReasons(const IPAddress& answer, bool overVpn) const {
    if (isEmpty()) {
        return {};
    }
    const QString organisation = answer.organisation.value_or(QString()).trimmed();
    const QString country = answer.country.value_or(QString()).trimmed();
    const QString address = answer.ip.value_or(QString());
    const bool organisationHolds =
        !organisation.isEmpty() && anyOf(organisations, organisation, sameOrganisation);
    const bool countryHolds = !country.isEmpty() && anyOf(countries, country, sameCountry);
    const bool rangeHolds =
        std::any_of(ranges.cbegin(), ranges.cend(),
                    [&address](const AddressRange& range) { return range.contains(address); });
    if (organisationHolds || countryHolds || rangeHolds || (vpnRoute && overVpn)) {
        return {};
    }
    QStringList reasons;
    if (!organisations.isEmpty()) {
        reasons.append(organisation.isEmpty()
                           ? tr("Its organisation is not known; expected: %1.")
                                 .arg(organisations.join(kListSeparator))
                           : tr("Its organisation, %1, is not one of: %2.")
                                 .arg(organisation, organisations.join(kListSeparator)));
    }
    if (!countries.isEmpty()) {
        reasons.append(
            country.isEmpty()
                ? tr("Its country is not known; expected: %1.").arg(countries.join(kListSeparator))
                : tr("Its country, %1, is not one of: %2.")
                      .arg(country, countries.join(kListSeparator)));
    }
    if (!ranges.isEmpty()) {
        QStringList written;
        for (const AddressRange& range : ranges) {
            written.append(range.text());
        }
        reasons.append(tr("It is in none of the ranges %1.").arg(written.join(kListSeparator)));
    }
    if (vpnRoute) {
        reasons.append(tr("No VPN interface carries the default route."));
    }
    return reasons;
}
