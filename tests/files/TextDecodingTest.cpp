/*
 * Checks the decoder that turns raw bytes into UTF-8 text with CR LF breaks, from its parts up to
 * the whole. The line break and Windows-1251 helpers come first, then the UTF-8 validators, then
 * prepareText, which gives a text or nothing, and decodeText, which replaces bad bytes and fills a
 * report that warningMessage puts into words. Faster code is held against slow references written
 * here or built on Qt and iconv, on random input from fixed seeds. A returned text may point into
 * the input bytes or into the caller's storage, so both must outlive it.
 */
#include "TextDecoding.h"

#include "Utf8Prefix.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

using namespace std::string_view_literals;
using tavrik::files::Encoding;

namespace {

// Gives the appended text as a value to compare. The output starts empty, so what is checked is
// the conversion and not how it joins text already there.
std::string withCrLf(std::string_view text) {
    std::string out;
    tavrik::files::appendWithCrLf(out, text);
    return out;
}

// Decodes the bytes as Windows-1251 whatever they hold, even well-formed UTF-8, and turns line
// breaks into CR LF on the way.
std::string from1251(std::string_view bytes) {
    std::string out;
    tavrik::files::appendWindows1251AsUtf8(out, bytes);
    return out;
}

// One input and the text it must become; both are views of literals.
struct BreakCase {
    std::string_view in;
    std::string_view out;
};

TEST(LineBreaks, EveryStyleBecomesCrLf) {
    const BreakCase cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\nb\n", "a\r\nb\r\n"},
        {"a\rb\r", "a\r\nb\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"\r\r", "\r\n\r\n"},
        {"\n\r", "\r\n\r\n"},        // LF then a lone CR: two breaks
        {"a\r\r\nb", "a\r\n\r\nb"},  // lone CR, then CR LF
        {"a\r\n\nb", "a\r\n\r\nb"},  // CR LF, then lone LF
        {"a\r", "a\r\n"},            // CR at the very end
        {"\xD0\xB0\n\xD0\xB1", "\xD0\xB0\r\n\xD0\xB1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(withCrLf(c.in), c.out) << testing::PrintToString(std::string(c.in));
        // The same breaks come out of the Windows-1251 path.
        EXPECT_EQ(from1251(c.in), from1251(std::string(c.out)))
            << testing::PrintToString(std::string(c.in));
    }
}

// A text passes when each CR has an LF after it and each LF a CR before it, so one without breaks
// passes too. In CR CR LF the first CR is alone, and the good pair after it does not save the
// text.
TEST(LineBreaks, DetectsTextThatNeedsNoChange) {
    EXPECT_TRUE(tavrik::files::hasOnlyCrLfBreaks(""));
    EXPECT_TRUE(tavrik::files::hasOnlyCrLfBreaks("a\r\nb\r\n\r\n"));
    EXPECT_FALSE(tavrik::files::hasOnlyCrLfBreaks("\n"));
    EXPECT_FALSE(tavrik::files::hasOnlyCrLfBreaks("a\r\nb\n"));
    EXPECT_FALSE(tavrik::files::hasOnlyCrLfBreaks("a\rb\r\n"));
    EXPECT_FALSE(tavrik::files::hasOnlyCrLfBreaks("a\r"));
    EXPECT_FALSE(tavrik::files::hasOnlyCrLfBreaks("\r\r\n"));
}

TEST(Utf8, StrictValidation) {
    EXPECT_TRUE(tavrik::files::isValidUtf8(""));
    EXPECT_TRUE(tavrik::files::isValidUtf8("plain ASCII\r\n"));
    EXPECT_TRUE(tavrik::files::isValidUtf8("\xC2\xAB\xD0\x90\xE2\x80\xA6\xC2\xBB"));  // «А…»
    EXPECT_TRUE(tavrik::files::isValidUtf8("\xF0\x9F\x98\x80"));                      // U+1F600
    EXPECT_FALSE(tavrik::files::isValidUtf8("\xC0\x80"sv));        // overlong NUL
    EXPECT_FALSE(tavrik::files::isValidUtf8("\xE0\x80\xAF"));      // overlong '/'
    EXPECT_FALSE(tavrik::files::isValidUtf8("\xED\xA0\x80"));      // surrogate
    EXPECT_FALSE(tavrik::files::isValidUtf8("\xF4\x90\x80\x80"));  // above U+10FFFF
    EXPECT_FALSE(tavrik::files::isValidUtf8("\xD0"));              // cut short
    EXPECT_FALSE(tavrik::files::isValidUtf8("\xC0\xE0\xE1"));      // Windows-1251 "Ааб"
}

// Plain reference for line breaks: one character at a time.
std::string referenceCrLf(std::string_view text) {
    std::string out;
    // A CR followed by LF is one break, so the LF is stepped over. For CR CR LF the first CR sees
    // another CR and is a break alone, the second takes the LF with it, and two breaks come out.
    // The size test keeps a CR at the very end from looking past the text.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            out += "\r\n";
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            out += text[i];
        }
    }
    return out;
}

