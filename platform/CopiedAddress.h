// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/AddressStatus.h"

#include <QString>
#include <optional>

// Which address `tarnwick --copy` and the bus's Copy ask the running program to copy.
enum class CopiedAddress {
    External,  // the external address the panel shows: IPv4, else IPv6
    Local,     // the local address in use
};

// The word scripts give for it: "external" or "local".
QString copiedAddressName(CopiedAddress which);
// The address a word names; nothing for any other word.
std::optional<CopiedAddress> copiedAddressNamed(const QString& word);

// The address to copy from what the program shows; empty when there is none. Local: the
// address in use, the IPv4 one first as the menu lists it; with none marked (no route to the
// internet, as on a network without a gateway) the first address whose interface is up, since
// that is the one a neighbour reaches this machine by. A down interface's address is never
// copied: it leads nowhere.
QString addressToCopy(const AddressStatus& status, CopiedAddress which);
