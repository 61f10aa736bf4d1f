// SPDX-License-Identifier: GPL-3.0-or-later
#include "statusmenu/MenuOperations.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <memory>

namespace {

// Checks the functions that find, insert, remove and label QAction items, against a real QMenu
// that starts out holding a, b and c. Each TEST_F gets a fresh fixture, and the menu is the parent
// of these three actions because addAction(text) creates them. Items from makeItem are held by the
// tests in unique_ptr, so the menu merely refers to them. The title and represented-object tests
// need no menu and work on single items.
class MenuOperationsTest : public ::testing::Test {
protected:
    // Must stay declared before a, b and c: members are initialised in this order, and their
    // initialisers call into menu.
    QMenu menu;
    QAction* a = menu.addAction(QStringLiteral("a"));
    QAction* b = menu.addAction(QStringLiteral("b"));
    QAction* c = menu.addAction(QStringLiteral("c"));
};

TEST_F(MenuOperationsTest, IndexCountsHiddenItemsAndFindsByIdentity) {
    b->setVisible(false);
    EXPECT_EQ(menuops::indexOfItem(menu, a), 0);
    EXPECT_EQ(menuops::indexOfItem(menu, b), 1);
    EXPECT_EQ(menuops::indexOfItem(menu, c), 2);

    // An item with an equal title is another item.
    std::unique_ptr<QAction> twin(menuops::makeItem(QStringLiteral("b")));
    EXPECT_EQ(menuops::indexOfItem(menu, twin.get()), -1);
}

TEST_F(MenuOperationsTest, InsertPutsTheItemAtTheIndexAndMovesTheRestDown) {
    std::unique_ptr<QAction> first(menuops::makeItem(QStringLiteral("first")));
    std::unique_ptr<QAction> middle(menuops::makeItem(QStringLiteral("middle")));
    std::unique_ptr<QAction> last(menuops::makeItem(QStringLiteral("last")));
    menuops::insertItem(menu, first.get(), 0);
    // Indexes count in the list as it is by now: after "first" went in at 0, index 2 lies between
    // a and b. An index equal to the size, 5 for the next insertion, appends.
    menuops::insertItem(menu, middle.get(), 2);
    menuops::insertItem(menu, last.get(), static_cast<int>(menu.actions().size()));
    EXPECT_EQ(menu.actions(), (QList<QAction*>{first.get(), a, middle.get(), b, c, last.get()}));
    menu.clear();
}

TEST_F(MenuOperationsTest, RemoveTakesOnlyThatItemAndKeepsIt) {
    menuops::removeItem(menu, b);
    EXPECT_EQ(menu.actions(), (QList<QAction*>{a, c}));
    // Removing from the menu does not delete: the section lists still refer to it.
    EXPECT_EQ(b->text(), QStringLiteral("b"));
    // The menu is still b's QObject parent. Deleting a child early is allowed, as its destructor
    // takes it off the parent's list.
    delete b;
}

TEST(MenuItemTitle, IsShownExactlyWithoutMnemonics) {
    const QString titles[] = {QStringLiteral("AT&T Services"),
                              QStringLiteral("Interface Name: br_lan"), QStringLiteral("&&"),
                              QStringLiteral("a & b && c"), QString()};
    for (const QString& title : titles) {
        std::unique_ptr<QAction> item(menuops::makeItem(title));
        EXPECT_EQ(menuops::itemTitle(*item), title);
        // What Qt draws: no single '&' is left to become a mnemonic.
        const QString text = item->text();
        // For "AT&&T" the '&' at 2 needs another at 3, and the extra ++i steps over that one so
        // that it does not start a new pair. The ASSERT keeps text[i + 1] inside the string.
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == QLatin1Char('&')) {
                ASSERT_LT(i + 1, text.size()) << qPrintable(text);
                EXPECT_EQ(text[i + 1], QLatin1Char('&')) << qPrintable(text);
                ++i;
            }
        }
        EXPECT_TRUE(item->isEnabled());
        EXPECT_TRUE(item->isVisible());
        EXPECT_TRUE(item->shortcut().isEmpty());
    }
}

TEST(MenuItemRepresentedObject, ReadsBackTheSameText) {
    std::unique_ptr<QAction> item(menuops::makeItem(QStringLiteral("192.0.2.1 (WiFi)")));
    EXPECT_EQ(menuops::representedObject(*item), QString());
    menuops::setRepresentedObject(*item, QStringLiteral("192.0.2.1"));
    EXPECT_EQ(menuops::representedObject(*item), QStringLiteral("192.0.2.1"));
}

}  // namespace
