// SPDX-License-Identifier: GPL-3.0-or-later
// The history file on real files: where it is, what a restart sees, what counts as a change,
// cut and broken lines, the bound and clearing.
#include "platform/linux/history/FileAddressHistory.h"
#include "tests/integration/history/HistoryWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// The second sets both the time and the source ("seq-2" for 2), so two entries with one address
// still differ as wholes. That lets a test tell which of them was kept.
HistoryEntry at(const char* address, int second = 0) {
    HistoryEntry entry = historywriter::entryFor(second, false);
    entry.address = QString::fromLatin1(address);
    return entry;
}

QStringList addresses(const AddressHistory& history) {
    QStringList list;
    for (const HistoryEntry& entry : history.entries()) {
        list.append(entry.address);
    }
    return list;
}

// A file that cannot be opened gives the same empty array as an empty one, so callers compare with
// contents that are not empty.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces whatever was there, going around the history's own writer, so a test can start from any
// bytes. It returns void because ASSERT_TRUE needs that; a failure leaves this helper only.
void put(const QString& path, const QByteArray& bytes) {
    // QFile does not create folders, and in a fresh temporary directory the parent is not there
    // yet.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The mask drops the file type bits: a regular file's 0100600 becomes 0600. A failed stat gives 0,
// which matches none of the modes expected here.
mode_t modeOf(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

class FileAddressHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        savedState = qgetenv("XDG_STATE_HOME");
        // qgetenv() returns an empty array both for an unset variable and for an empty one; this
        // flag keeps them apart for TearDown.
        hadState = qEnvironmentVariableIsSet("XDG_STATE_HOME");
        // From here on a FileAddressHistory built without a path works in the temporary directory,
        // not in the user's own state folder.
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir.path()));
        path = dir.filePath(QStringLiteral("tarnwick/history.jsonl"));
    }
    void TearDown() override {
        if (hadState) {
            qputenv("XDG_STATE_HOME", savedState);
        } else {
            qunsetenv("XDG_STATE_HOME");
        }
    }

    QTemporaryDir dir;
    QString path;
    QByteArray savedState;
    bool hadState = false;
};

TEST_F(FileAddressHistoryTest, TheFileIsUnderTheStateHomeOrItsDefault) {
    EXPECT_EQ(FileAddressHistory::defaultPath(), path);
    const QString fallback =
        QDir::homePath() + QStringLiteral("/.local/state/tarnwick/history.jsonl");
    // An empty value and a relative one count as no value. Only the path is asked for, so nothing
    // is written under the real home.
    for (const char* value : {"", "relative/state"}) {
        qputenv("XDG_STATE_HOME", value);
        EXPECT_EQ(FileAddressHistory::defaultPath(), fallback) << value;
    }
    qunsetenv("XDG_STATE_HOME");
    EXPECT_EQ(FileAddressHistory::defaultPath(), fallback);
}

TEST_F(FileAddressHistoryTest, ChangesOfEachFamilyAreKeptAcrossRestarts) {
    {
        // The scope ends this object before the second one is built, so what that one knows can
        // only come from the file.
        FileAddressHistory first;
        int changed = 0;
        QObject::connect(&first, &AddressHistory::changed, [&changed] { ++changed; });
        EXPECT_TRUE(first.entries().isEmpty());
        EXPECT_TRUE(first.append(at("203.0.113.7", 1)));
        EXPECT_FALSE(first.append(at("203.0.113.7", 2))) << "the same address is no change";
        EXPECT_TRUE(first.append(at("2001:db8::1", 3)));
        // Each address is compared with the latest of its own family: the IPv6 entry in between
        // does not make the old IPv4 address new.
        EXPECT_FALSE(first.append(at("203.0.113.7", 4))) << "the IPv6 one is another family";
        EXPECT_TRUE(first.append(at("198.51.100.4", 5)));
        // Five appends, of which two were repeats: the signal comes only for entries that were
        // stored.
        EXPECT_EQ(changed, 3);
    }
    // Private to the user.
    EXPECT_EQ(modeOf(path), 0600u);
    // No put() ran in this test, so the folder's mode is the one the history gave it.
    EXPECT_EQ(modeOf(QFileInfo(path).path()), 0700u);

    FileAddressHistory second;
    EXPECT_EQ(addresses(second), (QStringList{"203.0.113.7", "2001:db8::1", "198.51.100.4"}));
    // Compares the whole entry: the one from second 1 stayed, and the repeat at second 2 did not
    // update its time.
    EXPECT_EQ(second.entries().constFirst(), at("203.0.113.7", 1));
    // A restart with the same addresses adds nothing; a changed one does.
    EXPECT_FALSE(second.append(at("198.51.100.4", 6)));
    EXPECT_FALSE(second.append(at("2001:db8::1", 7)));
    EXPECT_TRUE(second.append(at("2001:db8::2", 8)));
    EXPECT_TRUE(second.append(at("203.0.113.7", 9)));
    // A third object reads the file while the second still lives, so each append must have reached
    // the file by the time it returned.
    EXPECT_EQ(
        addresses(FileAddressHistory()),
        (QStringList{"203.0.113.7", "2001:db8::1", "198.51.100.4", "2001:db8::2", "203.0.113.7"}));
    // One line each, nothing else.
    EXPECT_EQ(contents(path).count('\n'), 5);
}

