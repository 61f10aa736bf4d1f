// SPDX-License-Identifier: GPL-3.0-or-later
#include "externaladdress/DatabaseLocations.h"

#include "externaladdress/AddressText.h"
#include "platform/LocationDatabase.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsKeys.h"

namespace {

// A database is the user's file, but its text ends up in the menu as a service's would.
std::optional<QString> forDisplay(const std::optional<QString>& text) {
    if (!text) {
        return std::nullopt;
    }
    QString cleaned = addresstext::cleanedForDisplay(*text).trimmed();
    return cleaned.isEmpty() ? std::nullopt : std::optional<QString>(std::move(cleaned));
}

}  // namespace

DatabaseLocations::DatabaseLocations(LocationDatabase* database, UserDefaults& settings)
    : database_(database), settings_(settings) {}

bool DatabaseLocations::follow() {
    Choice choice;
    choice.on = database_ && settings_.boolValue(settingskeys::kLocationDatabase);
    if (choice.on) {
        choice.path = settings_.value(settingskeys::kLocationDatabasePath).toString().trimmed();
    }
    const bool wasOn = followed_ && followed_->on;
    if (followed_ == choice || (!wasOn && !choice.on)) {
        followed_ = choice;
        // The same choice, but its files may have been replaced or cut short on disk since.
        return choice.on && database_->reopenIfChanged();
    }
    followed_ = choice;
    if (choice.on) {
        database_->open(choice.path);
    } else {
        database_->close();
    }
    return true;
}

bool DatabaseLocations::inUse() const {
    return followed_ && followed_->on && !database_->files().isEmpty();
}

LookupAnswer DatabaseLocations::located(const LookupAnswer& answer) const {
    LookupAnswer result = answer;
    const Location where = answer.address.ip ? database_->locate(*answer.address.ip) : Location();
    result.address.organisation = forDisplay(where.organisation);
    result.address.city = forDisplay(where.city);
    result.address.country = forDisplay(where.country);
    // The database's own code, else its country's: never the service's, which may differ.
    QString code = addresstext::countryCode(where.countryCode.value_or(QString()));
    if (code.isEmpty()) {
        code = addresstext::countryCode(result.address.country.value_or(QString()));
    }
    result.address.countryCode = code.isEmpty() ? std::nullopt : std::optional<QString>(code);
    // Not translated: scripts read the source (D-Bus, --json) as well as people.
    result.service = answer.service + QStringLiteral(" + local database");
    return result;
}
