// Counting and searching the bytes of a text sixteen at a time, for the
// stages that run over the whole text after the pass: the places of the
// further checks' findings, speech density, timecodes in another form. A
// byte at a time, those walks cost several times the pass itself.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform.h"

#if defined(TAVRIK_X86_64)
#include <emmintrin.h>
#endif

namespace tavrik::detail {

// What a run of bytes holds, as the further checks count characters: a
// character starts at every byte that is not 10xxxxxx.
struct ByteTally {
    std::uint64_t starts = 0;
    std::uint64_t lineFeeds = 0;
    std::uint64_t returns = 0;
};

inline void tallyByte(unsigned char c, ByteTally& tally) {
    tally.starts += (c & 0xC0U) != 0x80U;
    tally.lineFeeds += c == '\n';
    tally.returns += c == '\r';
}

inline ByteTally tallyBytes(const char* begin, const char* end) {
    ByteTally tally;
    const char* p = begin;
#if defined(TAVRIK_X86_64)
    const __m128i top = _mm_set1_epi8(static_cast<char>(0xC0));
    const __m128i continuation = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i zero = _mm_setzero_si128();
    const auto sum = [&zero](__m128i counts) {
        const __m128i sums = _mm_sad_epu8(counts, zero);
        return static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) +
               static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    };
    std::uint64_t continuations = 0;
    std::uint64_t counted = 0;
    while (end - p >= 16) {
        // Byte counters hold at most 255 blocks before they are summed.
        const auto blocks = std::min<std::ptrdiff_t>((end - p) / 16, 255);
        __m128i inner = zero;
        __m128i feeds = zero;
        __m128i returns = zero;
        for (std::ptrdiff_t k = 0; k < blocks; ++k, p += 16) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            inner = _mm_sub_epi8(inner, _mm_cmpeq_epi8(_mm_and_si128(b, top), continuation));
            feeds = _mm_sub_epi8(feeds, _mm_cmpeq_epi8(b, lineFeed));
            returns = _mm_sub_epi8(returns, _mm_cmpeq_epi8(b, carriageReturn));
        }
        continuations += sum(inner);
        tally.lineFeeds += sum(feeds);
        tally.returns += sum(returns);
        counted += static_cast<std::uint64_t>(blocks) * 16;
    }
    // Fewer than sixteen left of a run of at least sixteen: the block that
    // ends with them, its bytes counted already masked out. Runs between
    // timecodes are short, and a byte loop for their ends would cost as
    // much as their blocks.
    if (p < end && end - begin >= 16) {
        static constexpr unsigned char kLastBytes[32] = {
            0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
            0,    0,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        const __m128i keep =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLastBytes + (end - p)));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
        const auto count = [&](__m128i matches) {
            return sum(_mm_sub_epi8(zero, _mm_and_si128(matches, keep)));
        };
        continuations += count(_mm_cmpeq_epi8(_mm_and_si128(b, top), continuation));
        tally.lineFeeds += count(_mm_cmpeq_epi8(b, lineFeed));
        tally.returns += count(_mm_cmpeq_epi8(b, carriageReturn));
        counted += static_cast<std::uint64_t>(end - p);
        p = end;
    }
    tally.starts = counted - continuations;
#endif
    for (; p < end; ++p) {
        tallyByte(static_cast<unsigned char>(*p), tally);
    }
    return tally;
}

// The first ASCII digit in [begin, end), or end.
inline const char* findDigit(const char* begin, const char* end) {
    const char* p = begin;
#if defined(TAVRIK_X86_64)
    // b - '0' is at most 9 exactly for a digit.
    const __m128i zeroDigit = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    for (; end - p >= 16; p += 16) {
        const __m128i d =
            _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), zeroDigit);
        const int digits = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, nine), d));
        if (digits != 0) {
            return p + std::countr_zero(static_cast<unsigned>(digits));
        }
    }
#endif
    for (; p < end; ++p) {
        if (*p >= '0' && *p <= '9') {
            return p;
        }
    }
    return end;
}

}  // namespace tavrik::detail