TEST_F(FileAddressHistoryTest, BrokenLinesAreSkippedAndACutLastLineGoesBeforeTheNextAppend) {
    const QByteArray first = historyline::toLine(at("203.0.113.7", 1)) + '\n';
    const QByteArray second = historyline::toLine(at("198.51.100.4", 2)) + '\n';
    // Two good entries with a broken line and an empty one between them, then an entry cut off in
    // its time, with no newline.
    put(path, first + "{not an entry}\n\n" + second + R"({"time":"2026-01-01T00:00:0)");
    FileAddressHistory history(path);
    EXPECT_EQ(addresses(history), (QStringList{"203.0.113.7", "198.51.100.4"}));

    EXPECT_TRUE(history.append(at("192.0.2.1", 3)));
    // The cut line is gone, the rest as it was, the new line on a line of its own.
    EXPECT_EQ(contents(path), first + "{not an entry}\n\n" + second +
                                  historyline::toLine(at("192.0.2.1", 3)) + '\n');
    EXPECT_EQ(addresses(history), (QStringList{"203.0.113.7", "198.51.100.4", "192.0.2.1"}));

    // A file that is one cut line and nothing else.
    put(path, R"({"time":"2026-01-01T00:00:00Z","addr)");
    // Once the cut line is removed the file is empty, so the new entry becomes its first line.
    EXPECT_TRUE(FileAddressHistory(path).append(at("192.0.2.1", 4)));
    EXPECT_EQ(contents(path), historyline::toLine(at("192.0.2.1", 4)) + '\n');

    // A whole entry that lacks only its newline is one, and stays.
    put(path, first + historyline::toLine(at("198.51.100.4", 2)));
    EXPECT_EQ(addresses(FileAddressHistory(path)), (QStringList{"203.0.113.7", "198.51.100.4"}));
    // The entry without a newline also counts as the latest of its family. Each check builds a new
    // object, so the answer rests on the file alone.
    EXPECT_FALSE(FileAddressHistory(path).append(at("198.51.100.4", 5))) << "no change";
    EXPECT_TRUE(FileAddressHistory(path).append(at("192.0.2.1", 6)));
    // The constant second ends in a newline the file lacked: the append has to supply it, or two
    // entries would share a line.
    EXPECT_EQ(contents(path), first + second + historyline::toLine(at("192.0.2.1", 6)) + '\n');
}

TEST_F(FileAddressHistoryTest, ChangesByAnotherProcessAreSeenBeforeTheNextAppend) {
    FileAddressHistory history(path);
    EXPECT_TRUE(history.append(at("203.0.113.7")));
    // Removed behind its back: the same address is a change again.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_TRUE(history.append(at("203.0.113.7")));
    // Another writer's line counts as the latest.
    FileAddressHistory other(path);
    EXPECT_TRUE(other.append(at("198.51.100.4")));
    EXPECT_FALSE(history.append(at("198.51.100.4")));
    EXPECT_EQ(addresses(history), (QStringList{"203.0.113.7", "198.51.100.4"}));
}

