// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/http/BundledHttpClient.h"

#include "platform/Bundle.h"
#include "platform/linux/http/SystemRequestHeaders.h"

#include <QCoreApplication>

FetchProcessHttpClient::Options bundledHttpClientOptions(const Bundle& bundle) {
    const SystemRequestHeaders headers =
        systemRequestHeaders(bundle, QCoreApplication::arguments().value(0));
    FetchProcessHttpClient::Options options;
    options.fetchProgram = FetchProcessHttpClient::bundledFetchProgram(bundle.bundlePath());
    options.acceptEncoding = headers.acceptEncoding;
    options.acceptLanguage = headers.acceptLanguage;
    options.userAgent = headers.userAgent;
    return options;
}
