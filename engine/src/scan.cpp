// The paragraph and spacing scan.
//
// The scan visits every byte of the text, so it works on blocks of 64 bytes:
// one bit mask per byte class (LF, space, "(", ")", and C2, the lead byte of
// « and »), built with SSE2 compares where available. Counting is then a
// matter of population counts; only line breaks and C2 bytes, which are
// rare, are looked at one by one. Every character the scan compares is ASCII
// or starts with a lead byte, so byte positions are character positions.
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "scan.h"
#include "utf8.h"

namespace tavrik::detail {

namespace {

constexpr std::size_t kBlock = 64;

struct BlockMasks {
    std::uint64_t lf = 0;
    std::uint64_t space = 0;
    std::uint64_t open = 0;
    std::uint64_t close = 0;
    std::uint64_t lead = 0;  // C2
};

// Masks of the last, shorter block (and of every block without SSE2).
BlockMasks tailMasks(const char* p, std::size_t length) {
    BlockMasks m;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        switch (p[i]) {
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
            default:
                break;
        }
    }
    return m;
}

inline std::int64_t bitCount(std::uint64_t x) {
#if defined(__POPCNT__)
    return std::popcount(x);
#else
    // Without the POPCNT instruction std::popcount becomes a library call;
    // the classic bit-parallel count stays inline.
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<std::int64_t>((x * 0x0101010101010101ULL) >> 56);
#endif
}

#if defined(__SSE2__)
BlockMasks blockMasks(const char* p) {
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i open = _mm_set1_epi8('(');
    const __m128i close = _mm_set1_epi8(')');
    const __m128i lead = _mm_set1_epi8(static_cast<char>(0xC2));
    BlockMasks m;
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const auto mask = [&](__m128i c) {
            return std::uint64_t{
                       static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, c)))}
                   << (16 * k);
        };
        m.lf |= mask(lf);
        m.space |= mask(space);
        m.open |= mask(open);
        m.close |= mask(close);
        m.lead |= mask(lead);
    }
    return m;
}
#else
BlockMasks blockMasks(const char* p) {
    return tailMasks(p, kBlock);
}
#endif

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

// A line break whose LF stands at `lf`: tests 1 and 3 of the scan.
void lineBreak(std::string_view text, std::size_t lf, ScanCounts& counts,
               ChunkedVector<std::uint64_t>& rows) {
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
        return;
    }
    if (isEndMark(text, last, cr)) {
        return;
    }
    rows.push_back(last);
    ++counts.noEndMark;
}

}  // namespace

ScanCounts scanParagraphs(std::string_view text, std::vector<ExtraRow>& rows) {
    ChunkedVector<std::uint64_t> places;
    const ScanCounts counts = scanParagraphs(text, places);
    for (std::size_t i = 0; i < places.size(); ++i) {
        rows.push_back({RowKind::NoEndMark, noEndMarkSnippet(text, places[i]), places[i]});
    }
    return counts;
}

ScanCounts scanParagraphs(std::string_view text, ChunkedVector<std::uint64_t>& rows) {
    ScanCounts counts;
    const std::size_t size = text.size();
    std::uint64_t previousLastSpace = 0;
    for (std::size_t base = 0; base < size; base += kBlock) {
        const BlockMasks m = size - base >= kBlock ? blockMasks(text.data() + base)
                                                   : tailMasks(text.data() + base, size - base);
        counts.openBracket += bitCount(m.open);
        counts.closeBracket += bitCount(m.close);
        // A space directly followed by a space, also across two blocks.
        counts.doubleSpace += bitCount(m.space & (m.space >> 1)) +
                              static_cast<std::int64_t>(previousLastSpace & m.space & 1U);
        previousLastSpace = m.space >> (kBlock - 1);
        for (std::uint64_t lead = m.lead; lead != 0; lead &= lead - 1) {
            const std::size_t at = base + static_cast<std::size_t>(std::countr_zero(lead));
            if (at + 1 < size) {
                counts.openQuote += text[at + 1] == '\xAB' ? 1 : 0;
                counts.closeQuote += text[at + 1] == '\xBB' ? 1 : 0;
            }
        }
        for (std::uint64_t lf = m.lf; lf != 0; lf &= lf - 1) {
            lineBreak(text, base + static_cast<std::size_t>(std::countr_zero(lf)), counts, rows);
        }
    }
    return counts;
}

}  // namespace tavrik::detail
