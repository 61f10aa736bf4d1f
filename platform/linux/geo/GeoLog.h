// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

// The location databases: one that cannot be opened or read.
Q_DECLARE_LOGGING_CATEGORY(lcGeo)
