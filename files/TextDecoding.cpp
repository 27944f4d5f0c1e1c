#include "TextDecoding.h"

#include "Utf8Prefix.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace tavrik::files {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

}  // namespace

std::string_view skipUtf8Bom(std::string_view bytes) {
    if (bytes.starts_with(kUtf8Bom)) {
        bytes.remove_prefix(kUtf8Bom.size());
    }
    return bytes;
}

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// True when some byte of `word` equals `byte` (the classic "has zero byte"
// test applied to word ^ byte-pattern).
constexpr bool hasByte(std::uint64_t word, unsigned char byte) {
    const std::uint64_t x = word ^ (kOnes * byte);
    return ((x - kOnes) & ~x & kHighBits) != 0;
}

// Eight bytes without CR or LF: no line break to check or change.
bool noBreakInWord(const unsigned char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return !hasByte(word, '\n') && !hasByte(word, '\r');
}

struct Utf8Scan {
    bool valid = true;
    std::size_t loneBreaks = 0;  // lone CRs and lone LFs, each to become CR LF
    std::size_t failedAt = 0;    // when not valid: offset of the first invalid byte
};

// Checks one character (or one CR LF pair) at `p` and steps over it;
// returns false for an ill-formed sequence.
bool stepCharacter(const unsigned char*& p, const unsigned char* end, Utf8Scan& scan) {
    const unsigned char b = *p;
    if (b < 0x80) {
        if (b == '\r' && end - p >= 2 && p[1] == '\n') {
            p += 2;
            return true;
        }
        if (b == '\r' || b == '\n') {
            ++scan.loneBreaks;
        }
        ++p;
        return true;
    }
    const std::size_t length = detail::sequenceLength(p, end);
    p += length;
    return length != 0;
}

// One pass over the bytes: strict UTF-8 validation and the count of line
// breaks that are not CR LF. Written out rather than calling Qt's validator,
// which measured about 200 MB/s on Cyrillic text here (slower than the whole
// check) and would need a second pass for the line breaks.
//
// Russian text is ASCII and two-byte sequences. Eight bytes at a time, a word
// made only of those, without CR, LF or the overlong leads C0/C1, is valid
// when its continuation bytes are exactly the bytes after its lead bytes (a
// lead in the last byte carries over into the next word). Anything else goes
// through stepCharacter() until the end of that word, which also finds the
// exact place of an invalid byte.
Utf8Scan scanBytes(std::string_view bytes) {
    Utf8Scan scan;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        std::uint64_t carry = 0;  // bit 7: the previous word ended in a lead byte
        while (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, sizeof w);
            // Bits 7, 6 and 5 of every byte, each moved to bit 7.
            const std::uint64_t bit7 = w & kHighBits;
            const std::uint64_t bit6 = (w << 1) & kHighBits;
            const std::uint64_t bit5 = (w << 2) & kHighBits;
            if ((bit7 & bit6 & bit5) != 0 || hasByte(w, '\n') || hasByte(w, '\r') ||
                hasByte(w, 0xC0) || hasByte(w, 0xC1)) {
                break;  // three- or four-byte leads, line breaks, overlong leads
            }
            const std::uint64_t continuations = bit7 & ~bit6;
            const std::uint64_t leads = bit7 & bit6;
            if (continuations != ((leads << 8) | carry)) {
                break;  // stepCharacter() finds the exact byte
            }
            carry = leads >> 56;
            p += 8;
        }
        if (carry != 0) {
            --p;  // back to the lead byte, for stepCharacter() to see it whole
        }
        const auto* const wordEnd = end - p > 8 ? p + 8 : end;
        while (p < wordEnd) {
            if (!stepCharacter(p, end, scan)) {
                scan.valid = false;
                scan.failedAt = static_cast<std::size_t>(
                    p - reinterpret_cast<const unsigned char*>(bytes.data()));
                return scan;
            }
        }
    }
    return scan;
}

