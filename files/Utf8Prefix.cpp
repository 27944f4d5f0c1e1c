// UTF-8 validation 64 bytes at a time with AVX2.
//
// Each byte is judged together with the three before it through three
// 16-entry tables (the high and low nibble of the byte before, the high
// nibble of the byte itself): a bit survives the AND of the three lookups
// only for a pair of bytes that no well-formed sequence holds (a lead
// without its continuation, a continuation without a lead, overlong forms,
// surrogates, values above U+10FFFF). The bytes two and three places after a
// three- and four-byte lead must be continuations; that test is folded in
// with one XOR. This is the known table method for validation at a byte or
// less per cycle; no Debian package offers it as a library to link.
//
// The scalar validator stays the reference: it checks every byte from where
// this one stops, and the tests compare both with Qt's validator.
#include "Utf8Prefix.h"

#include <array>
#include <bit>
#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TAVRIK_UTF8_AVX2 1
#include <immintrin.h>
#endif

namespace tavrik::files::detail {

#if defined(TAVRIK_UTF8_AVX2)

namespace {

// The faults a pair of bytes can show; a bit is a fault when all three
// lookups set it.
constexpr char kTooShort = 1 << 0;                     // lead, then no continuation
constexpr char kTooLong = 1 << 1;                      // ASCII, then a continuation
constexpr char kOverlong3 = 1 << 2;                    // E0, then 80..9F
constexpr char kTooLarge = 1 << 3;                     // F4 and 90..BF; F5..FF and 90..BF
constexpr char kSurrogate = 1 << 4;                    // ED, then A0..BF
constexpr char kOverlong2 = 1 << 5;                    // C0 or C1, then a continuation
constexpr char kTooLarge1000 = 1 << 6;                 // F5..FF, then 80..8F
constexpr char kOverlong4 = 1 << 6;                    // F0, then 80..8F
constexpr char kTwoConts = static_cast<char>(1 << 7);  // a continuation after a continuation
constexpr char kCarry = kTooShort | kTooLong | kTwoConts;

// A 16-entry table in both lanes.
#define TAVRIK_TABLE(...) _mm256_setr_epi8(__VA_ARGS__, __VA_ARGS__)

// The 32 bytes that end N bytes before the end of `input`, `previous` being
// the 32 bytes before it.
template <int N>
__attribute__((target("avx2"))) inline __m256i before(__m256i input, __m256i previous) {
    return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - N);
}

// The three tables, each of 16 entries: by the high nibble of the byte
// before, by its low nibble, by the high nibble of the byte itself.
#define TAVRIK_BYTE1_HIGH                                                                      \
    kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTwoConts, \
        kTwoConts, kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort,                    \
        kTooShort | kOverlong3 | kSurrogate, kTooShort | kTooLarge | kTooLarge1000 | kOverlong4
#define TAVRIK_BYTE1_LOW                                                                     \
    kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry,      \
        kCarry | kTooLarge, kCarry | kTooLarge | kTooLarge1000,                              \
        kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,              \
        kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,              \
        kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,              \
        kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000 | kSurrogate, \
        kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000
#define TAVRIK_BYTE2_HIGH                                                                   \
    kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, \
        kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,        \
        kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,                         \
        kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,                         \
        kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge, kTooShort, kTooShort,   \
        kTooShort, kTooShort

__attribute__((target("avx2"))) inline __m256i faults(__m256i input, __m256i previous) {
    const __m256i low4 = _mm256_set1_epi8(0x0F);
    const __m256i prev1 = before<1>(input, previous);
    const __m256i byte1High = _mm256_shuffle_epi8(
        TAVRIK_TABLE(TAVRIK_BYTE1_HIGH), _mm256_and_si256(_mm256_srli_epi16(prev1, 4), low4));
    const __m256i byte1Low =
        _mm256_shuffle_epi8(TAVRIK_TABLE(TAVRIK_BYTE1_LOW), _mm256_and_si256(prev1, low4));
    const __m256i byte2High = _mm256_shuffle_epi8(
        TAVRIK_TABLE(TAVRIK_BYTE2_HIGH), _mm256_and_si256(_mm256_srli_epi16(input, 4), low4));
    const __m256i pairs = _mm256_and_si256(_mm256_and_si256(byte1High, byte1Low), byte2High);
    // Bit 7 where the byte must be the second or third continuation: two
    // places after E0..FF, three after F0..FF.
    const __m256i third =
        _mm256_subs_epu8(before<2>(input, previous), _mm256_set1_epi8(static_cast<char>(0x60)));
    const __m256i fourth =
        _mm256_subs_epu8(before<3>(input, previous), _mm256_set1_epi8(static_cast<char>(0x70)));
    const __m256i must =
        _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
    // A continuation after a continuation is a fault exactly where none was due.
    return _mm256_xor_si256(must, pairs);
}

#undef TAVRIK_BYTE1_HIGH
#undef TAVRIK_BYTE1_LOW
#undef TAVRIK_BYTE2_HIGH
#undef TAVRIK_TABLE

__attribute__((target("avx2"))) inline std::uint64_t equalMask(__m256i a, __m256i b, __m256i c) {
    const auto low = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, c)));
    const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, c)));
    return std::uint64_t{high} << 32 | low;
}

