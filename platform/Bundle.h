#pragma once

#include "platform/BundleInfo.h"

#include <QIcon>
#include <QString>

// The running program's bundle directory, its Info.plist and its images.
class Bundle : public BundleInfo {
public:
    // A null icon when the bundle has no image of that name.
    virtual QIcon imageNamed(const QString& name) const = 0;
};
