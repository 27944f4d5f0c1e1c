// The check's one pass over the text.
//
// The text goes by in blocks of 64 bytes. Each block is classified once
// into bit masks (one bit per byte): digits, the separator, LF, space, "(",
// ")", C2 (the lead byte of « and ») and the second bytes AB and BB. Every
// stage then reads the masks:
//   - the main timecode pattern is a fixed shape of digits and separators,
//     so the starts of its matches are an AND of shifted masks; taking them
//     from the left, each after the end of the previous one, gives the
//     leftmost, non-overlapping matches, and each match's value is read
//     while its bytes are at hand;
//   - spaces, brackets and guillemets are counted by population counts;
//   - each LF (one per line) is looked at for the paragraph tests;
//   - the marks of each pair kind go, in order, to its PairTracker.
// The masks come from AVX-512 or AVX2 compares where the processor has them
// (chosen at run time), SSE2 compares otherwise, or plain byte tests. Every character
// the stages compare is ASCII or starts with a lead byte, so byte positions
// are character positions.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TAVRIK_PASS_AVX2 1
#include <immintrin.h>
#endif

#include "scan.h"
#include "utf8.h"

namespace tavrik::detail {

namespace {

constexpr std::size_t kBlock = 64;

struct Masks {
    std::uint64_t digit = 0;
    std::uint64_t separator = 0;
    std::uint64_t lf = 0;
    std::uint64_t space = 0;
    std::uint64_t open = 0;   // (
    std::uint64_t close = 0;  // )
    std::uint64_t lead = 0;   // C2
    std::uint64_t ab = 0;     // the second byte of «
    std::uint64_t bb = 0;     // the second byte of »
    std::uint64_t high = 0;   // not ASCII
    std::uint64_t punct = 0;  // . ! ?
    Utf8Bits utf8;            // what decides where characters start
};

[[maybe_unused]] Masks scalarMasks(const char* p, char separator) {
    Masks m;
    for (std::size_t i = 0; i < kBlock; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        const char c = p[i];
        if (static_cast<unsigned char>(c - '0') < 10U) {
            m.digit |= bit;
        }
        if (c == separator) {
            m.separator |= bit;
        }
        if (static_cast<unsigned char>(c) >= 0x80U) {
            m.high |= bit;
        }
        if (c == '.' || c == '!' || c == '?') {
            m.punct |= bit;
        }
        const auto b = static_cast<unsigned char>(c);
        m.utf8.continuation |= (b & 0xC0U) == 0x80U ? bit : 0;
        m.utf8.lead2 |= b >= 0xC2U && b <= 0xDFU ? bit : 0;
        m.utf8.lead3 |= b >= 0xE0U && b <= 0xEFU ? bit : 0;
        m.utf8.lead4 |= b >= 0xF0U && b <= 0xF4U ? bit : 0;
        switch (c) {
            case '\n':
                m.lf |= bit;
                break;
            case ' ':
                m.space |= bit;
                break;
            case '(':
                m.open |= bit;
                break;
            case ')':
                m.close |= bit;
                break;
            case '\xC2':
                m.lead |= bit;
                break;
            case '\xAB':
                m.ab |= bit;
                break;
            case '\xBB':
                m.bb |= bit;
                break;
            default:
                break;
        }
    }
    return m;
}

#if defined(__SSE2__)
Masks sse2Masks(const char* p, char separator) {
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    const __m128i sep = _mm_set1_epi8(separator);
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i open = _mm_set1_epi8('(');
    const __m128i close = _mm_set1_epi8(')');
    const __m128i lead = _mm_set1_epi8(static_cast<char>(0xC2));
    const __m128i ab = _mm_set1_epi8(static_cast<char>(0xAB));
    const __m128i bb = _mm_set1_epi8(static_cast<char>(0xBB));
    const __m128i dot = _mm_set1_epi8('.');
    const __m128i bang = _mm_set1_epi8('!');
    const __m128i question = _mm_set1_epi8('?');
    Masks m;
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const auto mask = [&](__m128i equal) {
            return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(equal))} << (16 * k);
        };
        const __m128i t = _mm_sub_epi8(v, zero);
        m.digit |= mask(_mm_cmpeq_epi8(_mm_min_epu8(t, nine), t));
        m.separator |= mask(_mm_cmpeq_epi8(v, sep));
        m.lf |= mask(_mm_cmpeq_epi8(v, lf));
        m.space |= mask(_mm_cmpeq_epi8(v, space));
        m.open |= mask(_mm_cmpeq_epi8(v, open));
        m.close |= mask(_mm_cmpeq_epi8(v, close));
        m.lead |= mask(_mm_cmpeq_epi8(v, lead));
        m.ab |= mask(_mm_cmpeq_epi8(v, ab));
        m.bb |= mask(_mm_cmpeq_epi8(v, bb));
        m.high |= mask(v);
        m.punct |= mask(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, dot), _mm_cmpeq_epi8(v, bang)),
                                     _mm_cmpeq_epi8(v, question)));
        // Signed bytes: 80..BF are -128..-65, C2 is -62, E0 -32, F0 -16, F5 -11.
        const std::uint64_t c2 = mask(_mm_cmpgt_epi8(v, _mm_set1_epi8(-63)));
        const std::uint64_t e0 = mask(_mm_cmpgt_epi8(v, _mm_set1_epi8(-33)));
        const std::uint64_t f0 = mask(_mm_cmpgt_epi8(v, _mm_set1_epi8(-17)));
        const std::uint64_t f5 = mask(_mm_cmpgt_epi8(v, _mm_set1_epi8(-12)));
        m.utf8.continuation |= mask(_mm_cmplt_epi8(v, _mm_set1_epi8(-64)));
        m.utf8.lead2 |= c2 & ~e0;
        m.utf8.lead3 |= e0 & ~f0;
        m.utf8.lead4 |= f0 & ~f5;
    }
    return m;
}
#endif