// The word-at-a-time validator against Qt's own on many mixes of ASCII, line
// breaks, well-formed sequences of every length and ill-formed ones, placed
// at every offset within and across eight-byte words.
TEST(Utf8, AgreesWithQtOnRandomMixes) {
    // The order matters: the first 14 pieces, numbers 0 to 13, are well-formed and the rest are
    // not, and the loop below tells them apart by that number. A new well-formed piece goes before
    // the lone D0 byte and moves the limit.
    const std::vector<std::string_view> pieces = {
        "a",
        " ",
        "0",
        "\r",
        "\n",
        "\r\n",
        "\xD0\x90",
        "\xD1\x8F",
        "\xC2\xAB",
        "\xC2\xBB",  // А я « »
        "\xE2\x80\xA6",
        "\xEF\xBF\xBD",
        "\xF0\x9F\x98\x80",  // … U+FFFD U+1F600
        "\xF4\x8F\xBF\xBF",  // U+10FFFF
        "\xD0",
        "\x90",
        "\xC0\x80",
        "\xC1\xBF",
        "\xE0\x80\x80",
        "\xED\xA0\x80",
        "\xF0\x80\x80\x80",
        "\xF4\x90\x80\x80",
        "\xF5\x80\x80\x80",
        "\xFF",
        "\xE2\x80",
    };
    std::mt19937 random(20240229);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 40);
    // Half the rounds use well-formed pieces only. Without that, a mix of 20 pieces would avoid
    // the 11 ill-formed ones about once in 100,000 tries, and long valid texts would hardly be
    // tested.
    std::bernoulli_distribution wellFormedOnly(0.5);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const bool clean = wellFormedOnly(random);
        for (int n = length(random); n > 0; --n) {
            const std::size_t i = pick(random);
            // An ill-formed piece is dropped, not drawn again, so these texts are often shorter
            // than the length drawn.
            if (clean && i >= 14) {
                continue;
            }
            text += pieces[i];
        }
        // Qt decides, not the way the text was built: two ill-formed pieces can join into a good
        // character, as D0 followed by 90 makes the letter А.
        const bool valid = QByteArrayView(text.data(), qsizetype(text.size())).isValidUtf8();
        ASSERT_EQ(tavrik::files::isValidUtf8(text), valid) << testing::PrintToString(text);
        std::string storage;
        const auto prepared = tavrik::files::prepareText(text, Encoding::Utf8, storage);
        // Asked for UTF-8 by name, prepareText must refuse exactly the texts that the validator
        // refuses.
        ASSERT_EQ(prepared.has_value(), valid) << testing::PrintToString(text);
        if (valid) {
            ASSERT_EQ(*prepared, referenceCrLf(text)) << testing::PrintToString(text);
        }
        // Checked for invalid texts as well: the break conversion looks for CR and LF alone and
        // must pass other bytes through as they are.
        ASSERT_EQ(withCrLf(text), referenceCrLf(text)) << testing::PrintToString(text);
    }
}

