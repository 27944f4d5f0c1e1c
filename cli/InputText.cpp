#include "InputText.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>

namespace tavrik::cli {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::size_t kReadChunk = std::size_t{1} << 20;

// Reads `file` to its end, appending to `bytes`. `expected` is the size the
// file reports (0 for pipes and special files); the loop does not trust it.
bool readAll(QFile& file, std::string& bytes, std::size_t expected, QString& error) {
    std::size_t used = bytes.size();
    bytes.resize(used + (expected > 0 ? expected : kReadChunk));
    for (;;) {
        if (used == bytes.size()) {
            bytes.resize(bytes.size() + std::max(kReadChunk, bytes.size() / 2));
        }
        const qint64 got = file.read(bytes.data() + used, static_cast<qint64>(bytes.size() - used));
        if (got < 0) {
            error = file.errorString();
            return false;
        }
        if (got == 0) {
            break;
        }
        used += static_cast<std::size_t>(got);
    }
    bytes.resize(used);
    return true;
}

}  // namespace

bool readInput(const QString& name, std::string& bytes, QString& error) {
    bytes.clear();
    QFile file;
    if (name == QLatin1String("-")) {
        if (!file.open(stdin, QIODevice::ReadOnly)) {
            error = file.errorString();
            return false;
        }
        return readAll(file, bytes, 0, error);
    }
    const QFileInfo info(name);
    if (info.isDir()) {
        error = QStringLiteral("is a directory");
        return false;
    }
    file.setFileName(name);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    const qint64 size = file.isSequential() ? 0 : file.size();
    return readAll(file, bytes, size > 0 ? static_cast<std::size_t>(size) : 0, error);
}

std::string_view skipUtf8Bom(std::string_view bytes) {
    if (bytes.starts_with(kUtf8Bom)) {
        bytes.remove_prefix(kUtf8Bom.size());
    }
    return bytes;
}

bool isValidUtf8(std::string_view bytes) {
    // Qt's validator is strict (overlong forms, surrogates and code points
    // above U+10FFFF are rejected) and fast on ASCII runs.
    return QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())).isValidUtf8();
}

bool hasOnlyCrLfBreaks(std::string_view bytes) {
    // Every LF must follow a CR, and there must be no other CR: then the CR
    // count equals the LF count. memchr keeps both passes quick on long lines.
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    std::size_t lineFeeds = 0;
    for (const char* p = begin;
         (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))));
         ++p) {
        if (p == begin || p[-1] != '\r') {
            return false;
        }
        ++lineFeeds;
    }
    std::size_t carriageReturns = 0;
    for (const char* p = begin;
         (p = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p))));
         ++p) {
        ++carriageReturns;
    }
    return carriageReturns == lineFeeds;
}

void appendWithCrLf(std::string& out, std::string_view text) {
    out.reserve(out.size() + text.size() + text.size() / 16);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t brk = text.find_first_of("\r\n", start);
        if (brk == std::string_view::npos) {
            out.append(text.substr(start));
            return;
        }
        out.append(text.substr(start, brk - start));
        out.append("\r\n");
        start = brk + 1;
        if (text[brk] == '\r' && start < text.size() && text[start] == '\n') {
            ++start;
        }
    }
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

void appendUtf8(std::string& out, char16_t cp) {
    if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

void appendWindows1251AsUtf8(std::string& out, std::string_view bytes) {
    // Cyrillic text doubles in UTF-8; one reservation covers the common case.
    out.reserve(out.size() + 2 * bytes.size() + bytes.size() / 16);
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0x80) {
            appendUtf8(out, kWindows1251High[b - 0x80]);
        } else if (b == '\r') {
            out.append("\r\n");
            if (i + 1 < n && bytes[i + 1] == '\n') {
                ++i;
            }
        } else if (b == '\n') {
            out.append("\r\n");
        } else {
            out.push_back(static_cast<char>(b));
        }
    }
}

std::optional<std::string_view> prepareText(std::string_view bytes, Encoding encoding,
                                            std::string& storage) {
    storage.clear();
    if (encoding != Encoding::Windows1251) {
        const std::string_view body = skipUtf8Bom(bytes);
        if (isValidUtf8(body)) {
            if (hasOnlyCrLfBreaks(body)) {
                return body;
            }
            appendWithCrLf(storage, body);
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
