// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The sizes a status item offers its host, so that no host has to scale. The build draws the
// icon in each of them.
inline constexpr int kIconPixmapSizes[] = {16, 22, 24, 32, 48};