// Long texts go through the wide-vector validator 64 bytes at a time and
// hand over to the byte-wise one where a block holds a fault or the text
// ends. Every break style and every fault is placed at every offset of a
// few blocks: the text, the fault's line and column and the decision must
// be those of the plain references.
void longTextsAtEveryBlockOffset() {
    // Holds characters of one to four bytes and each break style, with CR CR LF and a doubled LF
    // among them. It ends in a lone CR; the next copy starts with a letter, so joining copies
    // makes no new CR LF pair.
    const std::string body =
        "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xC2\xAB\xD0\xBC\xD0\xB8\xD1\x80\xC2\xBB"
        "\xE2\x80\xA6\r\n[00:01:02] \xF0\x9F\x98\x80 text\r\n\xD0\x90\xD0\xB1\r\xD0\xB2\n"
        "\xEF\xBF\xBD\xF4\x8F\xBF\xBF\r\r\n\n\xD1\x8F\xD1\x8F\xD1\x8F\xD1\x8F\xD1\x8F\xD1\x8F"
        "\xD1\x8F\xD1\x8F\xD1\x8F\xD1\x8F\xD1\x8F\xD1\x8F\xD1\x8F\xD1\x8F\xD1\x8F\r";
    // The leading letters push the text through each position of a 64-byte block. A shift of 64
    // lines up as 0 does, but with a whole block of ASCII in front.
    for (std::size_t shift = 0; shift <= 64; ++shift) {
        const std::string text = std::string(shift, 'a') + body + body + body;
        ASSERT_TRUE(tavrik::files::isValidUtf8(text)) << shift;
        std::string storage;
        const auto prepared = tavrik::files::prepareText(text, Encoding::Utf8, storage);
        ASSERT_TRUE(prepared.has_value()) << shift;
        ASSERT_EQ(*prepared, referenceCrLf(text)) << shift;
        // Only CR LF breaks, one at every offset of the blocks: used in place.
        std::string crLf(shift, 'a');
        // Four bytes a time, 280 in all, so the text runs over several blocks at any shift.
        for (int i = 0; i < 70; ++i) {
            crLf += "\xD0\xB0\r\n";
        }
        const auto inPlace = tavrik::files::prepareText(crLf, Encoding::Utf8, storage);
        ASSERT_TRUE(inPlace.has_value()) << shift;
        // Compares addresses, not contents: an equal copy in the storage would fail here.
        ASSERT_EQ(inPlace->data(), crLf.data()) << shift;
    }

    const std::string_view faults[] = {
        "\xD0",     "\x90", "\xC0\x80",         "\xC1\xBF",         "\xE0\x80\x80", "\xED\xA0\x80",
        "\xE2\x80", "\xFF", "\xF0\x80\x80\x80", "\xF4\x90\x80\x80", "\xF5\x80",     "\xF0\x9F\x98",
    };
    const std::string text = body + body + body;
    // Each fault is decoded once alone, which gives the replacement characters and the count that
    // it must also give inside the long text. ED A0 80, for example, gives three, one for each
    // byte.
    for (const std::string_view fault : faults) {
        std::string storage;
        std::string replaced;
        std::size_t firstBad = 0;
        const std::int64_t count = tavrik::files::appendUtf8Replacing(replaced, fault, firstBad);
        for (std::size_t at = 0; at <= text.size(); ++at) {
            // The top two bits 10 mark a continuation byte. A fault put before one would also
            // break the character around it, and the expected text, which joins three separately
            // decoded parts, would no longer hold. At a character's start, the next byte cannot
            // complete a cut-short fault either.
            if (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0U) == 0x80U) {
                continue;  // inside a character
            }
            const std::string bad = text.substr(0, at) + std::string(fault) + text.substr(at);
            ASSERT_FALSE(tavrik::files::isValidUtf8(bad)) << at;
            ASSERT_FALSE(tavrik::files::prepareText(bad, Encoding::Utf8, storage).has_value())
                << at;
            tavrik::files::DecodeReport report;
            // The text has far more good sequences than the fault has bad bytes, so Auto stays
            // with UTF-8 and replaces them rather than turning to Windows-1251.
            const auto decoded = tavrik::files::decodeText(bad, Encoding::Auto, storage, report);
            // The parts before and after the fault are converted apart, because the fault
            // separates them. Put between the CR and the LF of a pair, it leaves a lone CR before
            // it and a lone LF after it, and each becomes a full break.
            const std::string before = referenceCrLf(text.substr(0, at));
            ASSERT_EQ(*decoded, before + replaced + referenceCrLf(text.substr(at)))
                << testing::PrintToString(std::string(fault)) << " at " << at;
            ASSERT_EQ(report.replaced, count) << at;
            // The place is worked out from the converted text, where each break is CR LF whatever
            // it was before. The last line starts two bytes after the last CR, or at the beginning
            // when there is no break yet.
            const std::size_t lineStart = before.rfind("\r\n");
            const std::string_view lastLine = lineStart == std::string::npos
                                                  ? std::string_view(before)
                                                  : std::string_view(before).substr(lineStart + 2);
            // Each break now has exactly one LF, so the count of LFs is the count of finished
            // lines, and the fault stands on the next one.
            const auto lines = std::count(before.begin(), before.end(), '\n');
            EXPECT_EQ(report.firstBad.line, lines + 1) << at;
            // Columns count characters, not bytes, so continuation bytes are passed over. With two
            // Cyrillic letters, four bytes, before it on the line, the fault is in column 3.
            const auto characters = std::count_if(lastLine.begin(), lastLine.end(), [](char c) {
                return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U;
            });
            EXPECT_EQ(report.firstBad.column, characters + 1) << at;
        }
    }
}

TEST(Utf8, LongTextsAtEveryBlockOffset) {
    longTextsAtEveryBlockOffset();
}

// The wide-vector validator, 64 bytes at a time, counts the lone breaks
// before where it stops; what it passes is valid, and where it stops a
// fault follows within the next block (or the text ends).
TEST(Utf8, WideValidatorStopsAtAFault) {
    // As above, the well-formed pieces come first. Several stand right at a limit: ED 9F BF is the
    // last character before the surrogates and E0 A0 80 the first that needs three bytes, while E0
    // 9F BF and F0 8F BF BF fall just below what their length allows.
    const std::vector<std::string_view> pieces = {
        "ab", " ", "\r", "\n", "\r\n", "\xD0\x90", "\xD1\x8F", "\xC2\xAB", "\xE2\x80\xA6",
        "\xEF\xBF\xBD", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF", "\xED\x9F\xBF", "\xE0\xA0\x80",
        // ill-formed
        "\xD0", "\x90", "\xC0\x80", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xF0\x8F\xBF\xBF",
        "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFF", "\xE2\x80"};
    // Must equal the number of well-formed pieces at the head of the list, since both index ranges
    // are split here.
    constexpr std::size_t kWellFormed = 14;
    std::mt19937 random(20261217);
    std::uniform_int_distribution<std::size_t> wellFormed(0, kWellFormed - 1);
    std::uniform_int_distribution<std::size_t> illFormed(kWellFormed, pieces.size() - 1);
    std::uniform_int_distribution<int> length(20, 400);
    // Faults are rare per piece: an average text of 210 pieces gets about 0.84 of them. Many texts
    // have none and many just one, usually with whole blocks of good text before it for the wide
    // code to pass.
    std::bernoulli_distribution fault(0.004);
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        for (int n = length(random); n > 0; --n) {
            text += pieces[fault(random) ? illFormed(random) : wellFormed(random)];
        }
        std::size_t lone = 0;
        const std::size_t checked = tavrik::files::detail::validUtf8Prefix(text, lone);
        const std::string_view prefix = std::string_view(text).substr(0, checked);
        // This also shows that the prefix does not end inside a character, as a cut one would be
        // invalid.
        ASSERT_TRUE(QByteArrayView(prefix.data(), qsizetype(prefix.size())).isValidUtf8())
            << testing::PrintToString(text);
        std::size_t loneInPrefix = 0;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            // Looks ahead in the whole text, not in the prefix. If the prefix ends between CR and
            // LF, its last byte is half of a pair and must not count as a lone break. For an LF
            // the byte before it is always within the prefix, so looking back there is enough.
            const bool pairCr = prefix[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
            const bool pairLf = prefix[i] == '\n' && i > 0 && prefix[i - 1] == '\r';
            loneInPrefix += (prefix[i] == '\r' || prefix[i] == '\n') && !pairCr && !pairLf ? 1 : 0;
        }
        ASSERT_EQ(lone, loneInPrefix) << testing::PrintToString(text);
        // A four-byte character that begins on a block's last byte reaches three bytes beyond it,
        // hence 64 + 3. With no more than that left, the validator may have stopped just because
        // the text ends, and nothing is asked of it.
        if (checked + 64 + 3 < text.size()) {
            const std::string_view block = std::string_view(text).substr(0, checked + 64 + 3);
            ASSERT_FALSE(QByteArrayView(block.data(), qsizetype(block.size())).isValidUtf8())
                << testing::PrintToString(text);
        }
    }
}

