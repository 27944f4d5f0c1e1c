// Memory for the large buffers a check writes front to back: a file's bytes,
// the place index, the rows and the entry values.
//
// A fresh page costs more than the bytes written to it, and a text of 100 MB
// in 4 KiB pages costs tens of thousands of page faults. So a large buffer
// is taken as whole huge pages where the system has them: on Linux an
// anonymous mapping that starts on a 2 MiB boundary and is rounded up to
// 2 MiB, marked for huge pages before its first byte is touched (the system
// decides at the first touch of each 2 MiB; advice given later changes
// nothing for the pages already there). Elsewhere it comes from the heap,
// 2 MiB-aligned. Small buffers stay ordinary heap memory: a small text must
// not cost megabytes.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace tavrik {

inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

// At least `bytes` bytes, not zeroed, on a 2 MiB boundary; the whole 2 MiB
// pages they take may be used. Throws std::bad_alloc when there is no room.
void* allocateLarge(std::size_t bytes);
// Gives back what allocateLarge(bytes) returned, with the same `bytes`.
void freeLarge(void* memory, std::size_t bytes) noexcept;

// A standard allocator for containers that may grow large (a vector
// reserved for as many entries as a text can hold): requests of at least
// kLargeAtLeast bytes are large buffers, smaller ones plain heap memory.
template <typename T>
struct LargeAllocator {
    using value_type = T;
    static constexpr std::size_t kLargeAtLeast = std::size_t{1} << 20;

    LargeAllocator() = default;
    template <typename U>
    LargeAllocator(const LargeAllocator<U>& /*other*/) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        if (n * sizeof(T) >= kLargeAtLeast) {
            return static_cast<T*>(allocateLarge(n * sizeof(T)));
        }
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* memory, std::size_t n) noexcept {
        if (n * sizeof(T) >= kLargeAtLeast) {
            freeLarge(memory, n * sizeof(T));
        } else {
            std::allocator<T>().deallocate(memory, n);
        }
    }
    template <typename U>
    friend bool operator==(const LargeAllocator& /*a*/, const LargeAllocator<U>& /*b*/) {
        return true;
    }
};

}  // namespace tavrik
