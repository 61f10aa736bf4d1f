// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

// Looking up the external address: the services' replies and the user's services file.
Q_DECLARE_LOGGING_CATEGORY(lcLookup)
