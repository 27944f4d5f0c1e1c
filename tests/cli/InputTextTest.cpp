/*
 * Checks how raw input bytes become the text to be checked: UTF-8 is validated, Windows-1251 is
 * decoded, and line breaks of each style end up as CR LF. prepareText joins these steps and picks
 * the encoding; the other functions are tested on their own first. Tables pin the edge cases,
 * while independent judges cover the breadth: Qt's validator and a simple loop for random texts,
 * iconv for the code page. The view prepareText returns may point into the input or into the
 * storage passed in, so the tests keep both alive while they look at it.
 */
#include "InputText.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <QByteArrayView>

#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace std::string_view_literals;
using tavrik::cli::Encoding;

namespace {

std::string withCrLf(std::string_view text) {
    std::string out;
    tavrik::cli::appendWithCrLf(out, text);
    return out;
}

// This path does two jobs, decoding and turning breaks into CR LF, so its result can differ from
// the input even for plain ASCII.
std::string from1251(std::string_view bytes) {
    std::string out;
    tavrik::cli::appendWindows1251AsUtf8(out, bytes);
    return out;
}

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
        // PrintToString shows CR and LF as escapes; printed raw, they would make the failing case
        // unreadable.
        EXPECT_EQ(withCrLf(c.in), c.out) << testing::PrintToString(std::string(c.in));
        // The same breaks come out of the Windows-1251 path.
        EXPECT_EQ(from1251(c.in), from1251(std::string(c.out)))
            << testing::PrintToString(std::string(c.in));
    }
}

TEST(LineBreaks, DetectsTextThatNeedsNoChange) {
    EXPECT_TRUE(tavrik::cli::hasOnlyCrLfBreaks(""));
    EXPECT_TRUE(tavrik::cli::hasOnlyCrLfBreaks("a\r\nb\r\n\r\n"));
    EXPECT_FALSE(tavrik::cli::hasOnlyCrLfBreaks("\n"));
    EXPECT_FALSE(tavrik::cli::hasOnlyCrLfBreaks("a\r\nb\n"));
    EXPECT_FALSE(tavrik::cli::hasOnlyCrLfBreaks("a\rb\r\n"));
    EXPECT_FALSE(tavrik::cli::hasOnlyCrLfBreaks("a\r"));
    // The first CR is followed by another CR, not by LF, so it is a lone break although a proper
    // CR LF comes next.
    EXPECT_FALSE(tavrik::cli::hasOnlyCrLfBreaks("\r\r\n"));
}

TEST(Utf8, StrictValidation) {
    EXPECT_TRUE(tavrik::cli::isValidUtf8(""));
    EXPECT_TRUE(tavrik::cli::isValidUtf8("plain ASCII\r\n"));
    EXPECT_TRUE(tavrik::cli::isValidUtf8("\xC2\xAB\xD0\x90\xE2\x80\xA6\xC2\xBB"));  // «А…»
    EXPECT_TRUE(tavrik::cli::isValidUtf8("\xF0\x9F\x98\x80"));                      // U+1F600
    EXPECT_FALSE(tavrik::cli::isValidUtf8("\xC0\x80"sv));                           // overlong NUL
    EXPECT_FALSE(tavrik::cli::isValidUtf8("\xE0\x80\xAF"));                         // overlong '/'
    EXPECT_FALSE(tavrik::cli::isValidUtf8("\xED\xA0\x80"));                         // surrogate
    EXPECT_FALSE(tavrik::cli::isValidUtf8("\xF4\x90\x80\x80"));  // above U+10FFFF
    EXPECT_FALSE(tavrik::cli::isValidUtf8("\xD0"));              // cut short
    EXPECT_FALSE(tavrik::cli::isValidUtf8("\xC0\xE0\xE1"));      // Windows-1251 "Ааб"
}

