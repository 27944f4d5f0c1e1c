// Large buffers: 2 MiB-aligned anonymous mappings with huge pages asked for
// (Linux), 2 MiB-aligned virtual memory (Windows), or aligned heap memory.
// The one place that asks the system for memory.
#include "tavrik/memory.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#elif defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace tavrik {

namespace {

// `bytes` rounded up to whole huge pages, or 0 when that overflows.
std::size_t wholePages(std::size_t bytes) {
    if (bytes == 0) {
        return kHugePage;
    }
    if (bytes > static_cast<std::size_t>(-1) - 2 * kHugePage) {
        return 0;
    }
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

}  // namespace

#if defined(__linux__)

void* allocateLarge(std::size_t bytes) {
    const std::size_t size = wholePages(bytes);
    if (size == 0) {
        throw std::bad_alloc();
    }
    // A mapping one huge page longer than asked for holds a 2 MiB boundary
    // with `size` bytes after it; the slack before and after is given back.
    const std::size_t room = size + kHugePage;
    void* const mapped =
        ::mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        throw std::bad_alloc();
    }
    const auto begin = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (begin + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
    if (aligned != begin) {
        ::munmap(mapped, aligned - begin);
    }
    const std::uintptr_t end = aligned + size;
    if (end != begin + room) {
        ::munmap(reinterpret_cast<void*>(end), begin + room - end);
    }
    void* const memory = reinterpret_cast<void*>(aligned);
#if defined(MADV_HUGEPAGE)
    ::madvise(memory, size, MADV_HUGEPAGE);  // advice only: refused, the pages are small
#endif
    return memory;
}

void freeLarge(void* memory, std::size_t bytes) noexcept {
    if (memory != nullptr) {
        ::munmap(memory, wholePages(bytes));
    }
}

#elif defined(_WIN32)

void* allocateLarge(std::size_t bytes) {
    const std::size_t size = wholePages(bytes);
    if (size == 0) {
        throw std::bad_alloc();
    }
    // Large pages come only to an account allowed to lock pages in memory;
    // they are 2 MiB-aligned. Elsewhere (the usual case) small pages at a
    // 2 MiB boundary: a range one huge page longer is reserved to find one,
    // given back, and the aligned part taken. Another thread may take that
    // address in between; then the search starts again.
    static const SIZE_T largePage = ::GetLargePageMinimum();
    if (largePage == kHugePage) {
        if (void* const memory = ::VirtualAlloc(
                nullptr, size, MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES, PAGE_READWRITE)) {
            return memory;
        }
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        void* const room = ::VirtualAlloc(nullptr, size + kHugePage, MEM_RESERVE, PAGE_NOACCESS);
        if (room == nullptr) {
            break;
        }
        const auto begin = reinterpret_cast<std::uintptr_t>(room);
        const std::uintptr_t aligned = (begin + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
        ::VirtualFree(room, 0, MEM_RELEASE);
        if (void* const memory = ::VirtualAlloc(reinterpret_cast<void*>(aligned), size,
                                                MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE)) {
            return memory;
        }
    }
    throw std::bad_alloc();
}

void freeLarge(void* memory, std::size_t /*bytes*/) noexcept {
    if (memory != nullptr) {
        ::VirtualFree(memory, 0, MEM_RELEASE);
    }
}

#else

void* allocateLarge(std::size_t bytes) {
    const std::size_t size = wholePages(bytes);
    if (size == 0) {
        throw std::bad_alloc();
    }
    return ::operator new (size, std::align_val_t{kHugePage});
}

void freeLarge(void* memory, std::size_t /*bytes*/) noexcept {
    ::operator delete (memory, std::align_val_t{kHugePage});
}

#endif

}  // namespace tavrik
