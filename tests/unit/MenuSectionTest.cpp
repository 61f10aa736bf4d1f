// SPDX-License-Identifier: GPL-3.0-or-later
// A section on a real offscreen menu: which items it keeps, changes, inserts and removes.
#include "statusmenu/MenuOperations.h"
#include "statusmenu/MenuSection.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <memory>

namespace {

MenuLine address(const QString& key, const QString& text) {
    return {key, MenuLine::Kind::Address, text, text};
}
MenuLine detail(const QString& key, const QString& text) {
    return {key, MenuLine::Kind::Detail, text, {}};
}

class MenuSectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        heading = menu.addAction(QStringLiteral("Heading"));
        tail = menu.addAction(QStringLiteral("Tail"));
        section = std::make_unique<MenuSection>(&menu, heading);
    }

    // Titles between the heading and the tail, hidden ones marked with '~'.
    QStringList shown() const {
        QStringList titles;
        const QList<QAction*> actions = menu.actions();
        for (qsizetype i = actions.indexOf(heading) + 1; i < actions.indexOf(tail); ++i) {
            titles.append((actions[i]->isVisible() ? QString() : QStringLiteral("~")) +
                          menuops::itemTitle(*actions[i]));
        }
        return titles;
    }

    // Counts the changes the items announce from now on.
    void countChanges() {
        for (QAction* item : section->items()) {
            QObject::connect(item, &QAction::changed, [this] { ++changes; });
        }
    }

    QMenu menu;
    QAction* heading = nullptr;
    QAction* tail = nullptr;
    std::unique_ptr<MenuSection> section;
    int changes = 0;
};

TEST_F(MenuSectionTest, TheSameLinesKeepTheirItemsAndAnnounceNothing) {
    const QList<MenuLine> lines{address("a", "192.0.2.1"), detail("a", "Interface Name: eth0")};
    section->setLines(lines, false);
    const QList<QAction*> items = section->items();
    countChanges();
    section->setLines(lines, false);
    EXPECT_EQ(section->items(), items);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(shown(), (QStringList{"192.0.2.1", "~Interface Name: eth0"}));
    EXPECT_EQ(section->detailItems(), items.mid(1));
}

TEST_F(MenuSectionTest, AKeptKeyChangesItsItemInPlace) {
    section->setLines({address("a", "192.0.2.1"), detail("a", "Interface Name: eth0")}, false);
    const QList<QAction*> items = section->items();
    section->setLines({address("a", "192.0.2.9"), detail("a", "Interface Name: eth0")}, true);
    EXPECT_EQ(section->items(), items);
    EXPECT_EQ(shown(), (QStringList{"192.0.2.9", "Interface Name: eth0"}));
    EXPECT_EQ(menuops::representedObject(*items[0]), QStringLiteral("192.0.2.9"));
}

// The location line's flag: set, kept without a word while the same, and taken away.
TEST_F(MenuSectionTest, AnIconIsSetChangedAndClearedInPlace) {
    QImage blue(32, 24, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    MenuLine located = detail("location", "Location: Leeds, United Kingdom");
    located.icon = blue;
    section->setLines({located}, false);
    QAction* item = section->items().value(0);
    ASSERT_NE(item, nullptr);
    ASSERT_FALSE(item->icon().isNull());
    const QImage drawn = item->icon().pixmap(QSize(32, 24)).toImage();
    EXPECT_EQ(drawn.pixelColor(16, 12), QColor(Qt::blue));

    countChanges();
    QImage same = blue.copy();  // equal pixels, another image
    located.icon = same;
    section->setLines({located}, false);
    EXPECT_EQ(changes, 0);

    located.icon = QImage();
    section->setLines({located}, false);
    EXPECT_EQ(section->items().value(0), item);
    EXPECT_TRUE(item->icon().isNull());
    EXPECT_EQ(changes, 1);
}

TEST_F(MenuSectionTest, LinesThatComeAndGoLeaveTheOthersAlone) {
    section->setLines({address("a", "A"), address("c", "C")}, false);
    QAction* a = section->items()[0];
    QAction* c = section->items()[1];
    section->setLines({address("a", "A"), address("b", "B"), address("c", "C")}, false);
    EXPECT_EQ(shown(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(section->items()[0], a);
    EXPECT_EQ(section->items()[2], c);
    section->setLines({address("c", "C")}, false);
    EXPECT_EQ(shown(), QStringList{"C"});
    EXPECT_EQ(section->items(), QList<QAction*>{c});
    EXPECT_EQ(menu.actions().indexOf(a), -1);
}

TEST_F(MenuSectionTest, RepeatedKeysAreMatchedInTheirOrder) {
    section->setLines({address("eth0", "A"), address("eth0", "B"), address("eth0", "C")}, false);
    const QList<QAction*> items = section->items();
    section->setLines({address("eth0", "A"), address("eth0", "X")}, false);
    EXPECT_EQ(shown(), (QStringList{"A", "X"}));
    EXPECT_EQ(section->items(), items.mid(0, 2));
}

TEST_F(MenuSectionTest, ReorderedLinesEndUpInTheNewOrder) {
    section->setLines({address("a", "A"), address("b", "B"), address("c", "C")}, false);
    section->setLines({address("c", "C"), address("a", "A"), address("b", "B")}, false);
    EXPECT_EQ(shown(), (QStringList{"C", "A", "B"}));
    EXPECT_EQ(menu.actions().size(), 5);
}

TEST_F(MenuSectionTest, ItemsSomeoneElseTookOutGoBackAfterTheHeading) {
    section->setLines({address("a", "A"), address("b", "B")}, false);
    menu.removeAction(section->items()[1]);
    section->setLines({address("a", "A"), address("b", "B")}, false);
    EXPECT_EQ(shown(), (QStringList{"A", "B"}));
    EXPECT_EQ(menu.actions().size(), 4);
}

TEST_F(MenuSectionTest, RevealingShowsOnlyTheDetailLines) {
    section->setLines({{QStringLiteral("p"), MenuLine::Kind::Placeholder, "Not Connected", {}},
                       detail("d", "Detail")},
                      false);
    section->setRevealed(true);
    EXPECT_EQ(shown(), (QStringList{"Not Connected", "Detail"}));
    section->setRevealed(false);
    EXPECT_EQ(shown(), (QStringList{"Not Connected", "~Detail"}));
    EXPECT_FALSE(section->items()[0]->isEnabled());
    // A rebuild while hidden keeps the detail hidden and sends nothing.
    countChanges();
    section->setLines({{QStringLiteral("p"), MenuLine::Kind::Placeholder, "Not Connected", {}},
                       detail("d", "Detail")},
                      false);
    EXPECT_EQ(changes, 0);
}

TEST_F(MenuSectionTest, ChoosingAnAddressLineNamesIt) {
    section->setLines({address("a", "192.0.2.1"), detail("a", "Interface Name: eth0")}, false);
    QList<QAction*> chosen;
    QObject::connect(section.get(), &MenuSection::addressChosen,
                     [&chosen](QAction* item) { chosen.append(item); });
    section->items()[0]->trigger();
    section->items()[1]->trigger();  // disabled: nothing
    EXPECT_EQ(chosen, QList<QAction*>{section->items()[0]});
}

}  // namespace