struct PortableMasks {
    static Masks of(const char* p, char separator) {
#if defined(__SSE2__)
        return sse2Masks(p, separator);
#else
        return scalarMasks(p, separator);
#endif
    }
};

#if defined(TAVRIK_PASS_AVX2)
struct Avx2Masks {
    // The 64 bits of two 32-byte compare results.
    [[gnu::always_inline]] __attribute__((target("avx2"))) static std::uint64_t bits(__m256i low,
                                                                                     __m256i high) {
        return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32 |
               static_cast<std::uint32_t>(_mm256_movemask_epi8(low));
    }
    [[gnu::always_inline]] __attribute__((target("avx2"))) static std::uint64_t mask(__m256i a,
                                                                                     __m256i b,
                                                                                     __m256i c) {
        return bits(_mm256_cmpeq_epi8(a, c), _mm256_cmpeq_epi8(b, c));
    }
    // The bytes that are, as signed numbers, at least `least`.
    [[gnu::always_inline]] __attribute__((target("avx2"))) static std::uint64_t atLeast(__m256i a,
                                                                                        __m256i b,
                                                                                        int least) {
        const __m256i below = _mm256_set1_epi8(static_cast<char>(least - 1));
        return bits(_mm256_cmpgt_epi8(a, below), _mm256_cmpgt_epi8(b, below));
    }
    [[gnu::always_inline]] __attribute__((target("avx2"))) static Masks of(const char* p,
                                                                           char separator) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        const __m256i zero = _mm256_set1_epi8('0');
        const __m256i nine = _mm256_set1_epi8(9);
        const __m256i ta = _mm256_sub_epi8(a, zero);
        const __m256i tb = _mm256_sub_epi8(b, zero);
        Masks m;
        m.digit = bits(_mm256_cmpeq_epi8(_mm256_min_epu8(ta, nine), ta),
                       _mm256_cmpeq_epi8(_mm256_min_epu8(tb, nine), tb));
        m.separator = mask(a, b, _mm256_set1_epi8(separator));
        m.lf = mask(a, b, _mm256_set1_epi8('\n'));
        m.space = mask(a, b, _mm256_set1_epi8(' '));
        m.open = mask(a, b, _mm256_set1_epi8('('));
        m.close = mask(a, b, _mm256_set1_epi8(')'));
        m.lead = mask(a, b, _mm256_set1_epi8(static_cast<char>(0xC2)));
        m.ab = mask(a, b, _mm256_set1_epi8(static_cast<char>(0xAB)));
        m.bb = mask(a, b, _mm256_set1_epi8(static_cast<char>(0xBB)));
        m.high = bits(a, b);
        const __m256i dot = _mm256_set1_epi8('.');
        const __m256i bang = _mm256_set1_epi8('!');
        const __m256i question = _mm256_set1_epi8('?');
        m.punct = bits(
            _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(a, dot), _mm256_cmpeq_epi8(a, bang)),
                            _mm256_cmpeq_epi8(a, question)),
            _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(b, dot), _mm256_cmpeq_epi8(b, bang)),
                            _mm256_cmpeq_epi8(b, question)));
        // Signed bytes: 80..BF are -128..-65, C2 is -62, E0 -32, F0 -16, F5 -11.
        const std::uint64_t c2 = atLeast(a, b, -62);
        const std::uint64_t e0 = atLeast(a, b, -32);
        const __m256i continuation = _mm256_set1_epi8(-64);
        m.utf8.continuation =
            bits(_mm256_cmpgt_epi8(continuation, a), _mm256_cmpgt_epi8(continuation, b));
        m.utf8.lead2 = c2 & ~e0;
        if (e0 != 0) {  // most blocks of Cyrillic text hold no longer character
            const std::uint64_t f0 = atLeast(a, b, -16);
            m.utf8.lead3 = e0 & ~f0;
            m.utf8.lead4 = f0 & ~atLeast(a, b, -11);
        }
        return m;
    }
};
#endif

