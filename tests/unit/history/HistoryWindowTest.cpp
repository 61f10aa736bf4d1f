// SPDX-License-Identifier: GPL-3.0-or-later
// The history window on a fake history and a real offscreen widget, and how the menu opens it.
#include "app/AppDelegate.h"
#include "app/MainInterface.h"
#include "history/HistoryWindow.h"
#include "tests/fakes/Fakes.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

namespace {

HistoryEntry entry(const char* time, const char* address, const char* organisation = nullptr) {
    HistoryEntry e;
    e.time = QDateTime::fromString(QString::fromLatin1(time), Qt::ISODate);
    e.address = QString::fromLatin1(address);
    if (organisation) {
        e.organisation = QString::fromUtf8(organisation);
    }
    e.source = QStringLiteral("svc");
    return e;
}

class HistoryWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakes.addressHistory.stored = {
            entry("2026-12-01T08:00:00Z", "203.0.113.7", "Example Networks"),
            entry("2026-12-05T09:30:00Z", "2001:db8::1"),
            entry("2026-12-18T12:34:56Z", "198.51.100.4", "Other, Ltd"),
        };
        fakes.addressHistory.stored[2].city = QStringLiteral("Leeds");
        fakes.addressHistory.stored[2].country = QStringLiteral("United Kingdom");
    }

    static QStringList column(const HistoryWindow& window, int index) {
        QStringList texts;
        for (int row = 0; row < window.table()->topLevelItemCount(); ++row) {
            texts.append(window.table()->topLevelItem(row)->text(index));
        }
        return texts;
    }

    // Answers the confirmation the window is about to ask for.
    static void answerConfirmation(QMessageBox::StandardButton answer) {
        QTimer::singleShot(0, [answer] {
            testsupport::waitUntil([] { return QApplication::activeModalWidget() != nullptr; });
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->objectName(), QStringLiteral("clearConfirmation"));
            box->button(answer)->click();
        });
    }

    FakePlatform fakes;
};

TEST_F(HistoryWindowTest, ListsTheEntriesNewestFirstWithTheirDetails) {
    HistoryWindow window(fakes.addressHistory, fakes.pasteboard);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("History"));
    EXPECT_EQ(column(window, 1), (QStringList{"198.51.100.4", "2001:db8::1", "203.0.113.7"}));
    EXPECT_EQ(column(window, 2), (QStringList{"Other, Ltd", "", "Example Networks"}));
    EXPECT_EQ(column(window, 3), (QStringList{"Leeds, United Kingdom", "", ""}));
    EXPECT_EQ(column(window, 4), (QStringList{"svc", "svc", "svc"}));
    // Shown in local time.
    const QDateTime newest = fakes.addressHistory.stored[2].time.toLocalTime();
    EXPECT_EQ(column(window, 0).value(0), newest.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));

    // It follows the history while open.
    fakes.addressHistory.append(entry("2026-12-19T07:00:00Z", "192.0.2.99"));
    EXPECT_EQ(column(window, 1).value(0), QStringLiteral("192.0.2.99"));
    EXPECT_EQ(window.table()->topLevelItemCount(), 4);
}

TEST_F(HistoryWindowTest, AnEmptyHistorySaysSoInOneLineInPlaceOfTheTable) {
    fakes.addressHistory.stored.clear();
    HistoryWindow window(fakes.addressHistory, fakes.pasteboard);
    window.show();
    ASSERT_NE(window.emptyLabel(), nullptr);
    EXPECT_TRUE(window.emptyLabel()->isVisible());
    EXPECT_EQ(window.emptyLabel()->text(), QStringLiteral("No address changes recorded yet."));
    EXPECT_FALSE(window.table()->isVisible());

    // The first change brings the table, and clearing takes it away again.
    fakes.addressHistory.append(entry("2026-12-19T07:00:00Z", "192.0.2.99"));
    EXPECT_TRUE(window.table()->isVisible());
    EXPECT_FALSE(window.emptyLabel()->isVisible());
    ASSERT_TRUE(fakes.addressHistory.clear());
    EXPECT_TRUE(window.emptyLabel()->isVisible());
    EXPECT_FALSE(window.table()->isVisible());
}

// An organisation longer than the window: every column starts within it, the time and the
// address are whole, and the cut texts are whole in their tooltips.
TEST_F(HistoryWindowTest, ColumnsFitTheWindowAndLongTextsAreElidedWithATooltip) {
    const QString longName = QStringLiteral("AS64500 ") + QString(u'W').repeated(40) +
                             QStringLiteral(" Broadband and Hosting Networks Limited Company");
    fakes.addressHistory.stored[0].organisation = longName;
    fakes.addressHistory.stored[0].city = QString(u'L').repeated(60);
    fakes.addressHistory.stored[0].country = QStringLiteral("United Kingdom");
    HistoryWindow window(fakes.addressHistory, fakes.pasteboard);
    window.resize(760, 420);
    window.show();
    QTreeWidget* table = window.table();
    QHeaderView* header = table->header();
    int total = 0;
    for (int column = 0; column < header->count(); ++column) {
        total += header->sectionSize(column);
    }
    EXPECT_LE(total, table->viewport()->width());
    const QTreeWidgetItem* longRow = table->topLevelItem(2);
    ASSERT_EQ(longRow->text(2), longName);
    const QFontMetrics metrics = table->fontMetrics();
    // Cut: narrower than the text needs.
    EXPECT_LT(header->sectionSize(2), metrics.horizontalAdvance(longName));
    EXPECT_LT(header->sectionSize(3), metrics.horizontalAdvance(longRow->text(3)));
    for (const int column : {1, 2, 3, 4}) {
        EXPECT_EQ(longRow->toolTip(column), longRow->text(column)) << column;
    }
    EXPECT_EQ(table->textElideMode(), Qt::ElideRight);
    // Whole: at least as wide as the text.
    for (const int column : {0, 1}) {
        for (int row = 0; row < table->topLevelItemCount(); ++row) {
            EXPECT_GE(header->sectionSize(column),
                      metrics.horizontalAdvance(table->topLevelItem(row)->text(column)))
                << column;
        }
    }

    // A wider window gives the cut columns their room back.
    window.resize(3000, 420);
    EXPECT_GE(header->sectionSize(2), metrics.horizontalAdvance(longName));
}

