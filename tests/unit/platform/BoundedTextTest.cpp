// SPDX-License-Identifier: GPL-3.0-or-later
// Texts others give the program, cut to what a line holds.
#include "platform/BoundedText.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <ostream>

namespace {

using boundedtext::kMaxLength;

const QString kEllipsis = QStringLiteral("…");
const QString kEmoji = QStringLiteral("😀");     // a surrogate pair
const QString kAcute = QString(QChar(0x0301));  // a combining mark

struct CutCase {
    const char* name;
    QString text;
    QString expected;
};

void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.name;
}

class BoundedTextTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(BoundedTextTest, KeepsWhatFitsAndCutsTheRestAtACharacter) {
    const QString cut = boundedtext::cut(GetParam().text);
    EXPECT_EQ(cut.toStdString(), GetParam().expected.toStdString());
    EXPECT_LE(cut.size(), kMaxLength);
}

QString letters(qsizetype count, char letter = 'a') {
    return QString(count, QLatin1Char(letter));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BoundedTextTest,
    ::testing::Values(
        CutCase{"Empty", QString(), QString()},
        CutCase{"Short", QStringLiteral("Example Networks"), QStringLiteral("Example Networks")},
        CutCase{"ExactlyTheMost", letters(kMaxLength), letters(kMaxLength)},
        CutCase{"TheMostWithAnEmojiAtTheEnd", letters(kMaxLength - 2) + kEmoji,
                letters(kMaxLength - 2) + kEmoji},
        CutCase{"OneMore", letters(kMaxLength + 1), letters(kMaxLength - 1) + kEllipsis},
        CutCase{"AMegabyte", letters(1 << 20), letters(kMaxLength - 1) + kEllipsis},
        // The last code unit that fits is the first half of a pair: the whole pair goes.
        CutCase{"NotInsideASurrogatePair", letters(kMaxLength - 2) + kEmoji.repeated(10),
                letters(kMaxLength - 2) + kEllipsis},
        CutCase{"AfterAWholePair", letters(kMaxLength - 3) + kEmoji.repeated(10),
                letters(kMaxLength - 3) + kEmoji + kEllipsis},
        CutCase{"EmojiOnly", kEmoji.repeated(kMaxLength),
                kEmoji.repeated((kMaxLength - 1) / 2) + kEllipsis},
        // Nor between a letter and the mark that goes with it.
        CutCase{"NotBeforeACombiningMark",
                letters(kMaxLength - 2) + QStringLiteral("e") + kAcute + letters(10),
                letters(kMaxLength - 2) + kEllipsis},
        CutCase{"BlanksBeforeTheCutGo", letters(kMaxLength - 4) + QStringLiteral("    tail"),
                letters(kMaxLength - 4) + kEllipsis},
        CutCase{"MarksOnly", kAcute.repeated(kMaxLength * 2), kEllipsis}),
    [](const ::testing::TestParamInfo<CutCase>& test) { return std::string(test.param.name); });

// A database's UTF-8 is cut as the decoded text would be, whatever the width of its characters.
TEST(BoundedTextTest, Utf8IsDecodedAndCutAsTheWholeTextWouldBe) {
    const QStringList texts{letters(kMaxLength),
                            letters(kMaxLength + 1),
                            QStringLiteral("Ü").repeated(100'000),
                            QStringLiteral("€").repeated(100'000),
                            kEmoji.repeated(100'000),
                            letters(kMaxLength - 2) + kEmoji.repeated(1'000),
                            QStringLiteral("Zürich"),
                            QString()};
    for (const QString& text : texts) {
        const QByteArray utf8 = text.toUtf8();
        EXPECT_EQ(boundedtext::fromUtf8(utf8.constData(), utf8.size()).toStdString(),
                  boundedtext::cut(text).toStdString())
            << text.size() << " code units";
    }
    // What does not decode decodes as Qt decodes it.
    const QByteArray invalid("Z\xff\xfe");
    EXPECT_EQ(boundedtext::fromUtf8(invalid.constData(), invalid.size()),
              QString::fromUtf8(invalid));
}

}  // namespace