#if defined(TAVRIK_PASS_AVX2)
// With AVX-512 a compare gives its 64 bits at once, in a mask register.
struct Avx512Masks {
#define TAVRIK_TARGET_AVX512 [[gnu::always_inline]] __attribute__((target("avx512f,avx512bw")))
    TAVRIK_TARGET_AVX512 static std::uint64_t equal(__m512i v, char c) {
        return _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(c));
    }
    // The bytes that are, as signed numbers, at least `least`.
    TAVRIK_TARGET_AVX512 static std::uint64_t atLeast(__m512i v, int least) {
        return _mm512_cmpge_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(least)));
    }
    TAVRIK_TARGET_AVX512 static Masks of(const char* p, char separator) {
        const __m512i v = _mm512_loadu_si512(p);
        Masks m;
        m.digit =
            _mm512_cmplt_epu8_mask(_mm512_sub_epi8(v, _mm512_set1_epi8('0')), _mm512_set1_epi8(10));
        m.separator = equal(v, separator);
        m.lf = equal(v, '\n');
        m.space = equal(v, ' ');
        m.open = equal(v, '(');
        m.close = equal(v, ')');
        m.lead = equal(v, static_cast<char>(0xC2));
        m.ab = equal(v, static_cast<char>(0xAB));
        m.bb = equal(v, static_cast<char>(0xBB));
        m.high = _mm512_movepi8_mask(v);
        m.punct = equal(v, '.') | equal(v, '!') | equal(v, '?');
        // Signed bytes: 80..BF are -128..-65, C2 is -62, E0 -32, F0 -16, F5 -11.
        m.utf8.continuation = _mm512_cmplt_epi8_mask(v, _mm512_set1_epi8(-64));
        const std::uint64_t e0 = atLeast(v, -32);
        m.utf8.lead2 = atLeast(v, -62) & ~e0;
        if (e0 != 0) {  // most blocks of Cyrillic text hold no longer character
            const std::uint64_t f0 = atLeast(v, -16);
            m.utf8.lead3 = e0 & ~f0;
            m.utf8.lead4 = f0 & ~atLeast(v, -11);
        }
        return m;
    }
