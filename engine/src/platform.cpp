// Run-time processor detection, the one place that asks.
#include "platform.h"

#if defined(TAVRIK_X86_64) && defined(_MSC_VER) && !defined(__clang__)
#include <immintrin.h>
#include <intrin.h>
#endif

namespace tavrik::detail {

namespace {

bool detectAvx2() {
#if defined(TAVRIK_X86_64) && defined(_MSC_VER) && !defined(__clang__)
    // CPUID leaf 1: OSXSAVE (ECX 27), POPCNT (ECX 23); leaf 7: BMI1 (EBX 3),
    // AVX2 (EBX 5). The system must save the YMM state (XCR0 bits 1, 2).
    int leaf1[4];
    int leaf7[4];
    __cpuid(leaf1, 1);
    __cpuidex(leaf7, 7, 0);
    const auto bit = [](int word, int n) { return (static_cast<unsigned>(word) >> n & 1U) != 0; };
    if (!bit(leaf1[2], 27) || (_xgetbv(0) & 0x6U) != 0x6U) {
        return false;
    }
    return bit(leaf1[2], 23) && bit(leaf7[1], 3) && bit(leaf7[1], 5);
#elif defined(TAVRIK_X86_64)
    // GCC's and Clang's run-time library asks CPUID and XGETBV itself.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") &&
           __builtin_cpu_supports("bmi");
#else
    return false;
#endif
}

}  // namespace

bool cpuHasAvx2() {
    static const bool has = detectAvx2();
    return has;
}

}  // namespace tavrik::detail
