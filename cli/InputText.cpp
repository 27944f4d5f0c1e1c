#include "InputText.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <QFile>
#include <QFileInfo>

namespace tavrik::cli {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::size_t kReadChunk = std::size_t{1} << 20;

}  // namespace

InputFile::~InputFile() {
    close();
}

void InputFile::close() {
    if (map_ != nullptr) {
        file_.unmap(map_);
        map_ = nullptr;
    }
    file_.close();
    std::string().swap(buffer_);
    bytes_ = {};
}

bool InputFile::open(const QString& name, QString& error) {
    close();
    if (name == QLatin1String("-")) {
        if (!file_.open(stdin, QIODevice::ReadOnly)) {
            error = file_.errorString();
            return false;
        }
        return readAll(0, error);
    }
    if (name.isEmpty()) {
        error = QStringLiteral("empty file name");
        return false;
    }
    if (QFileInfo(name).isDir()) {
        error = QStringLiteral("is a directory");
        return false;
    }
    file_.setFileName(name);
    if (!file_.open(QIODevice::ReadOnly)) {
        error = file_.errorString();
        return false;
    }
    const qint64 size = file_.isSequential() ? 0 : file_.size();
    if (size > 0) {
        // Mapping a regular file costs a fraction of reading it into a buffer
        // (on this class of machine, a 100 MB read took longer than the
        // check itself), and a UTF-8 file with CR LF breaks is then handed to
        // the engine without any copy.
        map_ = file_.map(0, size);
        if (map_ != nullptr) {
            bytes_ = std::string_view(reinterpret_cast<const char*>(map_),
                                      static_cast<std::size_t>(size));
            return true;
        }
    }
    return readAll(size > 0 ? static_cast<std::size_t>(size) : 0, error);
}

// Reads the file to its end. `expected` is the size the file reports (0 for
// pipes and special files); the loop does not trust it.
bool InputFile::readAll(std::size_t expected, QString& error) {
    std::size_t used = 0;
    buffer_.resize(expected > 0 ? expected : kReadChunk);
    for (;;) {
        if (used == buffer_.size()) {
            buffer_.resize(buffer_.size() + std::max(kReadChunk, buffer_.size() / 2));
        }
        const qint64 got =
            file_.read(buffer_.data() + used, static_cast<qint64>(buffer_.size() - used));
        if (got < 0) {
            error = file_.errorString();
            return false;
        }
        if (got == 0) {
            break;
        }
        used += static_cast<std::size_t>(got);
    }
    buffer_.resize(used);
    bytes_ = buffer_;
    return true;
}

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

bool isContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

struct Utf8Scan {
    bool valid = true;
    std::size_t loneBreaks = 0;  // lone CRs and lone LFs, each to become CR LF
};

// Checks one character (or one CR LF pair) at `p` and steps over it;
// returns false for an ill-formed sequence. Strict UTF-8 after Unicode's
// table of well-formed byte sequences: no overlong forms, no surrogates,
// nothing above U+10FFFF.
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
    if (b >= 0xC2 && b <= 0xDF) {
        if (end - p < 2 || !isContinuation(p[1])) {
            return false;
        }
        p += 2;
        return true;
    }
    if (b >= 0xE0 && b <= 0xEF) {
        // The second byte's range rules out overlong forms (E0) and
        // surrogates (ED).
        const unsigned char lo = b == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = b == 0xED ? 0x9F : 0xBF;
        if (end - p < 3 || p[1] < lo || p[1] > hi || !isContinuation(p[2])) {
            return false;
        }
        p += 3;
        return true;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        // Overlong forms (F0) and code points above U+10FFFF (F4).
        const unsigned char lo = b == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = b == 0xF4 ? 0x8F : 0xBF;
        if (end - p < 4 || p[1] < lo || p[1] > hi || !isContinuation(p[2]) ||
            !isContinuation(p[3])) {
            return false;
        }
        p += 4;
        return true;
    }
    return false;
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
// through stepCharacter() until the end of that word.
Utf8Scan scanUtf8(std::string_view bytes) {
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
                scan.valid = false;
                return scan;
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
                return scan;
            }
        }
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

constexpr std::array<Utf8Form, 256> makeWindows1251Forms() {
    std::array<Utf8Form, 256> forms{};
    for (unsigned b = 0; b < 256; ++b) {
        const char16_t cp = b < 0x80 ? static_cast<char16_t>(b) : kWindows1251High[b - 0x80];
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

constexpr std::array<Utf8Form, 256> kWindows1251Forms = makeWindows1251Forms();

}  // namespace

void appendWindows1251AsUtf8(std::string& out, std::string_view bytes) {
    // Two passes: the exact size first, so the text is allocated once.
    std::size_t size = countLoneBreaks(bytes);
    for (const char c : bytes) {
        size += kWindows1251Forms[static_cast<unsigned char>(c)].size;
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
        const Utf8Form& form = kWindows1251Forms[b];
        std::memcpy(o, form.bytes.data(), 3);
        o += form.size;
    }
    out.resize(start + size);
}

std::optional<std::string_view> prepareText(std::string_view bytes, Encoding encoding,
                                            std::string& storage) {
    storage.clear();
    if (encoding != Encoding::Windows1251) {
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
    }
    appendWindows1251AsUtf8(storage, bytes);
    return std::string_view(storage);
}

}  // namespace tavrik::cli
