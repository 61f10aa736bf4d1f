// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/HistoryEntry.h"

#include <QList>
#include <QWidget>

class AddressHistory;
class Pasteboard;
class QAction;
class QLabel;
class QPushButton;
class QTreeWidget;

// The recorded changes of the external address, newest first, with the local time, the address,
// the organisation, the location and the service that answered. Follows the history while open.
class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    HistoryWindow(AddressHistory& history, Pasteboard& pasteboard, QWidget* parent = nullptr);
    ~HistoryWindow() override;

    QTreeWidget* table() const { return table_; }
    // Shown in place of the table while nothing is recorded.
    QLabel* emptyLabel() const { return emptyLabel_; }
    QAction* copyAction() const { return copyAction_; }
    // The entries as the rows show them.
    const QList<HistoryEntry>& shownEntries() const { return shown_; }

    // The selected row's address goes to the clipboard.
    void copySelected();
    // Asks where, then writes the CSV there.
    void exportCsv();
    // The rows as CSV, replacing the file whole or not at all. False (with the reason) when it
    // could not be written.
    bool writeCsv(const QString& path, QString* error) const;
    // Asks first; then the history forgets every entry.
    void clearHistory();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void reload();
    void updateButtons();
    // Each column as wide as its texts; where they do not fit the window, the long ones
    // (organisation, location, source) give up room and their texts are elided.
    void fitColumns();

    AddressHistory& history_;
    Pasteboard& pasteboard_;
    QList<HistoryEntry> shown_;  // newest first
    QTreeWidget* table_;
    QLabel* emptyLabel_;
    QAction* copyAction_;
    QPushButton* copyButton_;
    QPushButton* exportButton_;
    QPushButton* clearButton_;
};
