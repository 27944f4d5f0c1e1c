// Counting and searching bytes a vector at a time agrees with doing it a
// byte at a time, across block edges and the counters' roll-over.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>

#include "bytecount.h"
#include "tavrik/textplace.h"

namespace {

using tavrik::detail::ByteTally;

// Letters of one to four bytes, line breaks of both kinds, digits, and
// stray bytes that a valid text would not hold.
std::string mixedText(std::size_t size, unsigned seed) {
    static const char* const kPieces[] = {"a", "я",    "€",    "😀",    "\n", "\r\n", "7",
                                          " ", "\x80", "\xC0", "\xFF", "ё",  "09",   "\r"};
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < size) {
        text += kPieces[random() % std::size(kPieces)];
    }
    text.resize(size);
    return text;
}

ByteTally byteByByte(std::string_view s) {
    ByteTally tally;
    for (const char c : s) {
        tavrik::detail::tallyByte(static_cast<unsigned char>(c), tally);
    }
    return tally;
}

TEST(ByteCount, TallyAgreesWithOneByteAtATime) {
    // 4096 + 17 bytes: past the 255 blocks a byte counter holds, also where
    // every byte counts (line feeds only, continuation bytes only).
    std::string cyrillic;
    while (cyrillic.size() < 4096 + 64) {
        cyrillic += "я";
    }
    for (const std::string& text :
         {mixedText(4096 + 17 + 64, 1), std::string(4096 + 64, '\n'), cyrillic}) {
        for (const std::size_t begin : {0UL, 1UL, 15UL, 16UL, 33UL}) {
            for (const std::size_t length :
                 {0UL, 1UL, 15UL, 16UL, 17UL, 31UL, 4079UL, 4080UL, 4096UL + 17}) {
                const std::string_view run = std::string_view(text).substr(begin, length);
                const ByteTally fast =
                    tavrik::detail::tallyBytes(run.data(), run.data() + run.size());
                const ByteTally slow = byteByByte(run);
                EXPECT_EQ(fast.starts, slow.starts) << begin << '+' << length;
                EXPECT_EQ(fast.lineFeeds, slow.lineFeeds) << begin << '+' << length;
                EXPECT_EQ(fast.returns, slow.returns) << begin << '+' << length;
            }
        }
    }
}

TEST(ByteCount, FindsTheFirstDigit) {
    // Bytes just outside '0'..'9' on both sides, and a digit at each place
    // of a block.
    std::string text(40, '/');
    for (std::size_t i = 0; i < text.size(); i += 2) {
        text[i] = ':';
    }
    const char* const end = text.data() + text.size();
    EXPECT_EQ(tavrik::detail::findDigit(text.data(), end), end);
    for (std::size_t at = 0; at < text.size(); ++at) {
        std::string withDigit = text;
        withDigit[at] = at % 2 == 0 ? '0' : '9';
        const char* const begin = withDigit.data();
        EXPECT_EQ(tavrik::detail::findDigit(begin, begin + withDigit.size()) - begin,
                  static_cast<std::ptrdiff_t>(at));
        EXPECT_EQ(tavrik::detail::findDigit(begin, begin + at) - begin,
                  static_cast<std::ptrdiff_t>(at));
    }
}

TEST(ByteCount, PlaceWalkerAgreesWithOneByteAtATime) {
    const std::string text = mixedText(9000, 2);
    tavrik::PlaceWalker walker(text);
    tavrik::TextPlace expected;
    std::size_t walked = 0;
    std::mt19937 random(3);
    for (std::size_t at = 0; at <= text.size(); at += random() % 700) {
        for (; walked < at; ++walked) {
            const auto c = static_cast<unsigned char>(text[walked]);
            if ((c & 0xC0U) == 0x80U) {
                continue;
            }
            ++expected.offset;
            expected.column = c == '\n' ? 1 : expected.column + 1;
            expected.line += c == '\n';
        }
        const tavrik::TextPlace place = walker.at(at);
        EXPECT_EQ(place.offset, expected.offset) << at;
        EXPECT_EQ(place.line, expected.line) << at;
        EXPECT_EQ(place.column, expected.column) << at;
    }
}

}  // namespace
