// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences' location database: the checkbox and the path store the settings, and the
// line under them tells which files are in use or why none is, as the lookups open them.
#include "externaladdress/LookupService.h"
#include "preferences/PreferencesViewController.h"
#include "settings/SettingsKeys.h"
#include "tests/unit/StatusItemManagerFixture.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

class LocationDatabasePreferencesTest : public StatusItemManagerFixture {
protected:
    void SetUp() override {
        StatusItemManagerFixture::SetUp();
        manager = std::make_unique<StatusItemManager>(fakes.platform(), builtInLookupServices({}));
        manager->setMenu(menu.get());
    }

    PreferencesViewController& load(const Platform& platform) {
        controller = std::make_unique<PreferencesViewController>(platform);
        controller->view();
        return *controller;
    }
    QPushButton* chooseButton() const {
        return controller->view()->findChild<QPushButton*>(
            QStringLiteral("locationDatabaseChooseButton"));
    }
    // The status line as the user sees it: nothing while it is hidden.
    QString statusLine() const {
        const QLabel* label = controller->locationDatabaseStatusLabel();
        return label->isHidden() ? QString() : label->text();
    }
    void editPath(const QString& text) {
        controller->locationDatabasePathEdit()->setText(text);
        emit controller->locationDatabasePathEdit()->editingFinished();
    }

    std::unique_ptr<PreferencesViewController> controller;
};

TEST_F(LocationDatabasePreferencesTest, TheControlsStartFromTheSettingsAndStoreTheUsersChanges) {
    fakes.userDefaults.values[settingskeys::kLocationDatabase] = true;
    fakes.userDefaults.values[settingskeys::kLocationDatabasePath] = QStringLiteral("/data/geo");
    PreferencesViewController& vc = load(fakes.platform());
    EXPECT_EQ(vc.locationDatabaseCheckbox()->checkState(), Qt::Checked);
    EXPECT_EQ(vc.locationDatabasePathEdit()->text(), QStringLiteral("/data/geo"));
    EXPECT_EQ(vc.locationDatabasePathEdit()->placeholderText(), QStringLiteral("Automatic"));
    EXPECT_TRUE(vc.locationDatabasePathEdit()->isEnabled());
    EXPECT_TRUE(fakes.userDefaults.writes.isEmpty()) << "loading stores nothing";

    editPath(QStringLiteral("  /srv/GeoLite2-City.mmdb "));
    EXPECT_EQ(fakes.userDefaults.values.value(settingskeys::kLocationDatabasePath),
              QVariant(QStringLiteral("/srv/GeoLite2-City.mmdb")));
    EXPECT_EQ(vc.locationDatabasePathEdit()->text(), QStringLiteral("/srv/GeoLite2-City.mmdb"));
    editPath(QString());
    EXPECT_EQ(fakes.userDefaults.values.value(settingskeys::kLocationDatabasePath),
              QVariant(QString()))
        << "empty: the usual folders";

    vc.locationDatabaseCheckbox()->click();
    EXPECT_EQ(fakes.userDefaults.values.value(settingskeys::kLocationDatabase), QVariant(false));
    EXPECT_FALSE(vc.locationDatabasePathEdit()->isEnabled()) << "a path means nothing while off";
    EXPECT_FALSE(chooseButton()->isEnabled());

    // A platform that reads no databases: nothing to turn on.
    Platform without = fakes.platform();
    without.locationDatabase = nullptr;
    fakes.userDefaults.values[settingskeys::kLocationDatabase] = true;
    EXPECT_FALSE(load(without).locationDatabaseCheckbox()->isEnabled());
    EXPECT_FALSE(controller->locationDatabasePathEdit()->isEnabled());
    EXPECT_EQ(statusLine(), QString());
}

TEST_F(LocationDatabasePreferencesTest, TheLineTellsTheFilesInUseOrWhyNoneAsTheLookupsOpenThem) {
    fakes.locationDatabase.openFiles = {QStringLiteral("/data/GeoLite2-City.mmdb"),
                                        QStringLiteral("/data/GeoLite2-ASN.mmdb")};
    awake();
    fakes.lastMonitor->postChange();
    PreferencesViewController& vc = load(fakes.platform());
    EXPECT_EQ(statusLine(), QString()) << "off: nothing to tell";

    vc.locationDatabaseCheckbox()->click();
    EXPECT_EQ(fakes.locationDatabase.opened, QStringList{QString()});
    EXPECT_EQ(statusLine(),
              QStringLiteral("In use: /data/GeoLite2-City.mmdb, /data/GeoLite2-ASN.mmdb"));

    const QString error = QStringLiteral(
        "Cannot open /srv/broken.mmdb: The MaxMind DB file contains invalid metadata");
    fakes.locationDatabase.openError = error;
    editPath(QStringLiteral("/srv/broken.mmdb"));
    EXPECT_EQ(fakes.locationDatabase.opened.value(1), QStringLiteral("/srv/broken.mmdb"));
    EXPECT_EQ(statusLine(), error);

    // A window opened later tells the same.
    load(fakes.platform());
    EXPECT_EQ(statusLine(), error);

    controller->locationDatabaseCheckbox()->click();
    EXPECT_EQ(fakes.locationDatabase.closes, 1);
    EXPECT_EQ(statusLine(), QString());
}

}  // namespace