// Every assigned byte of the code page decodes as the C library's converter
// decodes it.
TEST(Windows1251, MatchesTheSystemConverter) {
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    // iconv_open reports failure by the value -1, not by null.
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    // The bytes below 0x80 are ASCII and are left out here.
    for (int b = 0x80; b <= 0xFF; ++b) {
        // There is no character to compare it with; the next test fixes what becomes of it.
        if (b == 0x98) {
            continue;  // unassigned
        }
        char in[1] = {static_cast<char>(b)};
        char out[8] = {};
        // iconv moves the pointers and lowers the counts as it works, so it gets copies. The bytes
        // written are then the buffer's size less what is left, 8 - 5 = 3 for a three-byte
        // character.
        char* inPtr = in;
        char* outPtr = out;
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        ASSERT_NE(iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<std::size_t>(-1));
        EXPECT_EQ(from1251(std::string(1, static_cast<char>(b))),
                  std::string(out, sizeof out - outLeft))
            << "byte " << b;
    }
    iconv_close(cd);
}

TEST(Windows1251, CharactersTheCheckCompares) {
    EXPECT_EQ(from1251("\x85"), "\u2026");  // ellipsis
    EXPECT_EQ(from1251("\xA0"), "\u00A0");  // no-break space
    EXPECT_EQ(from1251("\xAB\xBB"), "\u00AB\u00BB");
    EXPECT_EQ(from1251("\xC0\xFF\xA8\xB8"), "\u0410\u044F\u0401\u0451");  // А я Ё ё
    EXPECT_EQ(from1251("\x98"), "\u0098");  // unassigned byte kept, not lost
    EXPECT_EQ(from1251("a(1) 23:45"), "a(1) 23:45");
}

// Text that is UTF-8 with CR LF breaks already needs no rewriting, so the result is a view of the
// caller's bytes and lasts only as long as they do. The mark is skipped by starting the view three
// bytes later.
TEST(PrepareText, CrLfUtf8IsUsedInPlace) {
    const std::string bytes = "\xEF\xBB\xBF\xD0\x90 00:00:10\r\n";
    std::string storage;
    const auto text = tavrik::files::prepareText(bytes, Encoding::Auto, storage);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "\xD0\x90 00:00:10\r\n");  // byte-order mark skipped
    EXPECT_EQ(text->data(), bytes.data() + 3);  // no copy
}

// A missing text means that the bytes must be refused, which is not the same as an empty text.
struct PrepareCase {
    std::string_view name;
    std::string_view bytes;
    Encoding encoding;
    std::optional<std::string_view> text;
};

TEST(PrepareText, ChoosesTheEncoding) {
    // The same bytes come out differently by the encoding asked for: AB C0 is refused as UTF-8 but
    // read as Windows-1251 under Auto. Some literals are split after a hex escape because a letter
    // from a to f or a digit after it would be taken into the escape.
    const PrepareCase cases[] = {
        {"auto, UTF-8 with LF", "\xC2\xAB\xD0\x90\n", Encoding::Auto, "\xC2\xAB\xD0\x90\r\n"},
        {"auto, UTF-8 with BOM and CR",
         "\xEF\xBB\xBF"
         "a\rb",
         Encoding::Auto, "a\r\nb"},
        {"auto, invalid UTF-8 is Windows-1251", "\xAB\xC0\n", Encoding::Auto,
         "\xC2\xAB\xD0\x90\r\n"},
        {"utf-8 refuses invalid bytes", "\xAB\xC0\n", Encoding::Utf8, std::nullopt},
        {"utf-8 skips the BOM",
         "\xEF\xBB\xBF"
         "a\n",
         Encoding::Utf8, "a\r\n"},
        {"windows-1251 even for valid UTF-8", "\xD0\x90", Encoding::Windows1251,
         "\xD0\xA0\xD1\x92"},  // "Р" and "ђ"
        {"windows-1251 keeps a BOM's bytes", "\xEF\xBB\xBF", Encoding::Windows1251,
         "\xD0\xBF\xC2\xBB\xD1\x97"},  // "п»ї"
    };
    for (const auto& c : cases) {
        std::string storage;
        const auto text = tavrik::files::prepareText(c.bytes, c.encoding, storage);
        // Compares the optionals themselves, so a refusal matches only an expected refusal and
        // never an empty text.
        EXPECT_EQ(text, c.text) << c.name;
    }
}

}  // namespace

