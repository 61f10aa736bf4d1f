// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "externaladdress/LookupService.h"

#include <QString>
#include <optional>

class LocationDatabase;
class UserDefaults;

// The local location database as the settings choose it ("locationDatabase",
// "locationDatabasePath"), and the answers it completes: with one in use, a lookup service is
// asked for the address alone and the database tells who holds it and where it is.
class DatabaseLocations {
public:
    // database: absent where the platform reads none; then none is ever in use.
    DatabaseLocations(LocationDatabase* database, UserDefaults& settings);

    // Opens or closes the database when the settings say something else than at the last
    // call, or opens it again when its files changed on disk. True when that may change whom
    // to ask: lookups in flight asked for the old choice.
    bool follow();
    // Chosen and open.
    bool inUse() const;
    // The answer with the database's organisation, city and country in place of the
    // service's (none where the database knows none), its source naming the database too.
    LookupAnswer located(const LookupAnswer& answer) const;

private:
    struct Choice {
        bool on = false;
        QString path;
        friend bool operator==(const Choice&, const Choice&) = default;
    };

    LocationDatabase* database_;
    UserDefaults& settings_;
    std::optional<Choice> followed_;
};
