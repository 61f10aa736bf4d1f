// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

// The folders searched when no path is given, in order: $XDG_DATA_HOME/tarnwick
// (~/.local/share/tarnwick without it), /usr/share/GeoIP, /var/lib/GeoIP.
QStringList usualLocationDatabaseFolders();

// The databases to use from the folders, by the usual file names: a city database (else a
// country one) and an ASN one, each from the first folder that has one. Within a folder the
// commercial name comes first, then GeoLite2, then db-ip's lite file whose name sorts last (its
// name carries the month it was made). Absolute paths; none when nothing is there.
QStringList locationDatabaseFiles(const QStringList& folders);