namespace {

using tavrik::files::TextEncoding;

// Writes the units as bytes in the order asked for: U+041F becomes 04 1F big-endian and 1F 04
// little-endian. No byte-order mark is added and surrogates are not checked, so callers can leave
// out the mark or pass halves of a pair.
std::string utf16(std::u16string_view units, bool bigEndian) {
    std::string bytes;
    for (const char16_t u : units) {
        const char hi = static_cast<char>(u >> 8);
        const char lo = static_cast<char>(u & 0xFF);
        bytes += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return bytes;
}

// Owns its strings, because the UTF-16 inputs are put together at run time. Inputs with NUL are
// built with an explicit length, as a plain literal would end at the NUL.
struct DecodeCase {
    std::string name;
    std::string bytes;
    Encoding encoding;
    std::string text;
    TextEncoding chosen;
    // How many U+FFFD the decoder put in; 0 when the bytes are read as Windows-1251.
    std::int64_t replaced;
    // True when Auto gave up UTF-8 for Windows-1251, false when Windows-1251 was asked for by
    // name.
    bool fallback;
    // After a fallback too, this is the first byte that was not UTF-8, though nothing was
    // replaced.
    std::int64_t line;  // of the first bad byte; 0 when there is none
    std::int64_t column;
};

// Byte-level cases of the encoding rules: what text comes out, in which
// encoding, and what the report says about bad bytes.
TEST(DecodeText, ByteLevelCases) {
    const std::string le = "\xFF\xFE";
    const std::string be = "\xFE\xFF";
    // Without a byte-order mark, good sequences are weighed against bad bytes. Three Cyrillic
    // letters and a cut E2 80 stay UTF-8 with two replacements, while one letter and the same E2
    // 80 go to Windows-1251. With a UTF-8 mark nothing is weighed: two bad bytes and no good
    // sequence are still UTF-8. In UTF-16 a surrogate pair fills one column, so the lone half
    // after it is in column 2, and a single byte left at the end becomes one U+FFFD.
    const DecodeCase cases[] = {
        {"UTF-8, CR LF", "\xD0\x90 1\r\n", Encoding::Auto, "\xD0\x90 1\r\n", TextEncoding::Utf8, 0,
         false, 0, 0},
        {"UTF-8 BOM and one bad byte: the BOM decides",
         "\xEF\xBB\xBF\xC2\xAB\xD0\xB0\xC2\xBB\xFF\r\n", Encoding::Auto,
         "\xC2\xAB\xD0\xB0\xC2\xBB\xEF\xBF\xBD\r\n", TextEncoding::Utf8, 1, false, 1, 4},
        {"UTF-8 BOM before Windows-1251 bytes: still UTF-8", "\xEF\xBB\xBF\xCF\xF0", Encoding::Auto,
         "\xEF\xBF\xBD\xEF\xBF\xBD", TextEncoding::Utf8, 2, false, 1, 1},
        {"one Windows-1251 dash in UTF-8 Cyrillic",
         "\xD0\x9F\xD1\x80\xD0\xB8\x97\r\n\xD0\xBC\xD0\xB8\xD1\x80", Encoding::Auto,
         "\xD0\x9F\xD1\x80\xD0\xB8\xEF\xBF\xBD\r\n\xD0\xBC\xD0\xB8\xD1\x80", TextEncoding::Utf8, 1,
         false, 1, 4},
        {"cut in the middle of a two-byte character", "\xD0\x9F\xD1\x80\xD0", Encoding::Auto,
         "\xD0\x9F\xD1\x80\xEF\xBF\xBD", TextEncoding::Utf8, 1, false, 1, 3},
        {"cut in the middle of a three-byte character", "\xD0\xB0\xD0\xB1\xD0\xB2\xE2\x80",
         Encoding::Auto, "\xD0\xB0\xD0\xB1\xD0\xB2\xEF\xBF\xBD\xEF\xBF\xBD", TextEncoding::Utf8, 2,
         false, 1, 4},
        {"as many bad bytes as UTF-8 sequences", "\xD0\xB0\xE2\x80", Encoding::Auto,
         "\xD0\xA0\xC2\xB0\xD0\xB2\xD0\x82", TextEncoding::Windows1251, 0, true, 1, 3},
        {"bad byte after CR LF, LF and CR", "\xD0\xB0\r\nb\nc\rd\xD0\xB0\xFF", Encoding::Auto,
         "\xD0\xB0\r\nb\r\nc\r\nd\xD0\xB0\xEF\xBF\xBD", TextEncoding::Utf8, 1, false, 4, 3},
        {"Windows-1251 Cyrillic", "\xCF\xF0\xE8\r\n\xE2\xE5\xF2", Encoding::Auto,
         "\xD0\x9F\xD1\x80\xD0\xB8\r\n\xD0\xB2\xD0\xB5\xD1\x82", TextEncoding::Windows1251, 0, true,
         1, 1},
        {"ASCII and one Windows-1251 dash", "a \x97 b", Encoding::Auto, "a \xE2\x80\x94 b",
         TextEncoding::Windows1251, 0, true, 1, 3},
        {"more bad bytes than UTF-8 sequences", "\xD0\x9F\xD1\x80\r\n\xCF\xF0\xE8\xE2\xE5\xF2",
         Encoding::Auto,
         "\xD0\xA0\xD1\x9F\xD0\xA1\xD0\x82\r\n\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
         TextEncoding::Windows1251, 0, true, 2, 1},
        {"CR-only breaks", "a\rb\r", Encoding::Auto, "a\r\nb\r\n", TextEncoding::Utf8, 0, false, 0,
         0},
        {"NUL is a character", std::string("a\0b", 3), Encoding::Auto, std::string("a\0b", 3),
         TextEncoding::Utf8, 0, false, 0, 0},
        {"NUL in Windows-1251", std::string("\0\xCF\r", 3), Encoding::Auto,
         std::string("\0\xD0\x9F\r\n", 5), TextEncoding::Windows1251, 0, true, 1, 2},
        {"UTF-16 LE by its BOM", le + utf16(u"\u041F\u0430\r\n\u00AB1\u00BB", false),
         Encoding::Auto,
         "\xD0\x9F\xD0\xB0\r\n\xC2\xAB"
         "1\xC2\xBB",
         TextEncoding::Utf16Le, 0, false, 0, 0},
        {"UTF-16 BE by its BOM", be + utf16(u"\u041F\u0430\r\n\u00AB1\u00BB", true), Encoding::Auto,
         "\xD0\x9F\xD0\xB0\r\n\xC2\xAB"
         "1\xC2\xBB",
         TextEncoding::Utf16Be, 0, false, 0, 0},
        {"UTF-16 LE, CR and LF breaks", le + utf16(u"a\rb\nc", false), Encoding::Auto,
         "a\r\nb\r\nc", TextEncoding::Utf16Le, 0, false, 0, 0},
        {"UTF-16 surrogate pair", le + utf16(u"\U0001F600\xD800z", false), Encoding::Auto,
         "\xF0\x9F\x98\x80\xEF\xBF\xBDz", TextEncoding::Utf16Le, 1, false, 1, 2},
        {"UTF-16 BE, lone low surrogate on line 2", be + utf16(u"a\r\nb\xDC00", true),
         Encoding::Auto, "a\r\nb\xEF\xBF\xBD", TextEncoding::Utf16Be, 1, false, 2, 2},
        {"UTF-16 cut after an odd byte", le + utf16(u"ab", false) + "c", Encoding::Auto,
         "ab\xEF\xBF\xBD", TextEncoding::Utf16Le, 1, false, 1, 3},
        {"utf-16 without a BOM is LE", utf16(u"\u0430b", false), Encoding::Utf16,
         "\xD0\xB0"
         "b",
         TextEncoding::Utf16Le, 0, false, 0, 0},
        {"utf-16 with a BE BOM", be + utf16(u"\u0430b", true), Encoding::Utf16,
         "\xD0\xB0"
         "b",
         TextEncoding::Utf16Be, 0, false, 0, 0},
        {"UTF-16 with NUL", le + utf16(std::u16string_view(u"a\0b", 3), false), Encoding::Auto,
         std::string("a\0b", 3), TextEncoding::Utf16Le, 0, false, 0, 0},
        {"windows-1251 asked for: no warning", "\xD0\x90", Encoding::Windows1251,
         "\xD0\xA0\xD1\x92", TextEncoding::Windows1251, 0, false, 0, 0},
        {"empty", "", Encoding::Auto, "", TextEncoding::Utf8, 0, false, 0, 0},
        {"only a UTF-16 BOM", le, Encoding::Auto, "", TextEncoding::Utf16Le, 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        std::string storage;
        tavrik::files::DecodeReport report;
        const auto text = tavrik::files::decodeText(c.bytes, c.encoding, storage, report);
        ASSERT_TRUE(text) << c.name;
        EXPECT_EQ(*text, c.text) << c.name;
        EXPECT_EQ(report.encoding, c.chosen) << c.name;
        EXPECT_EQ(report.replaced, c.replaced) << c.name;
        EXPECT_EQ(report.fallback, c.fallback) << c.name;
        // A warning is due exactly when a bad place is expected, so a fallback warns even with
        // nothing replaced, and the place is compared only then.
        EXPECT_EQ(report.hasWarning(), c.line > 0) << c.name;
        if (c.line > 0) {
            EXPECT_EQ(report.firstBad.line, c.line) << c.name;
            EXPECT_EQ(report.firstBad.column, c.column) << c.name;
        }
    }
}

// Goes through the forms of the message with one report used again and again, so each call must
// overwrite what the one before it left.
TEST(DecodeText, WarningsNameFileEncodingAndPlace) {
    std::string storage;
    tavrik::files::DecodeReport report;
    tavrik::files::decodeText("\xD0\x9F\r\n\xD0\xB0\xD0\xB1\xFF\xFE", Encoding::Auto, storage,
                              report);
    EXPECT_EQ(tavrik::files::warningMessage("a.txt", report),
              "a.txt: read as utf-8, 2 invalid bytes replaced by U+FFFD (the first at line 2, "
              "column 3)");
    // Two bad bytes and no good sequence make it Windows-1251, and two letters are too few to rule
    // out the other Cyrillic code pages, which the message must admit.
    tavrik::files::decodeText("ab\r\n\xCF\xF0", Encoding::Auto, storage, report);
    EXPECT_EQ(tavrik::files::warningMessage("b.txt", report),
              "b.txt: not UTF-8 (the first invalid byte at line 2, column 1), read as "
              "windows-1251 (too little Russian text to tell it from koi8-r and cp866)");
    // The mark is followed by the unit D800, half of a pair with nothing after it. The sv suffix
    // keeps the zero byte: as a plain C string the input would end after the mark and have no
    // fault.
    tavrik::files::decodeText("\xFF\xFE\x00\xD8"sv, Encoding::Auto, storage, report);
    EXPECT_EQ(tavrik::files::warningMessage("c.txt", report),
              "c.txt: read as utf-16le, 1 invalid code unit replaced by U+FFFD (the first at "
              "line 1, column 1)");
    // A clean text after three faulty ones must give an empty message, so nothing of the old
    // reports may remain.
    tavrik::files::decodeText("clean\r\n", Encoding::Auto, storage, report);
    EXPECT_EQ(tavrik::files::warningMessage("d.txt", report), "");
}

// Reference for the replacing decoder: each sequence that its lead byte
// announces is kept when Qt's validator takes it, otherwise that one byte
// becomes U+FFFD.
std::string referenceReplacing(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // The length that the lead byte announces, or 0 for a byte that cannot start a character:
        // a continuation byte, C0, C1, or F5 and above.
        const std::size_t length = b < 0x80                 ? 1
                                   : b >= 0xC2 && b <= 0xDF ? 2
                                   : b >= 0xE0 && b <= 0xEF ? 3
                                   : b >= 0xF0 && b <= 0xF4 ? 4
                                                            : 0;
        // The size is tested first, so a sequence cut short at the end is not read past it. Qt
        // then rejects what the lead byte alone does not show, such as overlong forms and
        // surrogates.
        if (length > 0 && i + length <= bytes.size() &&
            QByteArrayView(bytes.data() + i, qsizetype(length)).isValidUtf8()) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            out.append("\xEF\xBF\xBD");
            // Moves on by one byte only, whatever length was announced. The surrogate ED A0 80
            // thus gives three U+FFFD, as A0 and 80 are then looked at alone and cannot start a
            // character.
            ++i;
        }
    }
    // Converting the breaks last is harmless, since the bytes of U+FFFD contain neither CR nor LF.
    return referenceCrLf(out);
}

// The replacing UTF-8 decoder and the UTF-16 decoder against references
// built on Qt, on random mixes of valid and invalid pieces.
TEST(DecodeText, AgreesWithReferencesOnRandomBytes) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> length(0, 30);
    const std::string_view pieces[] = {"a",    "\xD0\x90", "\xE2\x80\xA6", "\xF0\x9F\x98\x80",
                                       "\xFF", "\xD0",     "\x80",         "\xED\xA0\x80",
                                       "\r\n", "\r",       "\n",           "\xE2\x80"};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    // Has a high surrogate and two low ones, so that a random order makes both whole pairs and
    // lone halves. CR and LF as separate units likewise meet as pairs or stand alone.
    const char16_t units[] = {u'a', u'\r', u'\n', 0x0430, 0xD83D, 0xDE00, 0xDC00, 0x00A0};
    std::uniform_int_distribution<std::size_t> pickUnit(0, std::size(units) - 1);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        for (int n = length(random); n > 0; --n) {
            text += pieces[pick(random)];
        }
        std::string out;
        // Only receives the position of the first fault, which this test does not compare.
        std::size_t first = 0;
        tavrik::files::appendUtf8Replacing(out, text, first);
        ASSERT_EQ(out, referenceReplacing(text)) << testing::PrintToString(text);

