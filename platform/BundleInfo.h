// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

// A bundle's directory and its Info.plist: all the launcher needs, so it stays on QtCore.
class BundleInfo {
public:
    virtual ~BundleInfo() = default;
    virtual QString bundlePath() const = 0;
    virtual std::optional<QString> objectForInfoDictionaryKey(const QString& key) const = 0;
};
