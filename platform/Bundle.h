#pragma once

#include <QIcon>
#include <QString>
#include <optional>

// The running program's bundle directory and its Info.plist.
class Bundle {
public:
    virtual ~Bundle() = default;
    virtual QString bundlePath() const = 0;
    virtual std::optional<QString> objectForInfoDictionaryKey(const QString& key) const = 0;
    // A null icon when the bundle has no image of that name.
    virtual QIcon imageNamed(const QString& name) const = 0;
};
