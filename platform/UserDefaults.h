// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// The program's settings store. Whoever shows a setting's effect listens to valueChanged, so
// that whoever changes a setting only has to store it.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~UserDefaults() override = default;

    // Supplies values for keys the user has not set; stores nothing and signals nothing.
    virtual void registerDefaults(const QVariantMap& defaults) = 0;
    virtual QVariant value(const QString& key) const = 0;
    // False for a key with neither a value nor a registered default.
    virtual bool boolValue(const QString& key) const = 0;

    // Stored at once; valueChanged follows when the value is not the one read before.
    void setValue(const QString& key, const QVariant& value) {
        const QVariant before = this->value(key);
        store(key, value);
        if (this->value(key) != before) {
            emit valueChanged(key);
        }
    }

signals:
    void valueChanged(const QString& key);

protected:
    virtual void store(const QString& key, const QVariant& value) = 0;
};
