// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/NotificationCenter.h"

#include <QString>
#include <optional>

class Pasteboard;

// A notification's "Copy" button for an address: it copies as the menu's line does, through the
// program's own pasteboard. None without a pasteboard or an address.
std::optional<NotificationAction> copyAction(Pasteboard* pasteboard, const QString& address,
                                             const QString& label);
