// The classes of bytes that the check's pass reads, written once: each a
// short list of byte ranges, taken from the rules of the check (rules.h)
// and the rule of a character (utf8.h). Every code that makes the pass's
// masks reads this table: the portable code byte by byte through the
// 256-entry form below, the vector code as compares (masks.inl).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "places.h"
#include "platform.h"
#include "rules.h"
#include "utf8.h"

#if defined(TAVRIK_X86_64)
#include <emmintrin.h>
#endif

namespace tavrik::detail {

enum ByteClass : unsigned {
    kDigit,
    kLf,
    kSpace,
    kOpenBracket,
    kCloseBracket,
    kQuoteLead,       // the first byte of « and »
    kOpenQuoteTail,   // the second byte of «
    kCloseQuoteTail,  // the second byte of »
    kHigh,            // not ASCII
    kEndByte,         // an end mark of one byte: . ! ? )
    kContinuation,
    kLead2,
    kLead3,
    kLead4,
    kByteClassCount
};

struct ByteClassRanges {
    utf8::ByteRange ranges[4]{};
    std::size_t count = 0;

    constexpr ByteClassRanges& add(utf8::ByteRange range) {
        ranges[count++] = range;
        return *this;
    }
    constexpr ByteClassRanges& add(char c) {
        const auto b = static_cast<unsigned char>(c);
        return add(utf8::ByteRange{b, b});
    }
    constexpr bool holds(unsigned char b) const {
        for (std::size_t i = 0; i < count; ++i) {
            if (ranges[i].holds(b)) {
                return true;
            }
        }
        return false;
    }
};

inline constexpr std::array<ByteClassRanges, kByteClassCount> kByteClasses = [] {
    std::array<ByteClassRanges, kByteClassCount> c{};
    c[kDigit].add({'0', '9'});
    c[kLf].add('\n');
    c[kSpace].add(' ');
    c[kOpenBracket].add(rules::kOpenBracket);
    c[kCloseBracket].add(rules::kCloseBracket);
    c[kQuoteLead].add(rules::kOpenQuote[0]);
    c[kOpenQuoteTail].add(rules::kOpenQuote[1]);
    c[kCloseQuoteTail].add(rules::kCloseQuote[1]);
    c[kHigh].add({0x80, 0xFF});
    for (const std::string_view mark : rules::kEndMarks) {
        if (mark.size() == 1) {
            c[kEndByte].add(mark[0]);
        }
    }
    c[kContinuation].add(utf8::kContinuation);
    c[kLead2].add(utf8::kLead2);
    c[kLead3].add(utf8::kLead3);
    c[kLead4].add(utf8::kLead4);
    return c;
}();

// What the pass takes for granted of the classes: the marks it finds by
// single bytes are ASCII, so that they start characters; the guillemets are
// characters of two bytes; an end mark of more bytes (…) starts with a lead
// byte and is found by the slow path.
constexpr bool asciiOnly(const ByteClassRanges& c) {
    for (std::size_t i = 0; i < c.count; ++i) {
        if (c.ranges[i].last >= 0x80) {
            return false;
        }
    }
    return true;
}
static_assert(asciiOnly(kByteClasses[kOpenBracket]) && asciiOnly(kByteClasses[kCloseBracket]) &&
              asciiOnly(kByteClasses[kEndByte]));
static_assert(utf8::announced(static_cast<unsigned char>(rules::kOpenQuote[0])) == 2);

// The table byte by byte: bit c of entry b says whether b is in class c.
inline constexpr std::array<std::uint16_t, 256> kByteTable = [] {
    std::array<std::uint16_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        for (unsigned c = 0; c < kByteClassCount; ++c) {
            if (kByteClasses[c].holds(static_cast<unsigned char>(b))) {
                table[b] = static_cast<std::uint16_t>(table[b] | 1U << c);
            }
        }
    }
    return table;
}();
static_assert(kByteClassCount <= 16);

inline constexpr unsigned kMaskBlock = 64;

// One bit per byte of a block of 64 for each class, and for the separator
// of the timecodes (chosen per check).
struct Masks {
    std::uint64_t of[kByteClassCount]{};
    std::uint64_t separator = 0;

    std::uint64_t operator[](ByteClass c) const { return of[c]; }
    Utf8Bits utf8() const { return {of[kContinuation], of[kLead2], of[kLead3], of[kLead4]}; }
};

// All classes, and those the place index needs.
using AllClasses = std::make_index_sequence<kByteClassCount>;
using CharacterClasses = std::index_sequence<kLf, kContinuation, kLead2, kLead3, kLead4>;

// The portable code: `count` bytes at `p` (at most 64) into bits `from`
// on, through the table.
inline void addScalarMasks(Masks& m, const char* p, std::size_t count, unsigned from,
                           int separator) {
    for (std::size_t i = 0; i < count; ++i) {
        const auto b = static_cast<unsigned char>(p[i]);
        const std::uint64_t bit = std::uint64_t{1} << (from + i);
        for (unsigned classes = kByteTable[b]; classes != 0; classes &= classes - 1) {
            m.of[std::countr_zero(classes)] |= bit;
        }
        if (b == separator) {
            m.separator |= bit;
        }
    }
}

inline Masks scalarMasks(const char* p, char separator) {
    Masks m;
    addScalarMasks(m, p, kMaskBlock, 0, static_cast<unsigned char>(separator));
    return m;
}

#if defined(TAVRIK_X86_64)
// SSE2, which every x86-64 processor has. A compare's result is a vector
// whose bytes' top bits say which bytes are in.
struct Sse2Ops {
    static constexpr std::size_t kWidth = 16;
    using Vec = __m128i;
    using Cmp = __m128i;

    TAVRIK_ALWAYS_INLINE static Vec load(const char* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    TAVRIK_ALWAYS_INLINE static Cmp equalTo(Vec v, char c) {
        return _mm_cmpeq_epi8(v, _mm_set1_epi8(c));
    }
    template <unsigned char kByte>
    TAVRIK_ALWAYS_INLINE static Cmp equal(Vec v) {
        return equalTo(v, static_cast<char>(kByte));
    }
    template <unsigned char kFirst>
    TAVRIK_ALWAYS_INLINE static Cmp atLeast(Vec v) {
        if constexpr (kFirst == 0x80) {
            return v;  // the top bit itself
        } else {
            return _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(static_cast<char>(kFirst))), v);
        }
    }
    template <unsigned char kFirst, unsigned char kLast>
    TAVRIK_ALWAYS_INLINE static Cmp within(Vec v) {
        if constexpr (kFirst == 0x80) {
            // As signed numbers 80..kLast are the least of all.
            return _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(kLast + 1)), v);
        } else {
            const __m128i t = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(kFirst)));
            return _mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(static_cast<char>(kLast - kFirst))),
                                  t);
        }
    }
    TAVRIK_ALWAYS_INLINE static Cmp either(Cmp a, Cmp b) { return _mm_or_si128(a, b); }
    TAVRIK_ALWAYS_INLINE static std::uint64_t bits(Cmp c) {
        return static_cast<std::uint16_t>(_mm_movemask_epi8(c));
    }
};
#endif

namespace portable {
#include "masks.inl"
}  // namespace portable

// The masks of the 64 bytes at `p` with the code every processor of the
// build runs.
template <class Classes, bool kSeparator>
TAVRIK_ALWAYS_INLINE Masks portableMasks(const char* p, char separator) {
#if defined(TAVRIK_X86_64)
    return portable::masksOf<Sse2Ops, Classes, kSeparator>(p, separator);
#else
    return scalarMasks(p, separator);
#endif
}

}  // namespace tavrik::detail
