#include "MappingGuard.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <mutex>

#include <sys/mman.h>
#include <unistd.h>

namespace tavrik::files {

namespace {

// The guarded ranges, read by the signal handler without a lock: a range is
// published by storing its end before its begin, and withdrawn by clearing
// its begin first. A free slot has begin 0.
struct Slot {
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> faulted{false};
};

constexpr int kSlots = 16;
Slot slots[kSlots];

// Outside the handler: which slots are taken, how many guards live, and the
// action that was there before the first of them.
std::mutex registry;
bool taken[kSlots] = {};
int guards = 0;
struct sigaction previous {};
std::uintptr_t pageSize = 4096;

// Hands a SIGBUS that is not ours to whatever would have had it.
void passOn(int signal, siginfo_t* info, void* context) {
    const bool sent = info->si_code <= 0;  // by kill() or the like, not by a fault
    if ((previous.sa_flags & SA_SIGINFO) != 0) {
        previous.sa_sigaction(signal, info, context);
        return;
    }
    if (previous.sa_handler == SIG_IGN && sent) {
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
        return;
    }
    // The default action (a fault cannot be ignored): with it back in place,
    // the faulting access runs again on return and ends the process as it
    // would have without us; a sent signal is sent once more.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    if (sent) {
        ::raise(signal);
    }
}

void onSigbus(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Slot& slot : slots) {
        const std::uintptr_t begin = slot.begin.load(std::memory_order_acquire);
        const std::uintptr_t end = slot.end.load(std::memory_order_acquire);
        if (begin == 0 || address < begin || address >= end) {
            continue;
        }
        // The file ends before this page now, so every later page of the
        // range would fault as well: zeros over all of them at once.
        const std::uintptr_t page = address & ~(pageSize - 1);
        void* const zeros = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros != MAP_FAILED) {
            slot.faulted.store(true, std::memory_order_release);
            errno = savedErrno;
            return;
        }
        break;
    }
    errno = savedErrno;
    passOn(signal, info, context);
}

}  // namespace

MappingGuard::MappingGuard(const void* begin, std::size_t size) {
    const std::lock_guard lock(registry);
    if (guards == 0) {
        pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = onSigbus;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        if (::sigaction(SIGBUS, &action, &previous) != 0) {
            return;
        }
    }
    for (int i = 0; i < kSlots; ++i) {
        if (!taken[i]) {
            const auto first = reinterpret_cast<std::uintptr_t>(begin);
            const std::uintptr_t last = (first + size + pageSize - 1) & ~(pageSize - 1);
            taken[i] = true;
            slots[i].faulted.store(false, std::memory_order_relaxed);
            slots[i].end.store(last, std::memory_order_release);
            slots[i].begin.store(first, std::memory_order_release);
            slot_ = i;
            ++guards;
            return;
        }
    }
    if (guards == 0) {
        ::sigaction(SIGBUS, &previous, nullptr);
    }
}

MappingGuard::~MappingGuard() {
    if (slot_ < 0) {
        return;
    }
    const std::lock_guard lock(registry);
    slots[slot_].begin.store(0, std::memory_order_release);
    slots[slot_].end.store(0, std::memory_order_release);
    taken[slot_] = false;
    if (--guards == 0) {
        ::sigaction(SIGBUS, &previous, nullptr);
    }
}

bool MappingGuard::faulted() const {
    return slot_ >= 0 && slots[slot_].faulted.load(std::memory_order_acquire);
}

}  // namespace tavrik::files