        std::u16string sequence;
        for (int n = length(random); n > 0; --n) {
            sequence.push_back(units[pickUnit(random)]);
        }
        // The same units are written in both byte orders and must decode to the same text.
        for (const bool bigEndian : {false, true}) {
            std::string decoded;
            tavrik::files::appendUtf16AsUtf8(decoded, utf16(sequence, bigEndian), bigEndian, first);
            // Qt keeps pairs and turns unpaired surrogates into U+FFFD when
            // it encodes to UTF-8.
            const QString qt = QString::fromUtf16(sequence.data(), qsizetype(sequence.size()));
            QByteArray expected;
            for (qsizetype i = 0; i < qt.size(); ++i) {
                // A pair has to be encoded in one piece: D83D DE00 becomes the four bytes F0 9F 98
                // 80, and the second half is then skipped. Half of a pair without its partner is
                // written as U+FFFD by hand.
                if (qt[i].isHighSurrogate() && i + 1 < qt.size() && qt[i + 1].isLowSurrogate()) {
                    expected += qt.mid(i, 2).toUtf8();
                    ++i;
                } else if (qt[i].isSurrogate()) {
                    expected += "\xEF\xBF\xBD";
                } else {
                    expected += QString(qt[i]).toUtf8();
                }
            }
            ASSERT_EQ(decoded, referenceCrLf(expected.toStdString()))
                << testing::PrintToString(sequence.size());
        }
    }
}