#undef TAVRIK_TARGET_AVX512
};
#endif

// Bit i of the result is bit i + shift of the 128 bits `high:low`.
inline std::uint64_t ahead(std::uint64_t low, std::uint64_t high, unsigned shift) {
    return shift == 0 ? low : (low >> shift) | (high << (kBlock - shift));
}

// Bit i of the result is bit i - shift of the 128 bits `high:low`.
inline std::uint64_t behind(std::uint64_t high, std::uint64_t low, unsigned shift) {
    return (high << shift) | (low >> (kBlock - shift));
}

template <bool kPopcnt>
inline std::int64_t bitCount(std::uint64_t x) {
    if constexpr (kPopcnt) {
        return __builtin_popcountll(x);
    } else {
        // Without the POPCNT instruction std::popcount becomes a library
        // call; the classic bit-parallel count stays inline.
        x = x - ((x >> 1) & 0x5555555555555555ULL);
        x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
        x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
        return static_cast<std::int64_t>((x * 0x0101010101010101ULL) >> 56);
    }
}

bool isEndMark(std::string_view text, std::size_t start, std::size_t end) {
    if (end - start == 1) {
        switch (text[start]) {
            case ' ':
            case '\n':
            case '.':
            case '!':
            case '?':
            case ')':
                return true;
            default:
                return false;
        }
    }
    return text.substr(start, end - start) == "\xE2\x80\xA6";  // …
}

// A line break whose LF stands at `lf`: the paragraph tests. The character
// before the LF stands for the CR, the one before that is the paragraph's
// last character. (Breaks after two ASCII bytes are decided from the masks.)
void lineBreak(std::string_view text, std::size_t lf, ScanCounts& counts, PlaceList& rows,
               PlaceIndex* places) {
    if (lf == 0) {
        return;
    }
    const std::size_t cr = utf8::previousStart(text, lf);
    if (cr == 0) {
        return;  // nothing stands before the CR
    }
    const std::size_t last = utf8::previousStart(text, cr);
    if (text[last] == ' ') {
        ++counts.spaceBeforeBreak;
        if (places != nullptr) {
            places->markSpaceFault(last);
        }
        return;
    }
    if (isEndMark(text, last, cr)) {
        return;
    }
    rows.push_back(last);
    ++counts.noEndMark;
}

// Feeds the marks of one pair kind in a block to its tracker, in order.
// Inside a pair only closing marks matter.
inline void feed(PairTracker& tracker, std::uint64_t opens, std::uint64_t closes,
                 std::size_t base) {
    std::uint64_t marks = opens | closes;
    while (marks != 0) {
        if (tracker.inside()) {
            const std::uint64_t closing = marks & closes;
            if (closing == 0) {
                return;
            }
            const auto i = static_cast<unsigned>(std::countr_zero(closing));
            tracker.close(base + i);
            marks &= ~((std::uint64_t{2} << i) - 1);
            continue;
        }
        const auto i = static_cast<unsigned>(std::countr_zero(marks));
        if ((opens >> i & 1U) != 0) {
            tracker.open(base + i);
        } else {
            tracker.close(base + i);
        }
        marks &= marks - 1;
    }
}

struct Pass {
    std::string_view text;
    const PassOptions& options;
    RowStore& rows;
    PassOutput& out;
    std::size_t length = 8;     // of a main-pattern match
    std::size_t nextStart = 0;  // where the next match may start
    std::uint64_t previousLastSpace = 0;
    // Of the block before: its non-ASCII bytes, spaces, and end marks
    // (space, LF, ")", ".", "!", "?").
    std::uint64_t previousHigh = 0;
    std::uint64_t previousSpace = 0;
    std::uint64_t previousEnds = 0;
    Continued previousLeads;