// The wide-vector check first, as far as it gets; scanBytes() from there.
Utf8Scan scanUtf8(std::string_view bytes) {
    std::size_t loneBreaks = 0;
    const std::size_t checked = detail::validUtf8Prefix(bytes, loneBreaks);
    Utf8Scan scan = scanBytes(bytes.substr(checked));
    scan.loneBreaks += loneBreaks;
    if (!scan.valid) {
        scan.failedAt += checked;
    }
    return scan;
}

// Counts CRs and LFs that do not form a CR LF pair.
std::size_t countLoneBreaks(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    std::size_t lone = 0;
    while (p < end) {
        if (end - p >= 8 && noBreakInWord(p)) {
            p += 8;
            continue;
        }
        if (*p == '\r') {
            if (end - p >= 2 && p[1] == '\n') {
                p += 2;
                continue;
            }
            ++lone;
        } else if (*p == '\n') {
            ++lone;
        }
        ++p;
    }
    return lone;
}

// Copies `text` to `out`, which has room for it plus one byte per lone break,
// writing every break as CR LF. Returns the end of what was written.
char* copyWithCrLf(char* out, std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p < end) {
        if (end - p >= 8 && noBreakInWord(p)) {
            std::memcpy(out, p, 8);
            out += 8;
            p += 8;
            continue;
        }
        if (*p == '\r' || *p == '\n') {
            *out++ = '\r';
            *out++ = '\n';
            p += (*p == '\r' && end - p >= 2 && p[1] == '\n') ? 2 : 1;
        } else {
            *out++ = static_cast<char>(*p++);
        }
    }
    return out;
}

void appendWithCrLf(std::string& out, std::string_view text, std::size_t loneBreaks) {
    const std::size_t start = out.size();
    out.resize(start + text.size() + loneBreaks);
    char* const written = copyWithCrLf(out.data() + start, text);
    out.resize(static_cast<std::size_t>(written - out.data()));
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
    return scanUtf8(bytes).valid;
}

bool isPlainUtf8(std::string_view bytes) {
    const Utf8Scan scan = scanUtf8(bytes);
    return scan.valid && scan.loneBreaks == 0;
}

bool hasOnlyCrLfBreaks(std::string_view bytes) {
    return countLoneBreaks(bytes) == 0;
}

void appendWithCrLf(std::string& out, std::string_view text) {
    appendWithCrLf(out, text, countLoneBreaks(text));
}

namespace {

// Windows-1251 bytes 0x80-0xFF as Unicode code points (0x98 is unassigned in
// the code page and passes through as U+0098, as the WHATWG encoding standard
// reads it). A table of our own because Qt's converters know only the UTF
// encodings and Latin-1 unless Qt is built with ICU, which Debian's is not
// guaranteed to be; the code page is small and fixed.
constexpr std::array<char16_t, 128> kWindows1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  //
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  //
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  //
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  //
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  //
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  //
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  //
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  //
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  //
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  //
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  //
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  //
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  //
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  //
};

// The UTF-8 form of every byte of the code page, built once from the table.
struct Utf8Form {
    std::array<char, 3> bytes{};
    std::uint8_t size = 0;
};

