// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/UserDefaults.h"

#include <QSettings>
#include <QString>
#include <memory>

struct SmallFile;

// The settings as an INI file, $XDG_CONFIG_HOME/tarnwick/tarnwick.conf by default. Registered
// defaults stay in memory; every write is stored at once (atomically, by QSettings). What is at
// the path is checked before QSettings reads or writes it: anything but a file of a sensible
// size, or a file that is not INI text, is never handed to QSettings.
class SettingsUserDefaults final : public UserDefaults {
public:
    // No settings file the program writes comes near this.
    static constexpr qint64 kMaxFileBytes = qint64{1024} * 1024;

    static QString defaultPath();

    explicit SettingsUserDefaults(const QString& path = defaultPath());
    ~SettingsUserDefaults() override;

    void registerDefaults(const QVariantMap& defaults) override;
    QVariant value(const QString& key) const override;
    bool boolValue(const QString& key) const override;

    // Where a file that could not be read was moved, so that nothing the user stored is lost.
    const QString& setAsidePath() const { return setAsidePath_; }
    // True once changes last only until the program ends: the path holds something that must
    // not be written (a named pipe, a device, a read-only file) or could not be written.
    bool keepsChangesInMemory() const { return inMemory_; }

protected:
    void store(const QString& key, const QVariant& value) override;

private:
    // Acts on what is at the path: hands it to QSettings, moves it aside or leaves it alone.
    void follow(const SmallFile& file);
    void setAside(const QString& why);
    void keepInMemory(const QString& why);

    QString path_;
    QString setAsidePath_;
    std::unique_ptr<QSettings> settings_;  // null while nothing at the path may be read
    QVariantMap registered_;
    QVariantMap unstored_;  // changes kept in memory only
    bool readOnly_ = false;
    bool inMemory_ = false;
};