// `utf8` in the encoding `to`, by the system's iconv.
std::string encodeAs(const char* to, const std::string& utf8) {
    iconv_t cd = iconv_open(to, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return {};
    }
    // Four bytes for each input byte is more than enough: UTF-16 at most doubles the size, for
    // ASCII, and the code pages never lengthen the text.
    std::string out(utf8.size() * 4, '\0');
    // iconv takes a pointer to non-const characters but does not change the input.
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    const std::size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // A failed conversion may have written part of the text; that part is thrown away.
    if (done == static_cast<std::size_t>(-1)) {
        return {};
    }
    out.resize(out.size() - outLeft);
    return out;
}

// A Russian text without a byte-order mark is told apart in every encoding
// it is commonly kept in, by its zero bytes (UTF-16) or its letters (the
// three Cyrillic code pages), and the warning names the one chosen; a text
// too short to tell is Windows-1251 with a warning that says so.
TEST(DecodeText, RussianEncodingsRecognised) {
    // Has only characters that all the encodings below share, with plain quotes and hyphens:
    // koi8-r and cp866 have no « » or long dash, and one of those would make encodeAs return
    // nothing. Its LF breaks show that conversion to CR LF happens in each encoding too.
    const std::string russian =
        "00:00:10 В гимназии он не был, но читал много: \"Войну и мир\" - дважды.\n"
        "00:00:20 Потом уехал в Москву и там остался навсегда, среди книг и друзей.\n";
    const std::string expected = withCrLf(russian);
    const struct {
        const char* iconvName;
        TextEncoding chosen;
        const char* warning;  // a part of it
    } cases[] = {
        {"CP1251", TextEncoding::Windows1251, "read as windows-1251 (its letters"},
        {"KOI8-R", TextEncoding::Koi8R, "read as koi8-r (its letters"},
        {"CP866", TextEncoding::Cp866, "read as cp866 (its letters"},
        {"UTF-16LE", TextEncoding::Utf16Le, "read as utf-16le (no byte-order mark"},
        {"UTF-16BE", TextEncoding::Utf16Be, "read as utf-16be (no byte-order mark"},
    };
    for (const auto& c : cases) {
        const std::string bytes = encodeAs(c.iconvName, russian);
        // Stops here if the system could not make the input, so that it is not taken for a wrong
        // guess by the decoder.
        ASSERT_FALSE(bytes.empty()) << c.iconvName;
        std::string storage;
        tavrik::files::DecodeReport report;
        const auto text = tavrik::files::decodeText(bytes, Encoding::Auto, storage, report);
        ASSERT_TRUE(text) << c.iconvName;
        EXPECT_EQ(*text, expected) << c.iconvName;
        EXPECT_EQ(report.encoding, c.chosen) << c.iconvName;
        // The text is long enough to settle the matter. The warning is still given, because the
        // encoding was inferred and not stated.
        EXPECT_FALSE(report.undecided) << c.iconvName;
        const std::string warning = tavrik::files::warningMessage("t.txt", report);
        EXPECT_NE(warning.find(c.warning), std::string::npos) << warning;
    }

    std::string storage;
    tavrik::files::DecodeReport report;
    // Eleven letters are too few to decide by. The result is the default and not the encoding the
    // bytes were made in, so the text is only required to exist and its contents are not compared.
    const auto text = tavrik::files::decodeText(encodeAs("KOI8-R", "В гимназии он"), Encoding::Auto,
                                                storage, report);
    ASSERT_TRUE(text);
    EXPECT_EQ(report.encoding, TextEncoding::Windows1251);
    EXPECT_TRUE(report.undecided);
    EXPECT_NE(tavrik::files::warningMessage("t.txt", report).find("too little Russian text"),
              std::string::npos);

    // Named, each is read as it is named, without a warning.
    for (const auto& [name, iconvName, chosen] :
         {std::tuple{"koi8-r", "KOI8-R", TextEncoding::Koi8R},
          std::tuple{"CP866", "CP866", TextEncoding::Cp866},
          std::tuple{"utf-16be", "UTF-16BE", TextEncoding::Utf16Be},
          std::tuple{"utf-16le", "UTF-16LE", TextEncoding::Utf16Le}}) {
        // Names are found in lower case and in capitals, as koi8-r and CP866 show.
        const auto encoding = tavrik::files::encodingFromName(name);
        ASSERT_TRUE(encoding) << name;
        // Three letters would be too few to guess from, so a right result can only come from the
        // name. The UTF-16 inputs carry no byte-order mark, and the byte order too is taken from
        // the name.
        const auto named =
            tavrik::files::decodeText(encodeAs(iconvName, "Мир\n"), *encoding, storage, report);
        ASSERT_TRUE(named) << name;
        EXPECT_EQ(*named, "Мир\r\n") << name;
        EXPECT_EQ(report.encoding, chosen) << name;
        // The report last held an undecided guess; decoding by name must clear that as well.
        EXPECT_FALSE(report.hasWarning()) << name;
    }
    // An unknown name gives no encoding instead of falling back to a default.
    EXPECT_FALSE(tavrik::files::encodingFromName("latin-1"));
}

}  // namespace
