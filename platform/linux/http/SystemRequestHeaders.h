// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

class Bundle;

// The header values of every request, fixed once per run from the bundle, the user's languages,
// the kernel and the
// libcurl the fetch program was built against.
struct SystemRequestHeaders {
    QByteArray acceptEncoding;
    QByteArray acceptLanguage;
    QByteArray userAgent;
};

// firstArgument is the process's argv[0].
SystemRequestHeaders systemRequestHeaders(const Bundle& bundle, const QString& firstArgument);
