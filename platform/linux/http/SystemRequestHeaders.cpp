// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/http/SystemRequestHeaders.h"

#include "BuildConfig.h"
#include "platform/Bundle.h"
#include "platform/linux/http/LookupHeaders.h"

#include <QLocale>

#include <sys/utsname.h>

namespace {

std::optional<QString> kernelRelease() {
    utsname names{};
    if (uname(&names) != 0) {
        return std::nullopt;
    }
    return QString::fromLocal8Bit(names.release);
}

// The libcurl the fetch program was built against: asking the library would mean loading it.
std::optional<QString> curlVersion() {
    const QString version = QString::fromLatin1(buildconfig::kLibcurlVersion);
    return version.isEmpty() ? std::nullopt : std::optional(version);
}

}  // namespace

SystemRequestHeaders systemRequestHeaders(const Bundle& bundle, const QString& firstArgument) {
    lookupheaders::UserAgentValues values;
    // The product's name, as the program names itself to people; the file on disk is lower case.
    values.executableName = bundle.objectForInfoDictionaryKey(QStringLiteral("CFBundleName"));
    values.firstArgument = firstArgument;
    values.shortVersion =
        bundle.objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString"));
    values.bundleIdentifier =
        bundle.objectForInfoDictionaryKey(QStringLiteral("CFBundleIdentifier"));
    values.buildVersion = bundle.objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion"));
    values.kernelRelease = kernelRelease();
    values.clientVersion = curlVersion();

    SystemRequestHeaders headers;
    headers.acceptEncoding = lookupheaders::acceptEncoding().toUtf8();
    headers.acceptLanguage = lookupheaders::acceptLanguage(
                                 lookupheaders::preferredLanguages(QLocale::system().uiLanguages()))
                                 .toUtf8();
    headers.userAgent = lookupheaders::userAgent(values).toUtf8();
    return headers;
}
