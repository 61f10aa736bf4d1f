#pragma once

#include "platform/BundleImage.h"

#include <QString>
#include <optional>

// The running program's bundle directory and its Info.plist.
class Bundle {
public:
    virtual ~Bundle() = default;
    virtual QString bundlePath() const = 0;
    virtual std::optional<QString> objectForInfoDictionaryKey(const QString& key) const = 0;
    // A null image when the bundle has no image of that name.
    virtual BundleImage imageNamed(const QString& name) const = 0;
};