// The CRs and LFs of a block that are not part of a CR LF pair; `crAtEnd`
// carries a CR at the end of the block before.
struct LoneBreaks {
    std::uint64_t crAtEnd = 0;
    std::size_t count = 0;

    // Without a branch: most blocks of a text hold a line break, and which
    // ones do is no pattern a branch predictor sees.
    [[gnu::always_inline]] inline void add(std::uint64_t crs, std::uint64_t lfs) {
        count += static_cast<std::size_t>(std::popcount(lfs & ~(crs << 1 | crAtEnd)));
        count +=
            static_cast<std::size_t>(std::popcount(crs & ~(lfs >> 1) & ~(std::uint64_t{1} << 63)));
        count += static_cast<std::size_t>(crAtEnd & ~lfs & 1U);
        crAtEnd = crs >> 63;
    }
};

// Where the checked prefix ends, when the blocks before `base` are valid.
std::size_t prefixEnd(const unsigned char* p, std::size_t base, const LoneBreaks& breaks) {
    if (base == 0) {
        return 0;
    }
    if (breaks.crAtEnd != 0) {
        return base - 1;  // the CR's partner is still to be seen
    }
    // Back to the lead of the last character, which may be incomplete.
    std::size_t k = base;
    while (k > base - 3 && (p[k - 1] & 0xC0U) == 0x80U) {
        --k;
    }
    return p[k - 1] >= 0xC0U ? k - 1 : base;
}

__attribute__((target("avx2,popcnt"))) std::size_t prefixAvx2(const unsigned char* p,
                                                              std::size_t size,
                                                              std::size_t& loneBreaks) {
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    __m256i previous = _mm256_setzero_si256();
    LoneBreaks breaks;
    std::size_t base = 0;
    for (; size - base >= 64; base += 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + base));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + base + 32));
        const __m256i found = _mm256_or_si256(faults(a, previous), faults(b, a));
        if (_mm256_testz_si256(found, found) == 0) {
            break;
        }
        previous = b;
        breaks.add(equalMask(a, b, cr), equalMask(a, b, lf));
    }
    loneBreaks = breaks.count;
    return prefixEnd(p, base, breaks);
}

}  // namespace

std::size_t validUtf8Prefix(std::string_view bytes, std::size_t& loneBreaks) {
    loneBreaks = 0;
    // AVX-512 took 6 % less time than AVX2 on 100 MB of Russian text (both
    // near the memory's pace): too little for a second path.
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    if (!avx2 || bytes.size() < 64) {
        return 0;
    }
    return prefixAvx2(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      loneBreaks);
}

#else

std::size_t validUtf8Prefix(std::string_view, std::size_t& loneBreaks) {
    loneBreaks = 0;
    return 0;
}

#endif

}  // namespace tavrik::files::detail
