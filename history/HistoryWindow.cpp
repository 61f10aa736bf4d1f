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
#include <numeric>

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
      emptyLabel_(new QLabel(tr("No address changes recorded yet."))),
      copyAction_(new QAction(tr("Copy"), this)),
      copyButton_(new QPushButton(tr("Copy"))),
      exportButton_(new QPushButton(tr("Export CSV…"))),
      clearButton_(new QPushButton(tr("Clear…"))) {
    // Qt adds the program's name.
    setWindowTitle(tr("History"));
    table_->setColumnCount(ColumnCount);
    table_->setHeaderLabels(
        {tr("Time"), tr("Address"), tr("Organisation"), tr("Location"), tr("Source")});
    table_->setRootIsDecorated(false);
    table_->setUniformRowHeights(true);
    table_->setAllColumnsShowFocus(true);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->header()->setStretchLastSection(false);
    table_->setTextElideMode(Qt::ElideRight);
    emptyLabel_->setObjectName(QStringLiteral("emptyHistoryLabel"));
    emptyLabel_->setAlignment(Qt::AlignCenter);
    emptyLabel_->setEnabled(false);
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
    layout->addWidget(emptyLabel_, 1);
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
        // The whole of what an elided cell cuts off.
        for (const int column : {Address, Organisation, Location, Source}) {
            item->setToolTip(column, item->text(column));
        }
        items.append(item);
    }
    table_->addTopLevelItems(items);
    if (!items.isEmpty()) {
        table_->setCurrentItem(items.constFirst());
    }
    table_->setVisible(!items.isEmpty());
    emptyLabel_->setVisible(items.isEmpty());
    fitColumns();
    updateButtons();
}

void HistoryWindow::fitColumns() {
    QHeaderView* header = table_->header();
    // Public in the base class only.
    const QAbstractItemView* view = table_;
    QList<int> widths;
    for (int column = 0; column < ColumnCount; ++column) {
        widths.append(std::max(header->sectionSizeHint(column), view->sizeHintForColumn(column)));
    }
    const int excess =
        std::accumulate(widths.cbegin(), widths.cend(), 0) - table_->viewport()->width();
    if (excess > 0) {
        // The time and the address stay whole; the long columns are cut to one width past
        // their headings, the largest that frees enough room, and none below its heading.
        const QList<int> longColumns{Organisation, Location, Source};
        const auto beyondHeading = [&](int column) {
            return std::max(widths[column] - header->sectionSizeHint(column), 0);
        };
        const auto freedAt = [&](int cap) {
            int freed = 0;
            for (const int column : longColumns) {
                freed += std::max(beyondHeading(column) - cap, 0);
            }
            return freed;
        };
        int low = 0;
        int high = 0;
        for (const int column : longColumns) {
            high = std::max(high, beyondHeading(column));
        }
        while (low < high) {
            const int middle = (low + high + 1) / 2;
            if (freedAt(middle) >= excess) {
                low = middle;
            } else {
                high = middle - 1;
            }
        }
        for (const int column : longColumns) {
            widths[column] -= std::max(beyondHeading(column) - low, 0);
        }
    }
    for (int column = 0; column < ColumnCount; ++column) {
        header->resizeSection(column, widths[column]);
    }
}

void HistoryWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitColumns();
}

void HistoryWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    fitColumns();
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
