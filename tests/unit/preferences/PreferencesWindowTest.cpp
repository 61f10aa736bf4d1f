// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences window's fit to the screen and its address-mode line, on fakes and the real
// form offscreen (whose screen, 800×800, is lower than the sections).
#include "preferences/PreferencesViewController.h"
#include "preferences/PreferencesWindowSize.h"
#include "tests/fakes/Fakes.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

namespace {

TEST(PreferencesWindowSizesTest, TheSectionsWholeWhereTheyFitElseTheFreeAreaLessTheFrame) {
    const QMargins frame(4, 30, 4, 4);
    const struct {
        const char* name;
        QSize sections;
        int minimumWidth;
        QRect available;
        QSize minimum;
        QSize initial;
    } cases[] = {
        {"a tall screen", {400, 800}, 380, {0, 0, 1920, 1200}, {416, 240}, {416, 800}},
        {"a laptop under a panel", {400, 800}, 380, {0, 32, 1024, 736}, {416, 240}, {416, 702}},
        // Word-wrapped lines can be narrower than the lines that do not wrap.
        {"the widest line decides", {300, 800}, 380, {0, 0, 1024, 768}, {396, 240}, {396, 734}},
        {"sections lower than a few lines",
         {400, 200},
         380,
         {0, 0, 1024, 768},
         {416, 200},
         {416, 200}},
        {"a free area smaller than the frame",
         {400, 800},
         380,
         {0, 0, 640, 20},
         {416, 1},
         {416, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PreferencesWindowSizes sizes =
            preferencesWindowSizes(c.sections, c.minimumWidth, 16, 240, c.available, frame);
        EXPECT_EQ(sizes.minimum, c.minimum);
        EXPECT_EQ(sizes.initial, c.initial);
    }
}

class PreferencesFitTest : public ::testing::Test {
protected:
    QWidget* load() {
        controller = std::make_unique<PreferencesViewController>(fakes.platform());
        return controller->view();
    }

    FakePlatform fakes;
    std::unique_ptr<PreferencesViewController> controller;
};

TEST_F(PreferencesFitTest, FitsTheScreenIsResizableAndScrollsToEveryControl) {
    QWidget* window = load();
    window->show();
    const QRect available = window->screen()->availableGeometry();
    auto* area = window->findChild<QScrollArea*>(QStringLiteral("sectionsScrollArea"));
    ASSERT_NE(area, nullptr);
    EXPECT_LE(window->height(), available.height());
    EXPECT_LE(window->width(), available.width());
    EXPECT_LT(window->minimumHeight(), window->height());
    EXPECT_EQ(window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    // The sections are taller than this screen: the rest is below, to scroll to.
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0);

    QList<QWidget*> controls;
    for (QWidget* child : area->widget()->findChildren<QWidget*>()) {
        if (qobject_cast<QAbstractButton*>(child) || qobject_cast<QComboBox*>(child) ||
            qobject_cast<QLineEdit*>(child) || qobject_cast<QPlainTextEdit*>(child)) {
            controls.append(child);
        }
    }
    ASSERT_GE(controls.size(), 17);
    // Also at the narrowest and lowest the user can make it.
    for (const QSize size : {window->size(), window->minimumSize()}) {
        window->resize(size);
        for (QWidget* control : controls) {
            SCOPED_TRACE(control->objectName().toStdString());
            if (!control->isVisibleTo(window)) {
                continue;
            }
            // Scrolled to as a whole (ensureWidgetVisible would aim at a text's cursor only).
            const QPoint centre = control->mapTo(area->widget(), control->rect().center());
            area->ensureVisible(centre.x(), centre.y(), control->width() / 2 + 1,
                                control->height() / 2 + 1);
            const QRect shown(control->mapTo(area->viewport(), QPoint(0, 0)), control->size());
            const QRect viewport = area->viewport()->rect();
            // Whole in the height the window has, and never cut at the side.
            if (control->height() <= viewport.height()) {
                EXPECT_TRUE(viewport.contains(shown)) << shown.y() << " " << viewport.height();
            }
            EXPECT_LE(shown.right(), viewport.right());
            EXPECT_GE(shown.left(), 0);
        }
    }
}

TEST_F(PreferencesFitTest, TheAddressModeLineSaysWhatThePanelShowsThere) {
    const struct {
        const char* name;
        PanelHost::Kind host;
        bool shown;
        QStringList says;
        QStringList saysNot;
    } cases[] = {
        {"a panel that draws the address", PanelHost::Kind::Other, false, {}, {}},
        {"KDE Plasma",
         PanelHost::Kind::Plasma,
         true,
         {"icon only", "tooltip", "Add Widgets…", "“Tarnwick”"},
         {}},
        {"LXQt", PanelHost::Kind::Lxqt, true, {"icon only", "tooltip"}, {"widget"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakes.panelHost.host = c.host;
        QWidget* window = load();
        QLabel* line = controller->addressModeHostLabel();
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->isVisibleTo(window), c.shown);
        EXPECT_EQ(line->text().isEmpty(), !c.shown);
        for (const QString& words : c.says) {
            EXPECT_TRUE(line->text().contains(words)) << line->text().toStdString();
        }
        for (const QString& words : c.saysNot) {
            EXPECT_FALSE(line->text().contains(words)) << line->text().toStdString();
        }
    }
}

// A platform that cannot tell the panel (a command's) shows no line.
TEST_F(PreferencesFitTest, NoPanelHostShowsNoLine) {
    Platform platform = fakes.platform();
    platform.panelHost = nullptr;
    PreferencesViewController vc(platform);
    EXPECT_FALSE(vc.view()
                     ->findChild<QLabel*>(QStringLiteral("addressModeHostLabel"))
                     ->isVisibleTo(vc.view()));
}

}  // namespace
