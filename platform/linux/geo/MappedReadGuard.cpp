// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/geo/MappedReadGuard.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace {

thread_local MappedReadGuard* tGuard = nullptr;
struct sigaction gPrevious {};

void install(void (*handler)(int, siginfo_t*, void*)) {
    static std::once_flag once;
    std::call_once(once, [handler] {
        struct sigaction action {};
        action.sa_sigaction = handler;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &gPrevious);
    });
}

}  // namespace

MappedReadGuard::MappedReadGuard(const void* begin, std::size_t size)
    : begin_(static_cast<const char*>(begin)),
      end_(static_cast<const char*>(begin) + (begin ? size : 0)),
      outer_(tGuard) {
    install(&MappedReadGuard::onBusError);
    tGuard = this;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

MappedReadGuard::~MappedReadGuard() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    tGuard = outer_;
}

// Only what the kernel and this thread's guard say: no locks, no allocation.
void MappedReadGuard::onBusError(int signal, siginfo_t* info, void* context) {
    MappedReadGuard* guard = tGuard;
    const char* address = static_cast<const char*>(info->si_addr);
    if (guard && info->si_code == BUS_ADRERR &&
        (!guard->begin_ || (address >= guard->begin_ && address < guard->end_))) {
        const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        const std::uintptr_t page = reinterpret_cast<std::uintptr_t>(address) & ~(pageSize - 1);
        // From the page on to the end of the range, or this page alone when the range is not
        // known yet. The read goes on over zeros and the file's mapping is gone there.
        std::size_t length = pageSize;
        if (guard->begin_) {
            length =
                ((reinterpret_cast<std::uintptr_t>(guard->end_) - page + pageSize - 1) / pageSize) *
                pageSize;
        }
        if (mmap(reinterpret_cast<void*>(page), length, PROT_READ,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            guard->faulted_ = 1;
            return;
        }
    }
    if (gPrevious.sa_flags & SA_SIGINFO) {
        gPrevious.sa_sigaction(signal, info, context);
    } else if (gPrevious.sa_handler != SIG_DFL && gPrevious.sa_handler != SIG_IGN) {
        gPrevious.sa_handler(signal);
    } else {
        // The fault comes again on return, and ends the program as it would have.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(SIGBUS, &fallback, nullptr);
    }
}