// KOI8-R and code page 866, as the WHATWG encoding standard has them.
constexpr std::array<char16_t, 128> kKoi8RHigh = {
    0x2500, 0x2502, 0x250C, 0x2510, 0x2514, 0x2518, 0x251C, 0x2524,  //
    0x252C, 0x2534, 0x253C, 0x2580, 0x2584, 0x2588, 0x258C, 0x2590,  //
    0x2591, 0x2592, 0x2593, 0x2320, 0x25A0, 0x2219, 0x221A, 0x2248,  //
    0x2264, 0x2265, 0x00A0, 0x2321, 0x00B0, 0x00B2, 0x00B7, 0x00F7,  //
    0x2550, 0x2551, 0x2552, 0x0451, 0x2553, 0x2554, 0x2555, 0x2556,  //
    0x2557, 0x2558, 0x2559, 0x255A, 0x255B, 0x255C, 0x255D, 0x255E,  //
    0x255F, 0x2560, 0x2561, 0x0401, 0x2562, 0x2563, 0x2564, 0x2565,  //
    0x2566, 0x2567, 0x2568, 0x2569, 0x256A, 0x256B, 0x256C, 0x00A9,  //
    0x044E, 0x0430, 0x0431, 0x0446, 0x0434, 0x0435, 0x0444, 0x0433,  //
    0x0445, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E,  //
    0x043F, 0x044F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0436, 0x0432,  //
    0x044C, 0x044B, 0x0437, 0x0448, 0x044D, 0x0449, 0x0447, 0x044A,  //
    0x042E, 0x0410, 0x0411, 0x0426, 0x0414, 0x0415, 0x0424, 0x0413,  //
    0x0425, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E,  //
    0x041F, 0x042F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0416, 0x0412,  //
    0x042C, 0x042B, 0x0417, 0x0428, 0x042D, 0x0429, 0x0427, 0x042A,  //
};
constexpr std::array<char16_t, 128> kCp866High = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  //
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  //
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  //
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  //
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  //
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  //
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  //
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  //
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  //
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,  //
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,  //
};

constexpr std::array<Utf8Form, 256> makeForms(const std::array<char16_t, 128>& high) {
    std::array<Utf8Form, 256> forms{};
    for (unsigned b = 0; b < 256; ++b) {
        const char16_t cp = b < 0x80 ? static_cast<char16_t>(b) : high[b - 0x80];
        Utf8Form& form = forms[b];
        if (cp < 0x80) {
            form.bytes[0] = static_cast<char>(cp);
            form.size = 1;
        } else if (cp < 0x800) {
            form.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
            form.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
            form.size = 2;
        } else {
            form.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
            form.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            form.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
            form.size = 3;
        }
    }
    return forms;
}

constexpr std::array<Utf8Form, 256> kWindows1251Forms = makeForms(kWindows1251High);
constexpr std::array<Utf8Form, 256> kKoi8RForms = makeForms(kKoi8RHigh);
constexpr std::array<Utf8Form, 256> kCp866Forms = makeForms(kCp866High);

const std::array<char16_t, 128>& highHalf(TextEncoding encoding) {
    return encoding == TextEncoding::Koi8R   ? kKoi8RHigh
           : encoding == TextEncoding::Cp866 ? kCp866High
                                             : kWindows1251High;
}

// How likely each lower-case Russian letter is in running text, per
// thousand letters (а..я, then ё).
constexpr std::array<double, 33> kLetterFrequency = {
    80.1, 15.9, 45.4, 17.0,  29.8, 84.5, 9.4,  16.5, 73.5, 12.1, 34.9,
    44.0, 32.1, 67.0, 109.7, 28.1, 47.3, 54.7, 62.6, 26.2, 2.6,  9.7,
    4.8,  14.4, 7.3,  3.6,   0.4,  19.0, 17.4, 3.2,  6.4,  20.1, 0.4};

}  // namespace

void appendWindows1251AsUtf8(std::string& out, std::string_view bytes) {
    appendSingleByteAsUtf8(out, bytes, TextEncoding::Windows1251);
}

