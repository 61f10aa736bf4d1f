// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/BundleImage.h"
#include "platform/BundleInfo.h"

#include <QString>

// The running program's bundle directory, its Info.plist and its images.
class Bundle : public BundleInfo {
public:
    // A null image when the bundle has no image of that name.
    virtual BundleImage imageNamed(const QString& name) const = 0;
};