    // The starts of main-pattern matches found and not yet taken. Whether
    // a block holds one follows no pattern a branch predictor sees, so the
    // blocks only collect them; they are taken in batches, the leftmost
    // first and each after the end of the one before.
    static constexpr std::size_t kPending = 256;
    std::size_t pending[kPending];
    std::size_t pendingCount = 0;

    // How much of the text is there, waiting for at least `end` bytes.
    std::size_t arrive(std::size_t end) const {
        return options.arrival != nullptr ? options.arrival->waitFor(end) : text.size();
    }

    void takePending() {
        for (std::size_t k = 0; k < pendingCount; ++k) {
            if (pending[k] >= nextStart) {
                accept(pending[k]);
            }
        }
        pendingCount = 0;
    }

    // A main-pattern match at `start`: its place and its value.
    [[gnu::always_inline]] void accept(std::size_t start) {
        const std::size_t index = rows.timecodePlaces.size();
        rows.timecodePlaces.push_back(start);
        nextStart = start + length;
        const char* p = text.data() + start;
        const auto two = [p](std::size_t at) { return (p[at] - '0') * 10 + (p[at + 1] - '0'); };
        if (options.groups == 4 && two(9) > 24 && !out.frameAbove24) {
            out.frameAbove24 = index;
        }
        const int hours = two(0);
        const int minutes = two(3);
        const int seconds = two(6);
        if (hours > 23 || minutes > 59 || seconds > 59) {
            out.general.push_back(index);  // the time rule decides
            out.values.push_back(0);
        } else {
            out.values.push_back(hours * 3600 + minutes * 60 + seconds);
        }
    }

