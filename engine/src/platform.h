// What differs between compilers and systems in the pass's code, decided
// here at compile time: forcing a function inline, prefetching, the
// vector code of x86-64.
#pragma once

#if defined(_MSC_VER) && !defined(__clang__)
#define TAVRIK_ALWAYS_INLINE __forceinline
#else
#define TAVRIK_ALWAYS_INLINE [[gnu::always_inline]] inline
#endif

// A hint to bring the cache line at `p` in.
#if defined(_MSC_VER) && !defined(__clang__)
#if defined(_M_X64)
#include <intrin.h>
#define TAVRIK_PREFETCH(p) _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_T0)
#else
#define TAVRIK_PREFETCH(p) static_cast<void>(p)
#endif
#else
#define TAVRIK_PREFETCH(p) __builtin_prefetch(p)
#endif

// x86-64 builds make the pass's masks with SSE2, which every x86-64
// processor has.
#if defined(__x86_64__) || defined(_M_X64)
#define TAVRIK_X86_64 1
#endif