std::optional<TextEncoding> guessCyrillic(std::string_view bytes) {
    // The log-likelihood of the bytes at or above 0x80 as the letters of
    // Russian text, in each encoding: a lower-case letter by its frequency,
    // a capital ten times less likely, anything else (punctuation, box
    // drawing) rarer still.
    static const auto scores = [] {
        std::array<std::array<double, 128>, 3> s{};
        const TextEncoding encodings[] = {TextEncoding::Windows1251, TextEncoding::Koi8R,
                                          TextEncoding::Cp866};
        for (std::size_t e = 0; e < 3; ++e) {
            const auto& high = highHalf(encodings[e]);
            for (std::size_t b = 0; b < 128; ++b) {
                const char16_t c = high[b];
                double score = std::log(0.002);
                if (c >= 0x0430 && c <= 0x044F) {
                    score = std::log(kLetterFrequency[c - 0x0430] / 1000.0);
                } else if (c == 0x0451) {
                    score = std::log(kLetterFrequency[32] / 1000.0);
                } else if (c >= 0x0410 && c <= 0x042F) {
                    score = std::log(kLetterFrequency[c - 0x0410] / 10000.0);
                } else if (c == 0x0401) {
                    score = std::log(kLetterFrequency[32] / 10000.0);
                }
                s[e][b] = score;
            }
        }
        return s;
    }();
    std::array<double, 3> total{};
    std::size_t counted = 0;
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            continue;
        }
        ++counted;
        for (std::size_t e = 0; e < 3; ++e) {
            total[e] += scores[e][b - 0x80];
        }
    }
    const std::size_t best =
        static_cast<std::size_t>(std::max_element(total.begin(), total.end()) - total.begin());
    double second = -std::numeric_limits<double>::infinity();
    for (std::size_t e = 0; e < 3; ++e) {
        if (e != best) {
            second = std::max(second, total[e]);
        }
    }
    // A few dozen letters, and a likelihood a thousand times (e^7) that of
    // the runner-up: a Russian sentence in the wrong table is mostly
    // capitals and rare letters, far below that.
    constexpr std::size_t kFewest = 24;
    constexpr double kMargin = 7.0;
    if (counted < kFewest || total[best] - second < kMargin) {
        return std::nullopt;
    }
    constexpr TextEncoding kOrder[] = {TextEncoding::Windows1251, TextEncoding::Koi8R,
                                       TextEncoding::Cp866};
    return kOrder[best];
}

void appendSingleByteAsUtf8(std::string& out, std::string_view bytes, TextEncoding encoding) {
    const std::array<Utf8Form, 256>& forms = encoding == TextEncoding::Koi8R   ? kKoi8RForms
                                             : encoding == TextEncoding::Cp866 ? kCp866Forms
                                                                               : kWindows1251Forms;
    // Two passes: the exact size first, so the text is allocated once.
    std::size_t size = countLoneBreaks(bytes);
    for (const char c : bytes) {
        size += forms[static_cast<unsigned char>(c)].size;
    }
    const std::size_t start = out.size();
    // Two spare bytes let every character be written as one 3-byte copy.
    out.resize(start + size + 2);
    char* o = out.data() + start;
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == '\r' || b == '\n') {
            *o++ = '\r';
            *o++ = '\n';
            if (b == '\r' && i + 1 < n && bytes[i + 1] == '\n') {
                ++i;
            }
            continue;
        }
        const Utf8Form& form = forms[b];
        std::memcpy(o, form.bytes.data(), 3);
        o += form.size;
    }
    out.resize(start + size);
}

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// Lead bytes in valid UTF-8: one per multi-byte sequence.
std::int64_t countLeads(std::string_view valid) {
    std::int64_t leads = 0;
    for (const char c : valid) {
        leads += static_cast<unsigned char>(c) >= 0xC0 ? 1 : 0;
    }
    return leads;
}

struct Utf8Census {
    std::int64_t multiByte = 0;  // valid sequences of two to four bytes
    std::int64_t invalid = 0;    // bytes that start no valid sequence
    std::size_t firstBad = 0;
};

// Counts, over bytes that are not valid UTF-8 as a whole, the valid
// multi-byte sequences and the invalid bytes: the evidence for reading the
// text as UTF-8 with replacements or as Windows-1251.
Utf8Census censusUtf8(std::string_view bytes) {
    Utf8Census census;
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const std::string_view rest = bytes.substr(offset);
        const Utf8Scan scan = scanUtf8(rest);
        if (scan.valid) {
            census.multiByte += countLeads(rest);
            break;
        }
        census.multiByte += countLeads(rest.substr(0, scan.failedAt));
        if (census.invalid == 0) {
            census.firstBad = offset + scan.failedAt;
        }
        ++census.invalid;
        offset += scan.failedAt + 1;
    }
    return census;
}

