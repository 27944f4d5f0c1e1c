// UTF-8 checks shared within the files library: the wide-vector front of
// the validator in TextDecoding.cpp, and the check of one sequence.
#pragma once

#include <cstddef>
#include <string_view>

namespace tavrik::files::detail {

// How far the bytes are known to be valid UTF-8, checked 64 bytes at a time
// with AVX2 where the processor has it: the returned offset is the start of
// a character (or of a CR whose partner is not yet known), and every byte
// before it is well-formed. `loneBreaks` gets the number of CRs and LFs
// before that offset that are not part of a CR LF pair. The rest (the last
// bytes, or the block that holds a fault) is left to the byte-wise scanner,
// which also finds the exact place of an invalid byte. Returns 0 when the
// processor lacks AVX2.
std::size_t validUtf8Prefix(std::string_view bytes, std::size_t& loneBreaks);

// The length (1 to 4) of the well-formed UTF-8 sequence that starts at `p`,
// or 0 when it is ill-formed or cut off by `end`. Strict, after Unicode's
// table of well-formed byte sequences: no overlong forms, no surrogates,
// nothing above U+10FFFF.
inline std::size_t sequenceLength(const unsigned char* p, const unsigned char* end) {
    const unsigned char b = *p;
    const auto left = static_cast<std::size_t>(end - p);
    const auto continues = [&](std::size_t k) { return k < left && (p[k] & 0xC0) == 0x80; };
    if (b < 0x80) {
        return 1;
    }
    if (b >= 0xC2 && b <= 0xDF) {
        return continues(1) ? 2 : 0;
    }
    if (b >= 0xE0 && b <= 0xEF) {
        // The second byte's range rules out overlong forms (E0) and
        // surrogates (ED).
        const unsigned char lo = b == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = b == 0xED ? 0x9F : 0xBF;
        return left >= 3 && p[1] >= lo && p[1] <= hi && continues(2) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        // Overlong forms (F0) and code points above U+10FFFF (F4).
        const unsigned char lo = b == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = b == 0xF4 ? 0x8F : 0xBF;
        return left >= 4 && p[1] >= lo && p[1] <= hi && continues(2) && continues(3) ? 4 : 0;
    }
    return 0;
}

}  // namespace tavrik::files::detail
