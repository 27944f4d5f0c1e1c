// Code-point stepping over UTF-8 bytes that may be invalid.
//
// One rule decides what a "character" is everywhere in the engine: a lead
// byte followed by the continuation bytes it announces is one character;
// any other byte (a stray continuation byte, a truncated sequence's lead,
// C0, C1, F5-FF) is a character of its own. ASCII bytes and lead bytes
// therefore always start a character, which is what lets the scanners
// search raw bytes for « » … ( ) and still land on character boundaries.
#pragma once

#include <cstddef>
#include <string_view>

namespace tavrik::utf8 {

// A run of byte values, both ends included.
struct ByteRange {
    unsigned char first;
    unsigned char last;
    constexpr bool holds(unsigned char b) const { return b >= first && b <= last; }
};

// The bytes that continue a character, and the lead bytes of characters of
// two, three and four bytes. Every reader of characters (the stepping below,
// the pass's byte classes, the place index) takes them from here.
inline constexpr ByteRange kContinuation{0x80, 0xBF};
inline constexpr ByteRange kLead2{0xC2, 0xDF};
inline constexpr ByteRange kLead3{0xE0, 0xEF};
inline constexpr ByteRange kLead4{0xF0, 0xF4};

constexpr bool isContinuation(unsigned char b) {
    return kContinuation.holds(b);
}

// The bytes a character that starts with `b` announces: 1 for ASCII and
// for a byte that leads no character.
constexpr std::size_t announced(unsigned char b) {
    return kLead2.holds(b) ? 2 : kLead3.holds(b) ? 3 : kLead4.holds(b) ? 4 : 1;
}

// Length in bytes of the character that starts at `pos`; pos < s.size().
inline std::size_t charLength(std::string_view s, std::size_t pos) {
    const std::size_t need = announced(static_cast<unsigned char>(s[pos]));
    if (need == 1) {
        return 1;
    }
    if (need > s.size() - pos) {
        return 1;
    }
    for (std::size_t i = 1; i < need; ++i) {
        if (!isContinuation(static_cast<unsigned char>(s[pos + i]))) {
            return 1;
        }
    }
    return need;
}

// Start of the character that ends right before `pos`, which must be a
// character start with 0 < pos <= s.size(). Agrees with charLength().
inline std::size_t previousStart(std::string_view s, std::size_t pos) {
    const std::size_t limit = pos > 4 ? pos - 4 : 0;
    std::size_t k = pos - 1;
    while (k > limit && isContinuation(static_cast<unsigned char>(s[k]))) {
        --k;
    }
    if (!isContinuation(static_cast<unsigned char>(s[k])) && k + charLength(s, k) == pos) {
        return k;
    }
    return pos - 1;
}

// Number of characters in s.
inline std::size_t length(std::string_view s) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < s.size(); pos += charLength(s, pos)) {
        ++count;
    }
    return count;
}

// The first `count` characters of s (all of s when it has fewer).
inline std::string_view prefix(std::string_view s, std::size_t count) {
    std::size_t pos = 0;
    for (; count > 0 && pos < s.size(); --count) {
        pos += charLength(s, pos);
    }
    return s.substr(0, pos);
}

}  // namespace tavrik::utf8