    template <bool kPopcnt>
    [[gnu::always_inline]] inline void block(const Masks& m, const Masks& next, std::size_t base) {
        if (options.timecodes && (m.separator | next.separator) != 0) {
            const auto d = [&](unsigned k) { return ahead(m.digit, next.digit, k); };
            const auto s = [&](unsigned k) { return ahead(m.separator, next.separator, k); };
            std::uint64_t starts = d(0) & d(1) & s(2) & d(3) & d(4) & s(5) & d(6) & d(7);
            if (options.groups == 4) {
                starts &= s(8) & d(9) & d(10);
            }
            // The first two starts without a branch (a slot past the count
            // is written and not counted); more in one block are rare.
            pending[pendingCount] = base + static_cast<std::size_t>(std::countr_zero(starts));
            pendingCount += starts != 0 ? 1 : 0;
            starts &= starts - 1;
            pending[pendingCount] = base + static_cast<std::size_t>(std::countr_zero(starts));
            pendingCount += starts != 0 ? 1 : 0;
            starts &= starts - 1;
            while (starts != 0)
                [[unlikely]] {
                    pending[pendingCount++] =
                        base + static_cast<std::size_t>(std::countr_zero(starts));
                    starts &= starts - 1;
                }
            if (pendingCount > kPending - kBlock) {
                takePending();
            }
        }

        PlaceIndex* const places = options.places;
        if (places != nullptr) {
            const Continued leads = completeLeads(m.utf8, next.utf8.continuation);
            const std::uint64_t continued = continuedBytes(leads, previousLeads);
            places->addBlock(base / kBlock, m.lf, ~continued, continued == m.utf8.continuation,
                             [](std::uint64_t x) { return bitCount<kPopcnt>(x); });
            previousLeads = leads;
        }

        ScanCounts& counts = out.counts;
        // A space directly followed by a space, also across two blocks.
        const std::uint64_t doubleSpaces = m.space & (m.space >> 1);
        const std::uint64_t doubleAcross = previousLastSpace & m.space & 1U;
        previousLastSpace = m.space >> (kBlock - 1);
        // A break after two ASCII bytes: the one before the LF stands for
        // the CR, the paragraph's last character is the one before that.
        std::uint64_t quick =
            m.lf & ~behind(m.high, previousHigh, 1) & ~behind(m.high, previousHigh, 2);
        if (base == 0) {
            quick &= ~std::uint64_t{3};  // nothing, or only the CR, before the LF
        }
        const std::uint64_t lastSpace = behind(m.space, previousSpace, 2);
        const std::uint64_t spaceBeforeBreak = quick & lastSpace;
        if ((doubleSpaces | doubleAcross | spaceBeforeBreak) != 0) {  // in few blocks
            counts.doubleSpace +=
                bitCount<kPopcnt>(doubleSpaces) + static_cast<std::int64_t>(doubleAcross);
            counts.spaceBeforeBreak += bitCount<kPopcnt>(spaceBeforeBreak);
            if (places != nullptr) {
                // The faults' own blocks: a space before a break found at
                // bit 0 or 1 stands in the block before, as may the first of
                // two spaces.
                if ((doubleSpaces | (spaceBeforeBreak & ~std::uint64_t{3})) != 0) {
                    places->markSpaceFault(base);
                }
                if ((doubleAcross | (spaceBeforeBreak & 3U)) != 0) {
                    places->markSpaceFault(base - 1);
                }
            }
        }
        const std::uint64_t ends = m.space | m.lf | m.close | m.punct;
        const std::uint64_t endMark = behind(ends, previousEnds, 2);
        // The rows in text order: the quick breaks without an end mark, and
        // the other breaks, decided one by one.
        const std::uint64_t slow = m.lf & ~quick;
        const std::uint64_t quickRows = quick & ~endMark;
        if (slow == 0) {
            rows.noEndMarkPlaces.pushBits(quickRows, base - 2);
            counts.noEndMark += bitCount<kPopcnt>(quickRows);
        } else {
            for (std::uint64_t lf = quickRows | slow; lf != 0; lf &= lf - 1) {
                const auto i = static_cast<unsigned>(std::countr_zero(lf));
                if ((slow >> i & 1U) != 0) {
                    lineBreak(text, base + i, counts, rows.noEndMarkPlaces, places);
                } else {
                    rows.noEndMarkPlaces.push_back(base + i - 2);
                    ++counts.noEndMark;
                }
            }
        }
        // Brackets and guillemets, in few blocks.
        if ((m.open | m.close | m.lead) != 0) {
            const std::uint64_t quoteOpen = m.lead & ahead(m.ab, next.ab, 1);
            const std::uint64_t quoteClose = m.lead & ahead(m.bb, next.bb, 1);
            counts.openBracket += bitCount<kPopcnt>(m.open);
            counts.closeBracket += bitCount<kPopcnt>(m.close);
            counts.openQuote += bitCount<kPopcnt>(quoteOpen);
            counts.closeQuote += bitCount<kPopcnt>(quoteClose);
            if ((m.open | m.close) != 0) {
                feed(out.brackets, m.open, m.close, base);
            }
            if ((quoteOpen | quoteClose) != 0) {
                feed(out.quotes, quoteOpen, quoteClose, base);
            }
        }
        previousHigh = m.high;
        previousSpace = m.space;
        previousEnds = ends;
    }
};

