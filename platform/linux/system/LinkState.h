// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether a link with these IFF_* flags (as getifaddrs and RTM_NEWLINK give them) carries live
// addresses: administratively up, and with IFF_RUNNING, which the kernel sets while the link's
// operational state is up or unknown (a loopback's, a tun's held open). Down, lower-layer-down,
// not-present and dormant clear it: a tun nobody holds, a cable pulled, a WiFi link still
// authenticating.
bool linkIsUp(unsigned flags);
