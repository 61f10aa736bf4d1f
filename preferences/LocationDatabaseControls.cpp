// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences/LocationDatabaseControls.h"

#include "platform/LocationDatabase.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsKeys.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Ties a checkbox, a path field, a button and a status label to two stored settings. The
// constructor fills the widgets before connecting them and shows the state once. After that a
// click, a finished edit or a picked file goes through toggle or setPath into the settings, while
// the database's changed signal leads back to showState. The database is never opened here, only
// asked for its error and its files, and it may be null; the widgets may not.
LocationDatabaseControls::LocationDatabaseControls(UserDefaults& settings,
                                                   LocationDatabase* database, QCheckBox* checkbox,
                                                   QLineEdit* pathEdit, QPushButton* chooseButton,
                                                   QLabel* statusLabel, QObject* parent)
    : QObject(parent),
      settings_(settings),
      database_(database),
      checkbox_(checkbox),
      pathEdit_(pathEdit),
      chooseButton_(chooseButton),
      statusLabel_(statusLabel) {
    checkbox_->setCheckState(settings_.boolValue(settingskeys::kLocationDatabase) ? Qt::Checked
                                                                                  : Qt::Unchecked);
    pathEdit_->setText(settings_.value(settingskeys::kLocationDatabasePath).toString());
    checkbox_->setEnabled(database_ != nullptr);
    // clicked and editingFinished: only the user's changes are stored.
    connect(checkbox_, &QCheckBox::clicked, this,
            [this] { toggle(checkbox_->checkState() == Qt::Checked); });
    connect(pathEdit_, &QLineEdit::editingFinished, this, [this] { setPath(pathEdit_->text()); });
    connect(chooseButton_, &QPushButton::clicked, this, &LocationDatabaseControls::choosePath);
    if (database_) {
        connect(database_, &LocationDatabase::changed, this, &LocationDatabaseControls::showState);
    }
    showState();
}

void LocationDatabaseControls::toggle(bool on) {
    settings_.setValue(settingskeys::kLocationDatabase, on);
    showState();
}

void LocationDatabaseControls::setPath(const QString& path) {
    const QString trimmed = path.trimmed();
    // Text that is already trimmed is not set again, since setText would move the cursor to the
    // end and clear the undo history.
    if (pathEdit_->text() != trimmed) {
        pathEdit_->setText(trimmed);
    }
    settings_.setValue(settingskeys::kLocationDatabasePath, trimmed);
}

void LocationDatabaseControls::choosePath() {
    const QString current = pathEdit_->text();
    const QString chosen = QFileDialog::getOpenFileName(
        pathEdit_->window(), tr("Location Database"),
        current.isEmpty() ? QString() : QFileInfo(current).absolutePath(),
        tr("MaxMind databases (*.mmdb);;All files (*)"));
    // A cancelled dialog returns an empty string, which must not replace the stored path.
    if (!chosen.isEmpty()) {
        setPath(chosen);
    }
}

void LocationDatabaseControls::showState() {
    // With no database this is false, so the calls on database_ below need no check of their own.
    const bool on = database_ && checkbox_->checkState() == Qt::Checked;
    pathEdit_->setEnabled(on);
    chooseButton_->setEnabled(on);
    QString text;
    // An error takes precedence over the files; with neither, the text stays empty and the label
    // is hidden.
    if (on && !database_->error().isEmpty()) {
        text = database_->error();
    } else if (on && !database_->files().isEmpty()) {
        text = tr("In use: %1").arg(database_->files().join(QStringLiteral(", ")));
    }
    statusLabel_->setText(text);
    statusLabel_->setVisible(!text.isEmpty());
}
