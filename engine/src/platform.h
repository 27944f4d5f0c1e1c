// What differs between compilers and systems in the pass's code, decided
// here at compile time: forcing a function inline, compiling a stretch of
// code for an instruction set, asking the processor what it has.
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

// x86-64 builds carry the AVX2 code, chosen at run time; SSE2 is part of
// every x86-64 processor.
#if defined(__x86_64__) || defined(_M_X64)
#define TAVRIK_X86_64 1
#endif

// The functions between TAVRIK_TARGET_BEGIN("features") and TAVRIK_TARGET_END
// are compiled for those instruction-set features (GCC's and Clang's
// spelling). MSVC compiles any intrinsic anywhere and needs neither.
#define TAVRIK_PRAGMA(x) _Pragma(#x)
#if defined(__clang__)
#define TAVRIK_TARGET_BEGIN(features) \
    TAVRIK_PRAGMA(clang attribute push(__attribute__((target(features))), apply_to = function))
#define TAVRIK_TARGET_END TAVRIK_PRAGMA(clang attribute pop)
#elif defined(__GNUC__)
#define TAVRIK_TARGET_BEGIN(features) \
    TAVRIK_PRAGMA(GCC push_options) TAVRIK_PRAGMA(GCC target(features))
#define TAVRIK_TARGET_END TAVRIK_PRAGMA(GCC pop_options)
#else
#define TAVRIK_TARGET_BEGIN(features)
#define TAVRIK_TARGET_END
#endif

namespace tavrik::detail {

// Whether the processor and the system offer AVX2 with POPCNT and BMI1 for
// the vector code; false off x86-64.
bool cpuHasAvx2();

}  // namespace tavrik::detail
