// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/BundleInfo.h"

#include <QHash>

// A bundle directory (Name.app/Contents/{Info.plist,bin,Resources}) and the string values of
// its Info.plist; QtCore only, so the launcher can read its bundle without QtGui.
class InfoPlistBundle final : public BundleInfo {
public:
    explicit InfoPlistBundle(QString bundlePath);
    // The bundle that holds the running executable (Contents/bin/<program>).
    static QString bundlePathOfExecutable(const QString& executablePath);

    QString bundlePath() const override { return bundlePath_; }
    std::optional<QString> objectForInfoDictionaryKey(const QString& key) const override;

    // The string entries of a property list; empty when it cannot be read.
    static QHash<QString, QString> readInfoPlist(const QString& path);

private:
    QString bundlePath_;
    QHash<QString, QString> info_;
};
