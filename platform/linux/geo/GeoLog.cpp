// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/geo/GeoLog.h"

Q_LOGGING_CATEGORY(lcGeo, "tarnwick.geo")
