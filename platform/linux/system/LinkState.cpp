// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/system/LinkState.h"

#include <net/if.h>

bool linkIsUp(unsigned flags) {
    return (flags & IFF_UP) != 0 && (flags & IFF_RUNNING) != 0;
}
