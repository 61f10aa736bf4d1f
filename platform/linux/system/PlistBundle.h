#pragma once

#include "platform/Bundle.h"

#include <QHash>

// A bundle directory (Name.app/Contents/{Info.plist,bin,Resources}) and the string values of
// its Info.plist. An image is the set of PNGs the build drew into Resources (IconFileNames.h).
class PlistBundle final : public Bundle {
public:
    explicit PlistBundle(QString bundlePath);
    // The bundle that holds the running executable (Contents/bin/<program>).
    static QString bundlePathOfExecutable(const QString& executablePath);

    QString bundlePath() const override { return bundlePath_; }
    std::optional<QString> objectForInfoDictionaryKey(const QString& key) const override;
    BundleImage imageNamed(const QString& name) const override;

    // The string entries of a property list; empty when it cannot be read.
    static QHash<QString, QString> readInfoPlist(const QString& path);

private:
    QString bundlePath_;
    QHash<QString, QString> info_;
};
