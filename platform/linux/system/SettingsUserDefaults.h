// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/UserDefaults.h"

#include <QSettings>
#include <QString>
#include <memory>

// The settings as an INI file, $XDG_CONFIG_HOME/tarnwick/tarnwick.conf by default. Registered
// defaults stay in memory; every write is stored at once (atomically, by QSettings).
class SettingsUserDefaults final : public UserDefaults {
public:
    static QString defaultPath();

    explicit SettingsUserDefaults(const QString& path = defaultPath());
    ~SettingsUserDefaults() override;

    void registerDefaults(const QVariantMap& defaults) override;
    QVariant value(const QString& key) const override;
    bool boolValue(const QString& key) const override;

    // Where a file that could not be read was moved, so that nothing the user stored is lost.
    const QString& setAsidePath() const { return setAsidePath_; }

protected:
    void store(const QString& key, const QVariant& value) override;

private:
    QString path_;
    QString setAsidePath_;
    std::unique_ptr<QSettings> settings_;
    QVariantMap registered_;
};
