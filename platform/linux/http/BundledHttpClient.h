// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/http/FetchProcessHttpClient.h"

class Bundle;

// The HTTP client's options for the running program: the bundle's fetch program, and the
// request headers from the bundle and the system.
FetchProcessHttpClient::Options bundledHttpClientOptions(const Bundle& bundle);
