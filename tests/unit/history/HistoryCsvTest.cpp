// SPDX-License-Identifier: GPL-3.0-or-later
// The CSV export: RFC 4180 quoting, and no formulas smuggled into a spreadsheet by a lookup
// service's texts.
#include "history/HistoryCsv.h"

#include <gtest/gtest.h>

namespace {

// Checks the CSV text of the history, first field by field and then as a whole document. A field
// may change twice, in a fixed order: an apostrophe goes before a risky first character, then the
// result is quoted if it holds a comma, a quote or a line break.
TEST(HistoryCsvTest, FieldsAreQuotedWhereRfc4180AsksAndOnlyThere) {
    // A quote inside a field is doubled, so a single one becomes four with the pair around it. The
    // apostrophe depends on the first character, which is why "a=b" stays as it is.
    const struct {
        const char* text;
        const char* field;
    } cases[] = {
        {"", ""},
        {"Example Networks", "Example Networks"},
        {"Example, Ltd", "\"Example, Ltd\""},
        {"The \"Net\"", "\"The \"\"Net\"\"\""},
        {"\"", "\"\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"carriage\rreturn", "\"carriage\rreturn\""},
        {"2001:db8::1", "2001:db8::1"},
        {"semi;colon 'quote'", "semi;colon 'quote'"},
        // What a spreadsheet would run starts with an apostrophe, then is quoted as any field.
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"+1", "'+1"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tTab", "'\tTab"},
        {"a=b", "a=b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(historycsv::field(QString::fromUtf8(c.text)), QString::fromUtf8(c.field))
            << c.text;
    }
}

TEST(HistoryCsvTest, AHeaderThenOneRowPerEntryInTheGivenOrder) {
    // The later entry comes first, so sorting would show. 23:00:05 at +01:00 must be written as
    // 22:00:05Z.
    const QList<HistoryEntry> entries{
        {QDateTime::fromString(QStringLiteral("2026-12-18T12:34:56Z"), Qt::ISODate),
         QStringLiteral("2001:db8::1"), std::nullopt, std::nullopt, std::nullopt,
         QStringLiteral("svc")},
        {QDateTime::fromString(QStringLiteral("2026-12-17T23:00:05+01:00"), Qt::ISODate),
         QStringLiteral("203.0.113.7"), QStringLiteral("Example, Ltd"), QStringLiteral("Zürich"),
         QStringLiteral("Switzerland"), QStringLiteral("ipwho.is")},
    };
    // Unset values become empty fields, which keeps the columns aligned, and the last row ends in
    // CRLF too.
    EXPECT_EQ(historycsv::toCsv(entries),
              QStringLiteral("time,address,organisation,city,country,source\r\n"
                             "2026-12-18T12:34:56Z,2001:db8::1,,,,svc\r\n"
                             "2026-12-17T22:00:05Z,203.0.113.7,\"Example, Ltd\",Zürich,"
                             "Switzerland,ipwho.is\r\n")
                  .toUtf8());
    // Without entries the header row is still written.
    EXPECT_EQ(historycsv::toCsv({}), "time,address,organisation,city,country,source\r\n");
}

}  // namespace
