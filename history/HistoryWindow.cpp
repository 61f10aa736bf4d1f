// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryWindow.h"

#include "history/HistoryCsv.h"
#include "platform/AddressHistory.h"
#include "platform/Pasteboard.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

enum Column { Time, Address, Organisation, Location, Source, ColumnCount };

QString locationText(const HistoryEntry& entry) {
    if (entry.city && entry.country) {
        return *entry.city + QStringLiteral(", ") + *entry.country;
    }
    return entry.country.value_or(entry.city.value_or(QString()));
}

}  // namespace

HistoryWindow::HistoryWindow(AddressHistory& history, Pasteboard& pasteboard, QWidget* parent)
    : QWidget(parent),
      history_(history),
      pasteboard_(pasteboard),
      table_(new QTreeWidget),
      copyAction_(new QAction(tr("Copy"), this)),
      copyButton_(new QPushButton(tr("Copy"))),
      exportButton_(new QPushButton(tr("Export CSV…"))),
      clearButton_(new QPushButton(tr("Clear…"))) {
    setWindowTitle(tr("Tarnwick History"));
    table_->setColumnCount(ColumnCount);
    table_->setHeaderLabels(
        {tr("Time"), tr("Address"), tr("Organisation"), tr("Location"), tr("Source")});
    table_->setRootIsDecorated(false);
    table_->setUniformRowHeights(true);
    table_->setAllColumnsShowFocus(true);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The view's own Ctrl+C would copy one cell past the program's clipboard.
    table_->installEventFilter(this);
    copyAction_->setShortcut(QKeySequence::Copy);
    copyAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    table_->addAction(copyAction_);
    table_->setContextMenuPolicy(Qt::ActionsContextMenu);

    auto* note = new QLabel(tr("Kept on this computer only."));
    note->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(note);
    buttons->addStretch();
    buttons->addWidget(copyButton_);
    buttons->addWidget(exportButton_);
    buttons->addWidget(clearButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    layout->addLayout(buttons);
    resize(760, 420);

    connect(copyAction_, &QAction::triggered, this, &HistoryWindow::copySelected);
    connect(copyButton_, &QPushButton::clicked, this, &HistoryWindow::copySelected);
    connect(exportButton_, &QPushButton::clicked, this, &HistoryWindow::exportCsv);
    connect(clearButton_, &QPushButton::clicked, this, &HistoryWindow::clearHistory);
    connect(table_, &QTreeWidget::itemSelectionChanged, this, &HistoryWindow::updateButtons);
    connect(&history_, &AddressHistory::changed, this, &HistoryWindow::reload);
    reload();
}

HistoryWindow::~HistoryWindow() = default;

void HistoryWindow::reload() {
    shown_ = history_.entries();
    std::reverse(shown_.begin(), shown_.end());
    table_->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(shown_.size());
    for (const HistoryEntry& entry : shown_) {
        auto* item = new QTreeWidgetItem;
        item->setText(Time,
                      entry.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        item->setToolTip(Time, historyline::timeText(entry.time));
        item->setText(Address, entry.address);
        item->setText(Organisation, entry.organisation.value_or(QString()));
        item->setText(Location, locationText(entry));
        item->setText(Source, entry.source);
        items.append(item);
    }
    table_->addTopLevelItems(items);
    if (!items.isEmpty()) {
        table_->setCurrentItem(items.constFirst());
    }
    updateButtons();
}

void HistoryWindow::updateButtons() {
    const bool selected = !table_->selectedItems().isEmpty();
    copyAction_->setEnabled(selected);
    copyButton_->setEnabled(selected);
    exportButton_->setEnabled(!shown_.isEmpty());
    clearButton_->setEnabled(!shown_.isEmpty());
}

void HistoryWindow::copySelected() {
    const QList<QTreeWidgetItem*> selected = table_->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    pasteboard_.setText(selected.constFirst()->text(Address));
}

bool HistoryWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        copySelected();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void HistoryWindow::exportCsv() {
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Export History"), QDir::home().filePath(QStringLiteral("tarnwick-history.csv")),
        tr("CSV files (*.csv)"));
    if (path.isEmpty()) {
        return;
    }
    QString error;
    if (!writeCsv(path, &error)) {
        QMessageBox::warning(this, tr("Export History"),
                             tr("The history could not be written to %1: %2").arg(path, error));
    }
}

bool HistoryWindow::writeCsv(const QString& path, QString* error) const {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(historycsv::toCsv(shown_)) >= 0 &&
        file.commit()) {
        return true;
    }
    *error = file.errorString();
    return false;
}

void HistoryWindow::clearHistory() {
    QMessageBox confirm(QMessageBox::Question, tr("Clear History"),
                        tr("Forget every recorded external address?"),
                        QMessageBox::Yes | QMessageBox::Cancel, this);
    confirm.setObjectName(QStringLiteral("clearConfirmation"));
    confirm.setDefaultButton(QMessageBox::Cancel);
    confirm.button(QMessageBox::Yes)->setText(tr("Clear"));
    if (confirm.exec() != QMessageBox::Yes) {
        return;
    }
    if (!history_.clear()) {
        QMessageBox::warning(this, tr("Clear History"), tr("The history could not be removed."));
    }
}
