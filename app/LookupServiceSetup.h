// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "externaladdress/LookupService.h"

#include <QList>
#include <QString>
#include <QUrl>

// The lookup services of this run: the user's, from the services file at userFile (none when
// it does not exist), then the built-in ones (builtInLookupServices). What cannot be used of the
// user's file is logged as a warning on tarnwick.lookup (stderr by default), one line each, and
// so is a build URL that lookupUrlProblem refuses; the file is only read, and of a long file
// its first kMaxServicesFileSize bytes.
QList<LookupService> lookupServicesForRun(const QUrl& buildUrl, const QString& userFile);
