#pragma once

#include "platform/InterfaceLister.h"

#include <QString>

// The label that follows an address: by the well-known names first, then by what the system
// says the interface is. Empty when neither tells.
QString interfaceLabel(const QString& name, InterfaceKind kind);