enum class Counting : std::uint8_t { Utf8, Bytes, Utf16Le, Utf16Be };

// Line and column of the byte at `offset`, counted over the bytes before it.
TextPlace placeOf(std::string_view bytes, std::size_t offset, Counting counting) {
    TextPlace place{1, 1};
    const std::size_t unit = counting == Counting::Utf16Le || counting == Counting::Utf16Be ? 2 : 1;
    bool afterCr = false;
    for (std::size_t i = 0; i + unit <= offset; i += unit) {
        std::uint32_t c = static_cast<unsigned char>(bytes[i]);
        if (counting == Counting::Utf16Le) {
            c |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        } else if (counting == Counting::Utf16Be) {
            c = (c << 8) | static_cast<unsigned char>(bytes[i + 1]);
        }
        if (c == '\n' && afterCr) {
            afterCr = false;  // the LF of a CR LF: the break is counted already
            continue;
        }
        afterCr = c == '\r';
        if (c == '\r' || c == '\n') {
            ++place.line;
            place.column = 1;
            continue;
        }
        const bool continuation = counting == Counting::Utf8 ? (c & 0xC0) == 0x80
                                  : unit == 2                ? (c >= 0xDC00 && c <= 0xDFFF)
                                                             : false;
        if (!continuation) {
            ++place.column;
        }
    }
    return place;
}

void appendCodePoint(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

std::string_view encodingName(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf8:
            return "utf-8";
        case TextEncoding::Utf16Le:
            return "utf-16le";
        case TextEncoding::Utf16Be:
            return "utf-16be";
        case TextEncoding::Windows1251:
            return "windows-1251";
        case TextEncoding::Koi8R:
            return "koi8-r";
        case TextEncoding::Cp866:
            return "cp866";
    }
    return "utf-8";
}

std::optional<Encoding> encodingFromName(std::string_view name) {
    std::string lower;
    for (const char c : name) {
        lower += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    static const std::pair<std::string_view, Encoding> kNames[] = {
        {"auto", Encoding::Auto},          {"utf-8", Encoding::Utf8},
        {"utf8", Encoding::Utf8},          {"utf-16", Encoding::Utf16},
        {"utf16", Encoding::Utf16},        {"utf-16le", Encoding::Utf16Le},
        {"utf16le", Encoding::Utf16Le},    {"utf-16be", Encoding::Utf16Be},
        {"utf16be", Encoding::Utf16Be},    {"windows-1251", Encoding::Windows1251},
        {"cp1251", Encoding::Windows1251}, {"koi8-r", Encoding::Koi8R},
        {"koi8r", Encoding::Koi8R},        {"cp866", Encoding::Cp866},
        {"ibm866", Encoding::Cp866},       {"866", Encoding::Cp866},
        {"csibm866", Encoding::Cp866},     {"x-cp1251", Encoding::Windows1251},
        {"koi8", Encoding::Koi8R},         {"koi8_r", Encoding::Koi8R},
        {"cskoi8r", Encoding::Koi8R},      {"unicode-1-1-utf-8", Encoding::Utf8}};
    for (const auto& [known, encoding] : kNames) {
        if (lower == known) {
            return encoding;
        }
    }
    return std::nullopt;
}

bool looksLikeUtf16(std::string_view bytes, bool& bigEndian) {
    bytes = bytes.substr(0, std::min<std::size_t>(bytes.size(), 1 << 16) & ~std::size_t{1});
    std::size_t zeros[2] = {0, 0};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        zeros[i % 2] += bytes[i] == '\0' ? 1 : 0;
    }
    const std::size_t units = bytes.size() / 2;
    // Russian text in UTF-16 has a zero high byte in its spaces, digits and
    // punctuation: far more than one unit in twenty, while the low bytes
    // are zero only in a few rare characters.
    for (const bool big : {false, true}) {
        const std::size_t high = zeros[big ? 0 : 1];
        const std::size_t low = zeros[big ? 1 : 0];
        if (high >= 3 && high * 20 >= units && low * 10 <= high) {
            bigEndian = big;
            return true;
        }
    }
    return false;
}

