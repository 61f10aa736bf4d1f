// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>

class LocationDatabase;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class UserDefaults;

// The preferences' location database: the checkbox and the path it stores, and a line under
// them that tells how the database fares (the files in use, or why none is), following the
// platform's database as whoever opens it opens it.
class LocationDatabaseControls : public QObject {
    Q_OBJECT
public:
    // database: absent where the platform reads none; the controls are then disabled.
    LocationDatabaseControls(UserDefaults& settings, LocationDatabase* database,
                             QCheckBox* checkbox, QLineEdit* pathEdit, QPushButton* chooseButton,
                             QLabel* statusLabel, QObject* parent = nullptr);

    // Each is only stored: the lookups open the database the settings choose.
    void toggle(bool on);
    // Empty for the usual folders.
    void setPath(const QString& path);
    void choosePath();
    // The status line from the database as it is now.
    void showState();

private:
    UserDefaults& settings_;
    QPointer<LocationDatabase> database_;
    QCheckBox* checkbox_;
    QLineEdit* pathEdit_;
    QPushButton* chooseButton_;
    QLabel* statusLabel_;
};
