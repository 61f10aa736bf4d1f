// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Bundle.h"
#include "platform/linux/system/InfoPlistBundle.h"

// A bundle read as InfoPlistBundle does. An image is the set of PNGs the build drew into
// Resources (IconFileNames.h).
class PlistBundle final : public Bundle {
public:
    explicit PlistBundle(QString bundlePath) : info_(std::move(bundlePath)) {}

    QString bundlePath() const override { return info_.bundlePath(); }
    std::optional<QString> objectForInfoDictionaryKey(const QString& key) const override {
        return info_.objectForInfoDictionaryKey(key);
    }
    BundleImage imageNamed(const QString& name) const override;

private:
    InfoPlistBundle info_;
};
