// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

// The fetch program lives no longer than the program that started it. The parent asks the
// kernel for SIGKILL on its death before exec; this repeats that here (it also holds when
// started by hand) and closes the window in which the parent may have gone already.
// False when the parent is not (or no longer) expectedParent.
bool tieLifetimeToParent(pid_t expectedParent);
