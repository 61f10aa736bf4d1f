#pragma once

#include <QString>

// A running program holds its bundle identifier as a well-known name on the session bus, so
// that a second start (and the launcher) can tell it is there.
enum class BusNameClaim {
    Owned,  // this process holds the name now
    Taken,  // another process holds it
    NoBus,  // no session bus, or it refused: nothing can be told
};

BusNameClaim claimBusName(const QString& name);
