#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

// The program's settings store.
class UserDefaults {
public:
    virtual ~UserDefaults() = default;
    // Supplies values for keys the user has not set; stores nothing.
    virtual void registerDefaults(const QVariantMap& defaults) = 0;
    virtual QVariant objectForKey(const QString& key) const = 0;
    // False for a key with neither a value nor a registered default.
    virtual bool boolForKey(const QString& key) const = 0;
    // Stored at once.
    virtual void setObject(const QVariant& value, const QString& key) = 0;
};
