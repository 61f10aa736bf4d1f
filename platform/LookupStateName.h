// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/AddressStatus.h"

#include <QString>

// Where the lookup stands as scripts read it, in --json and over D-Bus: "off", else "" while an
// address is held or there is no route, "looking-up" or "failed".
QString lookupStateName(LookupState state);
// The state a name stands for; Idle for "" and for a name this program does not know (one from
// a newer program, say).
LookupState lookupStateFromName(const QString& name);