// The loop over the blocks, each block's masks made one block ahead (the
// stages look a few bytes past a block's end). The last, shorter block is
// copied into zeros, which are in no class. A macro rather than a template,
// so that the mask functions inline into a loop compiled for their
// instruction set.
#define TAVRIK_PASS_LOOP(pass, Build, popcnt)                                             \
    do {                                                                                  \
        const std::string_view text = (pass).text;                                        \
        const char separator = (pass).options.separator;                                  \
        const std::size_t size = text.size();                                             \
        const std::size_t full = size / kBlock * kBlock;                                  \
        char padded[kBlock] = {};                                                         \
        /* The last block is copied when it is reached: the text may still */             \
        /* be arriving. */                                                                \
        const auto pad = [&]() -> const char* {                                           \
            std::memcpy(padded, text.data() + full, size - full);                         \
            return padded;                                                                \
        };                                                                                \
        std::size_t ready = (pass).arrive(std::min(size, kBlock));                        \
        Masks current = size == 0  ? Masks{}                                              \
                        : full > 0 ? Build::of(text.data(), separator)                    \
                                   : Build::of(pad(), separator);                         \
        for (std::size_t base = 0; base < size; base += kBlock) {                         \
            const std::size_t after = base + kBlock;                                      \
            const std::size_t needed = std::min(size, after + kBlock);                    \
            if (needed > ready) [[unlikely]] {                                            \
                ready = (pass).arrive(needed);                                            \
            }                                                                             \
            const Masks next = after < full   ? Build::of(text.data() + after, separator) \
                               : after < size ? Build::of(pad(), separator)               \
                                              : Masks{};                                  \
            (pass).block<popcnt>(current, next, base);                                    \
            current = next;                                                               \
        }                                                                                 \
        (pass).takePending();                                                             \
    } while (false)

void passPortable(Pass& pass) {
#if defined(__POPCNT__)
    TAVRIK_PASS_LOOP(pass, PortableMasks, true);
#else
    TAVRIK_PASS_LOOP(pass, PortableMasks, false);
#endif
}

#if defined(TAVRIK_PASS_AVX2)
__attribute__((target("avx2,popcnt,bmi,bmi2"))) void passAvx2(Pass& pass) {
    TAVRIK_PASS_LOOP(pass, Avx2Masks, true);
}

__attribute__((target("avx512f,avx512bw,avx2,popcnt,bmi,bmi2"))) void passAvx512(Pass& pass) {
    TAVRIK_PASS_LOOP(pass, Avx512Masks, true);
}
#endif

#undef TAVRIK_PASS_LOOP

PassCode chosenCode = PassCode::Widest;

}  // namespace

void usePassCode(PassCode code) {
    chosenCode = code;
}

void runPass(std::string_view text, const PassOptions& options, RowStore& rows, PassOutput& out) {
    Pass pass{text, options, rows, out, 8, 0, 0, 0, 0, 0, {}, {}, 0};
    pass.length = static_cast<std::size_t>(options.groups) * 3 - 1;
    if (options.timecodes) {
        // Room for as many values as the text can hold matches: pages that
        // are never written cost no memory, and the list never moves.
        out.values.reserve(text.size() / pass.length + 1);
    }
#if defined(TAVRIK_PASS_AVX2)
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") &&
                             __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
    static const bool avx512 =
        avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    if (avx512 && chosenCode == PassCode::Widest) {
        passAvx512(pass);
        return;
    }
    if (avx2 && chosenCode != PassCode::Portable) {
        passAvx2(pass);
        return;
    }
#endif
    passPortable(pass);
}

ScanCounts scanParagraphs(std::string_view text, PlaceList& noEndMarkPlaces) {
    PassOptions options;
    options.timecodes = false;
    RowStore store;
    PassOutput out(text);
    runPass(text, options, store, out);
    noEndMarkPlaces = std::move(store.noEndMarkPlaces);
    return out.counts;
}

ScanCounts scanParagraphs(std::string_view text, std::vector<ExtraRow>& rows) {
    PlaceList places;
    const ScanCounts counts = scanParagraphs(text, places);
    for (std::size_t i = 0; i < places.size(); ++i) {
        rows.push_back({RowKind::NoEndMark, noEndMarkSnippet(text, places[i]), places[i]});
    }
    return counts;
}

}  // namespace tavrik::detail
