// SPDX-License-Identifier: GPL-3.0-or-later
#include "externaladdress/LookupLog.h"

// Defines the category once for the program; logging rules select its messages by this name.
Q_LOGGING_CATEGORY(lcLookup, "tarnwick.lookup")
