// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <csignal>
#include <cstddef>

// Reads of a mapped file that another program may cut short meanwhile (cp over it truncates
// it first). While one lives on a thread, a page of [begin, begin + size) that the file no
// longer has reads as zeros instead of ending the program with SIGBUS, and faulted() says so:
// what was read since is worthless. A null begin stands for any mapping, for while the mapping
// is being made. SIGBUS elsewhere, or outside a guard, goes where it went before.
class MappedReadGuard {
public:
    MappedReadGuard(const void* begin, std::size_t size);
    ~MappedReadGuard();
    MappedReadGuard(const MappedReadGuard&) = delete;
    MappedReadGuard& operator=(const MappedReadGuard&) = delete;

    bool faulted() const { return faulted_ != 0; }

private:
    static void onBusError(int signal, siginfo_t* info, void* context);

    const char* begin_;
    const char* end_;
    volatile sig_atomic_t faulted_ = 0;
    MappedReadGuard* outer_;
};