std::int64_t appendUtf8Replacing(std::string& out, std::string_view bytes, std::size_t& firstBad) {
    std::int64_t replaced = 0;
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const std::string_view rest = bytes.substr(offset);
        const Utf8Scan scan = scanUtf8(rest);
        if (scan.valid) {
            appendWithCrLf(out, rest, scan.loneBreaks);
            break;
        }
        appendWithCrLf(out, rest.substr(0, scan.failedAt));
        out.append(kReplacement);
        if (replaced == 0) {
            firstBad = offset + scan.failedAt;
        }
        ++replaced;
        offset += scan.failedAt + 1;
    }
    return replaced;
}

std::int64_t appendUtf16AsUtf8(std::string& out, std::string_view bytes, bool bigEndian,
                               std::size_t& firstBad) {
    std::int64_t replaced = 0;
    auto bad = [&](std::size_t offset) {
        if (replaced == 0) {
            firstBad = offset;
        }
        ++replaced;
        out.append(kReplacement);
    };
    const std::size_t n = bytes.size() / 2;
    auto unitAt = [&](std::size_t i) -> std::uint32_t {
        const auto a = static_cast<unsigned char>(bytes[2 * i]);
        const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
        return bigEndian ? (std::uint32_t{a} << 8) | b : (std::uint32_t{b} << 8) | a;
    };
    out.reserve(out.size() + bytes.size() + bytes.size() / 2);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t u = unitAt(i);
        if (u == '\r' || u == '\n') {
            out.append("\r\n");
            if (u == '\r' && i + 1 < n && unitAt(i + 1) == '\n') {
                ++i;
            }
        } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && unitAt(i + 1) >= 0xDC00 &&
                   unitAt(i + 1) <= 0xDFFF) {
            appendCodePoint(out, 0x10000 + ((u - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            bad(2 * i);
        } else {
            appendCodePoint(out, u);
        }
    }
    if (bytes.size() % 2 != 0) {
        bad(bytes.size() - 1);
    }
    return replaced;
}

std::optional<std::string_view> decodeText(std::string_view bytes, Encoding encoding,
                                           std::string& storage, DecodeReport& report) {
    storage.clear();
    report = DecodeReport{};
    const bool utf8Bom = bytes.starts_with(kUtf8Bom);
    const bool leBom = bytes.starts_with("\xFF\xFE");
    const bool beBom = bytes.starts_with("\xFE\xFF");

    bool bigEndian = beBom;
    bool utf16 = encoding == Encoding::Utf16 || encoding == Encoding::Utf16Le ||
                 encoding == Encoding::Utf16Be || (encoding == Encoding::Auto && (leBom || beBom));
    if (encoding == Encoding::Utf16Le || encoding == Encoding::Utf16Be) {
        bigEndian = encoding == Encoding::Utf16Be;
    } else if ((encoding == Encoding::Utf16 && !leBom && !beBom) ||
               (encoding == Encoding::Auto && !utf16 && !utf8Bom)) {
        bool big = false;
        if (looksLikeUtf16(bytes, big)) {
            utf16 = true;
            bigEndian = big;
            report.utf16WithoutBom = encoding == Encoding::Auto;
        }
    }
    if (utf16) {
        const bool bom = bigEndian ? beBom : leBom;
        const std::string_view body = bom ? bytes.substr(2) : bytes;
        report.encoding = bigEndian ? TextEncoding::Utf16Be : TextEncoding::Utf16Le;
        std::size_t firstBad = 0;
        report.replaced = appendUtf16AsUtf8(storage, body, bigEndian, firstBad);
        if (report.replaced > 0) {
            report.firstBad =
                placeOf(body, firstBad, bigEndian ? Counting::Utf16Be : Counting::Utf16Le);
        }
        return std::string_view(storage);
    }

    TextEncoding singleByte = TextEncoding::Windows1251;
    if (encoding == Encoding::Koi8R) {
        singleByte = TextEncoding::Koi8R;
    } else if (encoding == Encoding::Cp866) {
        singleByte = TextEncoding::Cp866;
    } else if (encoding != Encoding::Windows1251) {
        const std::string_view body = skipUtf8Bom(bytes);
        const Utf8Scan scan = scanUtf8(body);
        if (scan.valid) {
            if (scan.loneBreaks == 0) {
                return body;
            }
            appendWithCrLf(storage, body, scan.loneBreaks);
            return std::string_view(storage);
        }
        if (encoding == Encoding::Utf8) {
            return std::nullopt;
        }
        // A UTF-8 byte-order mark decides; without one, UTF-8 wins when its
        // valid multi-byte sequences outnumber the invalid bytes. Single-byte
        // Cyrillic is almost all invalid bytes, so a few stray bytes in a
        // UTF-8 text and a Cyrillic code page's text are far apart.
        const Utf8Census census = utf8Bom ? Utf8Census{} : censusUtf8(body);
        if (utf8Bom || census.multiByte > census.invalid) {
            std::size_t firstBad = 0;
            report.replaced = appendUtf8Replacing(storage, body, firstBad);
            report.firstBad = placeOf(body, firstBad, Counting::Utf8);
            return std::string_view(storage);
        }
        report.fallback = true;
        report.firstBad = placeOf(bytes, census.firstBad, Counting::Bytes);
        // A megabyte of text tells as well as the whole, at a fraction of
        // the time.
        const auto guessed = guessCyrillic(bytes.substr(0, std::size_t{1} << 20));
        report.undecided = !guessed;
        singleByte = guessed.value_or(TextEncoding::Windows1251);
    }
    report.encoding = singleByte;
    appendSingleByteAsUtf8(storage, bytes, singleByte);
    return std::string_view(storage);
}

std::optional<std::string_view> prepareText(std::string_view bytes, Encoding encoding,
                                            std::string& storage) {
    DecodeReport report;
    return decodeText(bytes, encoding, storage, report);
}

std::string warningMessage(std::string_view fileName, const DecodeReport& report) {
    if (!report.hasWarning()) {
        return {};
    }
    const std::string place = "line " + std::to_string(report.firstBad.line) + ", column " +
                              std::to_string(report.firstBad.column);
    std::string message(fileName);
    const std::string name(encodingName(report.encoding));
    if (report.fallback) {
        message +=
            ": not UTF-8 (the first invalid byte at " + place + "), read as " + name +
            (report.undecided ? " (too little Russian text to tell it from koi8-r and cp866)"
                              : " (its letters make Russian text as no other of windows-1251, "
                                "koi8-r and cp866 does)");
        return message;
    }
    if (report.utf16WithoutBom && report.replaced == 0) {
        return message + ": read as " + name + " (no byte-order mark; every other byte is zero)";
    }
    const bool utf16 =
        report.encoding == TextEncoding::Utf16Le || report.encoding == TextEncoding::Utf16Be;
    message += ": read as " + std::string(encodingName(report.encoding)) + ", " +
               std::to_string(report.replaced) + (utf16 ? " invalid code unit" : " invalid byte") +
               (report.replaced == 1 ? "" : "s") + " replaced by U+FFFD (the first at " + place +
               ")";
    return message;
}

std::string validUtf8(std::string_view bytes) {
    if (isValidUtf8(bytes)) {
        return std::string(bytes);
    }
    std::string out;
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const std::string_view rest = bytes.substr(offset);
        const Utf8Scan scan = scanUtf8(rest);
        if (scan.valid) {
            out.append(rest);
            break;
        }
        out.append(rest.substr(0, scan.failedAt));
        out.append(kReplacement);
        offset += scan.failedAt + 1;
    }
    return out;
}

}  // namespace tavrik::files
