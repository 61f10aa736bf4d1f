// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParentWatch.h"

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

bool tieLifetimeToParent(pid_t expectedParent) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
        return false;
    }
    // Checked after the request: a parent that died before it does not signal.
    return ::getppid() == expectedParent;
}
