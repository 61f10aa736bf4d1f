// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/http/FetchProcessHttpClient.h"
#include "platform/linux/http/LookupHeaders.h"
#include "tests/integration/http/LookupServer.h"

#include <chrono>

namespace testsupport {

// The real fetch program (TARNWICK_FETCH_PROGRAM, defined by the test's target) trusting the
// test server's CA, with limits short enough for a test.
inline FetchProcessHttpClient::Options testClientOptions(const LookupServer& server,
                                                         std::chrono::milliseconds stall,
                                                         std::chrono::milliseconds total) {
    FetchProcessHttpClient::Options o;
    o.fetchProgram = QStringLiteral(TARNWICK_FETCH_PROGRAM);
    o.acceptEncoding = lookupheaders::acceptEncoding().toUtf8();
    o.userAgent = "Tarnwick/test";
    o.caFile = server.caFile();
    o.stallTimeout = stall;
    o.totalTimeout = total;
    return o;
}

}  // namespace testsupport
