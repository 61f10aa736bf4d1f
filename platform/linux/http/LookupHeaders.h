// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The headers the HTTP client adds to every request, composed from values the caller reads from
// the system and the bundle. Pure functions: nothing here reads the system itself.
namespace lookupheaders {

// The quality of the n-th entry of a list (from 0): 1.0 - 0.1 * n in the shortest form that
// reads back as the same double, always with a digit after the point ("1.0", "0.9", ...).
QString quality(int index);

// "a;q=1.0, b;q=0.9, ...".
QString weightedList(const QStringList& entries);

// "br;q=1.0, gzip;q=0.9, deflate;q=0.8".
QString acceptEncoding();

// The user's preferred languages as Qt lists them, at most six. The C and POSIX locales name
// no language: they are left out, and a list left empty means the untranslated texts, "en".
QStringList preferredLanguages(const QStringList& uiLanguages);

QString acceptLanguage(const QStringList& languages);

// "major.minor.patch" from a kernel release such as "6.1.0-18-amd64" (a missing patch is 0), or
// nothing when the release does not start with a version number.
std::optional<QString> kernelVersion(const QString& kernelRelease);

// What the user agent is made of; every missing value is written "Unknown".
struct UserAgentValues {
    std::optional<QString> executableName;
    QString firstArgument;  // the process's argv[0]: the name's fallback
    std::optional<QString> shortVersion;
    std::optional<QString> bundleIdentifier;
    std::optional<QString> buildVersion;
    std::optional<QString> kernelRelease;
    std::optional<QString> clientVersion;  // libcurl's version
};

// "<name>/<short version> (<identifier>; build:<build>; Linux <x.y.z>) libcurl/<version>".
QString userAgent(const UserAgentValues& values);

}  // namespace lookupheaders
