// SPDX-License-Identifier: GPL-3.0-or-later
// The tooltip under the item's title, as hosts show the two together.
#include "platform/ToolTipText.h"

#include <gtest/gtest.h>

#include <QList>

namespace {

TEST(ToolTipText, AFirstLineTheTitleSaysAlreadyIsNotRepeated) {
    struct Case {
        const char* name;
        QString title;
        QString toolTip;
        QString expected;
    };
    const QList<Case> cases{
        {"the warning under its own title", "Unexpected address", "Unexpected address\n203.0.113.7",
         "203.0.113.7"},
        {"the warning under the address it leads", "Unexpected address: 203.0.113.7",
         "Unexpected address\nExample Networks\nLeeds, United Kingdom",
         "Example Networks\nLeeds, United Kingdom"},
        {"in French, a space before the colon", "Adresse inattendue : 203.0.113.7",
         "Adresse inattendue\nExample Networks", "Example Networks"},
        {"a tooltip of that one line", "Unexpected address", "Unexpected address", ""},
        {"the program's name over the address", "Tarnwick", "203.0.113.7", "203.0.113.7"},
        {"a line that is only the start of the title's word", "Unexpected address",
         "Unexpected\n203.0.113.7", "Unexpected\n203.0.113.7"},
        {"the same words further down", "Unexpected address", "203.0.113.7\nUnexpected address",
         "203.0.113.7\nUnexpected address"},
        {"no title", "", "Unexpected address\n203.0.113.7", "Unexpected address\n203.0.113.7"},
        {"no tooltip", "Unexpected address", "", ""},
        {"an empty first line", "Tarnwick", "\n203.0.113.7", "\n203.0.113.7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tooltiptext::belowTitle(c.title, c.toolTip), c.expected);
    }
}

}  // namespace
