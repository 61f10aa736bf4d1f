// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Answer.h"
#include "FetchRequest.h"

// The GET itself: https only, redirects included and at most 16 of them; the three header
// values and no other header besides Host; the bodies in the codings Accept-Encoding names
// decoded, and capped after decoding; proxies from the environment. curl_global_init must have
// run.
Answer performTransfer(const FetchRequest& request);
