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

inline bool isContinuation(unsigned char b) {
    return (b & 0xC0U) == 0x80U;
}

// Length in bytes of the character that starts at `pos`; pos < s.size().
inline std::size_t charLength(std::string_view s, std::size_t pos) {
    const auto b = static_cast<unsigned char>(s[pos]);
    if (b < 0x80U) {
        return 1;
    }
    std::size_t need = 0;
    if (b >= 0xC2U && b <= 0xDFU) {
        need = 2;
    } else if (b >= 0xE0U && b <= 0xEFU) {
        need = 3;
    } else if (b >= 0xF0U && b <= 0xF4U) {
        need = 4;
    } else {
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