// Plain reference for line breaks: one character at a time.
std::string referenceCrLf(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            out += "\r\n";
            // CR LF counts as one break, so its LF is skipped. In "a\r\r\nb" the first CR gives a
            // break alone and the second takes the LF with it: two breaks.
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
    // Order matters: the first 14 pieces, up to U+10FFFF, are well formed and the rest are not.
    // The loop below relies on that index, so a new well-formed piece belongs before "\xD0" and
    // the limit must grow with it.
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
    // A fixed seed gives the same texts on each run with the same standard library, so a failure
    // can be repeated.
    std::mt19937 random(20240229);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 40);
    std::bernoulli_distribution wellFormedOnly(0.5);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const bool clean = wellFormedOnly(random);
        for (int n = length(random); n > 0; --n) {
            const std::size_t i = pick(random);
            // A skipped piece still uses up its turn, so texts of well-formed pieces tend to be
            // shorter.
            if (clean && i >= 14) {
                continue;
            }
            text += pieces[i];
        }
        // Asked of Qt and not taken from clean: a mixed text can turn out valid, as when the
        // pieces "\xD0" and "\x90" land side by side and form one letter.
        const bool valid = QByteArrayView(text.data(), qsizetype(text.size())).isValidUtf8();
        ASSERT_EQ(tavrik::cli::isValidUtf8(text), valid) << testing::PrintToString(text);
        std::string storage;
        const auto prepared = tavrik::cli::prepareText(text, Encoding::Utf8, storage);
        ASSERT_EQ(prepared.has_value(), valid) << testing::PrintToString(text);
        if (valid) {
            // The reference knows nothing of byte-order marks and needs not to: EF occurs in the
            // pieces only before BF, so no text can start with EF BB BF.
            ASSERT_EQ(*prepared, referenceCrLf(text)) << testing::PrintToString(text);
        }
        // Also compared for ill-formed texts, as finding breaks does not depend on valid UTF-8.
        ASSERT_EQ(withCrLf(text), referenceCrLf(text)) << testing::PrintToString(text);
    }
}

// Every assigned byte of the code page decodes as the C library's converter
// decodes it.
TEST(Windows1251, MatchesTheSystemConverter) {
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    // The bytes below 0x80 are ASCII in this code page, so only the upper half needs a converter
    // to compare with.
    for (int b = 0x80; b <= 0xFF; ++b) {
        if (b == 0x98) {
            continue;  // unassigned
        }
        char in[1] = {static_cast<char>(b)};
        char out[8] = {};
        char* inPtr = in;
        char* outPtr = out;
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        ASSERT_NE(iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<std::size_t>(-1));
        // iconv moves the pointers and counts outLeft down, so the difference is the number of
        // bytes written. For 0xC0, which becomes a two-byte letter, outLeft goes from 8 to 6.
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

TEST(PrepareText, CrLfUtf8IsUsedInPlace) {
    const std::string bytes = "\xEF\xBB\xBF\xD0\x90 00:00:10\r\n";
    std::string storage;
    // The text can stay where it is because it is valid UTF-8 and its one break is already CR LF;
    // skipping the mark merely moves the start by three bytes.
    const auto text = tavrik::cli::prepareText(bytes, Encoding::Auto, storage);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "\xD0\x90 00:00:10\r\n");  // byte-order mark skipped
    EXPECT_EQ(text->data(), bytes.data() + 3);  // no copy
}

// An empty optional stands for refused input, which is not the same as an accepted empty text.
struct PrepareCase {
    std::string_view name;
    std::string_view bytes;
    Encoding encoding;
    std::optional<std::string_view> text;
};

TEST(PrepareText, ChoosesTheEncoding) {
    // The same bytes appear under different encodings. AB cannot start a UTF-8 sequence, so AB C0
    // is decoded as Windows-1251 under Auto but refused under Utf8; D0 90 is a valid UTF-8 letter,
    // yet gives two characters when Windows-1251 is demanded.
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
        const auto text = tavrik::cli::prepareText(c.bytes, c.encoding, storage);
        // Compares the optionals themselves, so a refusal matches only an expected refusal and is
        // never dereferenced.
        EXPECT_EQ(text, c.text) << c.name;
    }
}

}  // namespace