TEST_F(FileAddressHistoryTest, PastTheBoundTheNewestEntriesRemainInOrder) {
    constexpr int kExtra = 7;
    constexpr int kTotal = AddressHistory::kMaxEntries + kExtra;
    {
        FileAddressHistory history(path);
        for (int i = 0; i < kTotal; ++i) {
            // entryFor() gives every number here an address of its own, so no append is turned
            // down as a repeat.
            ASSERT_TRUE(history.append(historywriter::entryFor(i, false))) << i;
        }
    }
    FileAddressHistory history(path);
    QList<HistoryEntry> kept = history.entries();
    ASSERT_EQ(kept.size(), AddressHistory::kMaxEntries);
    for (int i = 0; i < kept.size(); ++i) {
        // Entries 0 to 6 were dropped, so the one at index 0 is number 7.
        ASSERT_EQ(kept.at(i), historywriter::entryFor(kExtra + i, false)) << i;
    }
    EXPECT_EQ(contents(path).count('\n'), AddressHistory::kMaxEntries);
    EXPECT_EQ(modeOf(path), 0600u);
    // Nothing of the rewrite is left beside the file.
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"history.jsonl"});

    // A restart past the bound keeps it too.
    EXPECT_TRUE(history.append(historywriter::entryFor(kTotal, false)));
    kept = FileAddressHistory(path).entries();
    ASSERT_EQ(kept.size(), AddressHistory::kMaxEntries);
    // One more append pushes out exactly one more entry: the oldest is now number 8.
    EXPECT_EQ(kept.constFirst(), historywriter::entryFor(kExtra + 1, false));
    EXPECT_EQ(kept.constLast(), historywriter::entryFor(kTotal, false));
}

// Lines a service bloated reach the byte bound long before the entry bound; a file of many short
// lines, the entry bound. Either holds over the whole file, however large, after one change.
TEST_F(FileAddressHistoryTest, PastEitherBoundTheNewestEntriesThatFitRemainInOrder) {
    struct Case {
        const char* name;
        int lines;
        int organisationLength;
        bool byBytes;  // the byte bound is the one that holds them back
    };
    for (const Case& c : {Case{"12,000 lines of 10 KB", 12000, 10000, true},
                          Case{"20,000 short lines", 20000, 0, false}}) {
        SCOPED_TRACE(c.name);
        const auto entry = [&c](int i) {
            HistoryEntry e = historywriter::entryFor(i, false);
            if (c.organisationLength > 0) {
                // An ASCII letter is one byte in UTF-8, so this makes a line of about 10 KB, and
                // 12,000 of them some 120 MB.
                e.organisation = QString(c.organisationLength, u'o');
            }
            return e;
        };
        const auto lineOf = [&entry](int i) { return historyline::toLine(entry(i)) + '\n'; };
        QByteArray text;
        for (int i = 0; i < c.lines; ++i) {
            text += lineOf(i);
        }
        // Written in one go and not through append(), so the file is already past a bound when the
        // history first meets it.
        put(path, text);
        ASSERT_TRUE(FileAddressHistory(path).append(entry(c.lines)));

        const QByteArray kept = contents(path);
        EXPECT_LE(kept.size(), FileAddressHistory::kMaxBytes);
        const QList<HistoryEntry> entries = FileAddressHistory(path).entries();
        ASSERT_FALSE(entries.isEmpty());
        ASSERT_LE(entries.size(), AddressHistory::kMaxEntries);
        // A line cut in two by the trimming would still have its newline but would be skipped on
        // reading, and the counts would differ.
        EXPECT_EQ(kept.count('\n'), entries.size()) << "nothing but whole entries";
        // The newest entry is number c.lines. If 5 were kept of 20,001, they would be 19,996 to
        // 20,000.
        const int first = c.lines + 1 - static_cast<int>(entries.size());
        for (int i = 0; i < entries.size(); ++i) {
            ASSERT_EQ(entries.at(i), entry(first + i)) << i;
        }
        // Only what the bounds could not hold went.
        if (c.byBytes) {
            EXPECT_LT(entries.size(), AddressHistory::kMaxEntries);
            // The line just before the oldest kept one would have gone over the bound, so no more
            // was dropped than needed.
            EXPECT_GT(kept.size() + lineOf(first - 1).size(), FileAddressHistory::kMaxBytes)
                << entries.size() << " entries in " << kept.size() << " bytes";
        } else {
            EXPECT_EQ(entries.size(), AddressHistory::kMaxEntries);
        }
        ASSERT_TRUE(QFile::remove(path));
    }
}

TEST_F(FileAddressHistoryTest, ClearForgetsEverythingAndTheNextAnswerStartsAnew) {
    FileAddressHistory history(path);
    ASSERT_TRUE(history.append(at("203.0.113.7")));
    int changed = 0;
    // Connected after the first append, so the count covers the clearing alone.
    QObject::connect(&history, &AddressHistory::changed, [&changed] { ++changed; });
    EXPECT_TRUE(history.clear());
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(history.entries().isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(history.clear()) << "nothing to clear is no error";
    // The same address as before the clearing is stored again, since there is no latest one left
    // to compare it with.
    EXPECT_TRUE(history.append(at("203.0.113.7")));
    EXPECT_EQ(addresses(history), QStringList{"203.0.113.7"});
}

}  // namespace