TEST_F(HistoryWindowTest, CopyPutsTheSelectedRowsAddressOnTheClipboard) {
    HistoryWindow window(fakes.addressHistory, fakes.pasteboard);
    window.show();
    // Ctrl+C in the table.
    window.table()->setCurrentItem(window.table()->topLevelItem(1));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
    QApplication::sendEvent(window.table(), &press);
    EXPECT_EQ(fakes.pasteboard.contents, QStringLiteral("2001:db8::1"));
    EXPECT_EQ(fakes.pasteboard.operations, (QStringList{"set:2001:db8::1"}));

    // The button and the context action.
    window.table()->setCurrentItem(window.table()->topLevelItem(2));
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Copy")) {
            button->click();
        }
    }
    EXPECT_EQ(fakes.pasteboard.contents, QStringLiteral("203.0.113.7"));
    window.table()->setCurrentItem(window.table()->topLevelItem(0));
    ASSERT_TRUE(window.table()->actions().contains(window.copyAction()));
    EXPECT_EQ(window.copyAction()->shortcut(), QKeySequence(QKeySequence::Copy));
    window.copyAction()->trigger();
    EXPECT_EQ(fakes.pasteboard.contents, QStringLiteral("198.51.100.4"));
}

TEST_F(HistoryWindowTest, ClearAsksFirstAndEmptiesTheHistoryOnlyWhenConfirmed) {
    HistoryWindow window(fakes.addressHistory, fakes.pasteboard);
    window.show();

    answerConfirmation(QMessageBox::Cancel);
    window.clearHistory();
    EXPECT_EQ(fakes.addressHistory.clears, 0);
    EXPECT_EQ(window.table()->topLevelItemCount(), 3);

    answerConfirmation(QMessageBox::Yes);
    window.clearHistory();
    EXPECT_EQ(fakes.addressHistory.clears, 1);
    EXPECT_TRUE(fakes.addressHistory.stored.isEmpty());
    EXPECT_EQ(window.table()->topLevelItemCount(), 0);
    // Nothing left to copy: the clipboard is not touched.
    window.copySelected();
    EXPECT_TRUE(fakes.pasteboard.operations.isEmpty());
}

TEST_F(HistoryWindowTest, ExportWritesTheRowsAsCsv) {
    HistoryWindow window(fakes.addressHistory, fakes.pasteboard);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.csv"));
    QString error;
    ASSERT_TRUE(window.writeCsv(path, &error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = file.readAll().split('\n');
    ASSERT_EQ(rows.size(), 5);  // header, three rows, nothing after the last CRLF
    EXPECT_EQ(rows[1],
              "2026-12-18T12:34:56Z,198.51.100.4,\"Other, Ltd\",Leeds,United Kingdom,svc\r");
    EXPECT_TRUE(rows[3].startsWith("2026-12-01T08:00:00Z,203.0.113.7,"));

    EXPECT_FALSE(window.writeCsv(dir.filePath(QStringLiteral("missing/folder/h.csv")), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(HistoryMenuTest, HistoryFollowsPreferencesAndOpensOneWindow) {
    FakePlatform fakes;
    fakes.addressHistory.stored = {entry("2026-12-01T08:00:00Z", "203.0.113.7")};
    MainInterface main(fakes.platform(), QUrl(QStringLiteral("https://lookup.test/")));
    main.load();
    const QList<QAction*> actions = main.menu().actions();
    const auto preferences = std::find_if(actions.begin(), actions.end(), [](QAction* a) {
        return a->text() == QStringLiteral("Preferences…");
    });
    ASSERT_NE(preferences, actions.end());
    ASSERT_NE(preferences + 1, actions.end());
    QAction* history = *(preferences + 1);
    EXPECT_EQ(history->text(), QStringLiteral("History…"));
    EXPECT_TRUE(history->isEnabled());

    ASSERT_EQ(main.delegate().history(), nullptr) << "nothing is made before it is asked for";
    history->trigger();
    HistoryWindow* window = main.delegate().history();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->table()->topLevelItemCount(), 1);
    window->hide();
    history->trigger();
    EXPECT_EQ(main.delegate().history(), window);
    EXPECT_TRUE(window->isVisible());
}

TEST(HistoryMenuTest, WithoutAHistoryTheItemCannotBeChosen) {
    FakePlatform fakes;
    Platform platform = fakes.platform();
    platform.addressHistory = nullptr;
    MainInterface main(platform, QUrl(QStringLiteral("https://lookup.test/")));
    main.load();
    for (QAction* action : main.menu().actions()) {
        if (action->text() == QStringLiteral("History…")) {
            EXPECT_FALSE(action->isEnabled());
            action->trigger();
        }
    }
    EXPECT_EQ(main.delegate().history(), nullptr);
}

}  // namespace
