#include "TextEncoding1251.h"

#include <array>

namespace tavrik::documents {

namespace {

// The characters of the bytes 0x80..0xBF; 0 where the code page has none
// (0x98). 0xC0..0xFF are А..я in order, below 0x80 it is ASCII.
constexpr std::array<char16_t, 64> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

// The byte for `c`, or -1.
int byteFor(char32_t c) {
    if (c < 0x80) {
        return static_cast<int>(c);
    }
    if (c >= 0x0410 && c <= 0x044F) {
        return static_cast<int>(c - 0x0410 + 0xC0);
    }
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] != 0 && kHigh[i] == c) {
            return static_cast<int>(0x80 + i);
        }
    }
    return -1;
}

// Calls `each(codePoint, index)` for every character; stops when it returns false.
template <typename F>
void forEachCodePoint(const QString& text, F each) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        const qsizetype at = i;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() &&
            text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        if (!each(c, at)) {
            return;
        }
    }
}

}  // namespace

std::optional<UnfitCharacter> firstUnfitCharacter(const QString& text) {
    std::optional<UnfitCharacter> unfit;
    qsizetype line = 1;
    qsizetype column = 0;
    char32_t previous = 0;
    forEachCodePoint(text, [&](char32_t c, qsizetype) {
        if (c == U'\n' && previous == U'\r') {
            previous = c;
            return true;  // the LF of a CR LF: the break was counted at the CR
        }
        previous = c;
        if (c == U'\r' || c == U'\n') {
            ++line;
            column = 0;
            return true;
        }
        ++column;
        if (byteFor(c) < 0) {
            unfit = UnfitCharacter{c, line, column};
            return false;
        }
        return true;
    });
    return unfit;
}

QByteArray encodeWindows1251(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    forEachCodePoint(text, [&](char32_t c, qsizetype) {
        const int byte = byteFor(c);
        out.append(static_cast<char>(byte < 0 ? '?' : byte));
        return true;
    });
    return out;
}

}  // namespace tavrik::documents
