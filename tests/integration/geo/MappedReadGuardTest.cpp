// SPDX-License-Identifier: GPL-3.0-or-later
// Reads of a mapped file that is cut short under them, with and without a guard.
#include "platform/linux/geo/MappedReadGuard.h"

#include <gtest/gtest.h>

#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <sys/wait.h>

#include <csignal>

namespace {

// A file of three pages, 'a', 'b' and 'c', mapped; cut() leaves it the first page.
class CutShortFile {
public:
    CutShortFile() {
        EXPECT_TRUE(file_.open());
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        for (const char fill : {'a', 'b', 'c'}) {
            file_.write(QByteArray(static_cast<qsizetype>(page_), fill));
        }
        file_.flush();
        mapped_ = static_cast<const char*>(
            mmap(nullptr, size(), PROT_READ, MAP_SHARED, file_.handle(), 0));
        EXPECT_NE(mapped_, MAP_FAILED);
    }
    ~CutShortFile() { munmap(const_cast<char*>(mapped_), size()); }
    std::size_t size() const { return 3 * page_; }
    const char* at(std::size_t page) const { return mapped_ + page * page_; }
    void cut() { ASSERT_EQ(ftruncate(file_.handle(), static_cast<off_t>(page_)), 0); }

private:
    QTemporaryFile file_;
    std::size_t page_ = 0;
    const char* mapped_ = nullptr;
};

char readAt(const char* address) {
    return *static_cast<const volatile char*>(address);
}

// The fault goes to the handler there was before the guard's: none, which ends the program by
// the signal, or AddressSanitizer's, which reports it and exits.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerHandles = true;
constexpr const char* kReport = "AddressSanitizer: BUS";
#else
constexpr bool kSanitizerHandles = false;
constexpr const char* kReport = "";
#endif

// A sanitizer reports the fault and exits, or aborts where abort_on_error is set.
bool endedByTheFault(int status) {
    return (WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS) ||
           (kSanitizerHandles && ((WIFEXITED(status) && WEXITSTATUS(status) != 0) ||
                                  (WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT)));
}

TEST(MappedReadGuardTest, PagesTheFileLostReadAsZerosAndTheGuardSaysSo) {
    CutShortFile file;
    {
        const MappedReadGuard guard(file.at(0), file.size());
        EXPECT_EQ(readAt(file.at(1)), 'b');
        EXPECT_FALSE(guard.faulted()) << "the whole file reads as it is";
    }
    file.cut();
    const MappedReadGuard guard(file.at(0), file.size());
    EXPECT_EQ(readAt(file.at(0)), 'a');
    EXPECT_FALSE(guard.faulted());
    EXPECT_EQ(readAt(file.at(2)), '\0');
    EXPECT_EQ(readAt(file.at(1)), '\0') << "the rest of the range is gone with it";
    EXPECT_TRUE(guard.faulted());
    EXPECT_EQ(readAt(file.at(0)), 'a') << "what the file still has is still mapped";
}

TEST(MappedReadGuardTest, WithoutARangeOnlyTheFaultingPageIsReplaced) {
    CutShortFile file;
    file.cut();
    const MappedReadGuard guard(nullptr, 0);
    EXPECT_EQ(readAt(file.at(2)), '\0');
    EXPECT_TRUE(guard.faulted());
}

TEST(MappedReadGuardDeathTest, AFaultOutsideAGuardOrItsRangeStillEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CutShortFile file;
            file.cut();
            { const MappedReadGuard before(file.at(0), file.size()); }
            readAt(file.at(2));
        },
        endedByTheFault, kReport)
        << "after a guard is gone";
    EXPECT_EXIT(
        {
            CutShortFile file;
            CutShortFile other;
            other.cut();
            const MappedReadGuard guard(file.at(0), file.size());
            readAt(other.at(2));
        },
        endedByTheFault, kReport)
        << "another mapping than the guarded one";
}

}  // namespace
