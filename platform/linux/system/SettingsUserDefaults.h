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
    QVariant objectForKey(const QString& key) const override;
    bool boolForKey(const QString& key) const override;
    void setObject(const QVariant& value, const QString& key) override;

    // Where a file that could not be read was moved, so that nothing the user stored is lost.
    const QString& setAsidePath() const { return setAsidePath_; }

private:
    QString path_;
    QString setAsidePath_;
    std::unique_ptr<QSettings> settings_;
    QVariantMap registered_;
};
