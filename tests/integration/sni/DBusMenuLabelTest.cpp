// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/sni/DBusMenuLabel.h"

#include <gtest/gtest.h>

namespace {

struct LabelCase {
    const char* qtText;
    const char* label;
};

class DBusMenuLabelTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(DBusMenuLabelTest, ConvertsQtMnemonicsAndEscapesUnderscores) {
    EXPECT_EQ(dbusMenuLabel(QString::fromUtf8(GetParam().qtText)).toStdString(), GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DBusMenuLabelTest,
    ::testing::Values(LabelCase{"Refresh", "Refresh"},
                      LabelCase{"&Quit Tarnwick", "_Quit Tarnwick"},
                      // Titles the program sets double every '&': it stays a literal one.
                      LabelCase{"AT&&T Services", "AT&T Services"},
                      LabelCase{"Interface Name: br_lan", "Interface Name: br__lan"},
                      LabelCase{"a__b", "a____b"},
                      // Qt marks only the first letter; later single markers vanish.
                      LabelCase{"&File &Edit", "_File Edit"}, LabelCase{"&&&x", "&_x"},
                      LabelCase{"trailing&", "trailing"}, LabelCase{"", ""},
                      LabelCase{"Check for Updates\xe2\x80\xa6", "Check for Updates\xe2\x80\xa6"}));

}  // namespace
