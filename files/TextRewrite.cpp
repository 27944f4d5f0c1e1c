#include "TextRewrite.h"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tavrik::files {

namespace {

// The code point at `pos` of valid UTF-8 and its length; nullopt for bytes
// that are not.
std::optional<std::pair<char32_t, std::size_t>> codePointAt(std::string_view text,
                                                            std::size_t pos) {
    const auto b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80U) {
        return std::pair{static_cast<char32_t>(b), std::size_t{1}};
    }
    std::size_t length = 0;
    char32_t value = 0;
    if (b >= 0xC2U && b <= 0xDFU) {
        length = 2;
        value = b & 0x1FU;
    } else if (b >= 0xE0U && b <= 0xEFU) {
        length = 3;
        value = b & 0x0FU;
    } else if (b >= 0xF0U && b <= 0xF4U) {
        length = 4;
        value = b & 0x07U;
    } else {
        return std::nullopt;
    }
    if (text.size() - pos < length) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[pos + i]);
        if ((c & 0xC0U) != 0x80U) {
            return std::nullopt;
        }
        value = (value << 6U) | (c & 0x3FU);
    }
    if ((length == 3 && value < 0x800U) ||
        (length == 4 && (value < 0x10000U || value > 0x10FFFFU)) ||
        (value >= 0xD800U && value <= 0xDFFFU)) {
        return std::nullopt;
    }
    return std::pair{value, length};
}

// Windows-1251 byte of each character it holds, as decoding reads them.
const std::unordered_map<char32_t, char>& windows1251Bytes() {
    static const std::unordered_map<char32_t, char> table = [] {
        std::unordered_map<char32_t, char> bytes;
        for (int b = 0; b < 256; ++b) {
            if (b == '\r' || b == '\n') {
                bytes.emplace(static_cast<char32_t>(b), static_cast<char>(b));
                continue;
            }
            std::string utf8;
            appendWindows1251AsUtf8(utf8, std::string(1, static_cast<char>(b)));
            const auto point = codePointAt(utf8, 0);
            // A byte the page leaves empty reads as U+FFFD: never written.
            if (point && point->second == utf8.size() && point->first != 0xFFFDU) {
                bytes.emplace(point->first, static_cast<char>(b));
            }
        }
        return bytes;
    }();
    return table;
}

void appendUnit(std::string& out, char16_t unit, bool bigEndian) {
    const auto high = static_cast<char>(unit >> 8U);
    const auto low = static_cast<char>(unit & 0xFFU);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
}

struct Line {
    std::string_view content;
    std::string_view ending;
};

// The lines of the file's bytes after any byte-order mark: each CR LF, lone
// CR or lone LF a break, in code units of `unit` bytes.
std::vector<Line> splitFileLines(std::string_view bytes, std::size_t unit, bool bigEndian) {
    auto unitAt = [&](std::size_t pos) -> char16_t {
        if (unit == 1) {
            return static_cast<unsigned char>(bytes[pos]);
        }
        const auto a = static_cast<unsigned char>(bytes[pos]);
        const auto b = static_cast<unsigned char>(bytes[pos + 1]);
        return static_cast<char16_t>(bigEndian ? (a << 8U) | b : (b << 8U) | a);
    };
    std::vector<Line> lines;
    std::size_t begin = 0;
    std::size_t pos = 0;
    while (pos + unit <= bytes.size()) {
        const char16_t c = unitAt(pos);
        if (c != u'\r' && c != u'\n') {
            pos += unit;
            continue;
        }
        std::size_t end = pos + unit;
        if (c == u'\r' && end + unit <= bytes.size() && unitAt(end) == u'\n') {
            end += unit;
        }
        lines.push_back({bytes.substr(begin, pos - begin), bytes.substr(pos, end - pos)});
        begin = pos = end;
    }
    lines.push_back({bytes.substr(begin), {}});
    return lines;
}

std::vector<std::string_view> splitEngineLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t begin = 0;
    for (std::size_t pos; (pos = text.find("\r\n", begin)) != std::string_view::npos;
         begin = pos + 2) {
        lines.push_back(text.substr(begin, pos - begin));
    }
    lines.push_back(text.substr(begin));
    return lines;
}

}  // namespace

std::optional<std::string> encodeText(std::string_view text, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8) {
        return isValidUtf8(text) ? std::optional<std::string>(text) : std::nullopt;
    }
    std::string out;
    out.reserve(text.size() * 2);
    const bool bigEndian = encoding == TextEncoding::Utf16Be;
    for (std::size_t pos = 0; pos < text.size();) {
        const auto point = codePointAt(text, pos);
        if (!point) {
            return std::nullopt;
        }
        pos += point->second;
        const char32_t c = point->first;
        if (encoding == TextEncoding::Windows1251) {
            const auto& table = windows1251Bytes();
            const auto found = table.find(c);
            if (found == table.end()) {
                return std::nullopt;
            }
            out += found->second;
        } else if (c >= 0x10000U) {
            const char32_t v = c - 0x10000U;
            appendUnit(out, static_cast<char16_t>(0xD800U + (v >> 10U)), bigEndian);
            appendUnit(out, static_cast<char16_t>(0xDC00U + (v & 0x3FFU)), bigEndian);
        } else {
            appendUnit(out, static_cast<char16_t>(c), bigEndian);
        }
    }
    return out;
}

std::optional<std::string> rewriteText(std::string_view bytes, TextEncoding encoding,
                                       std::string_view before, std::string_view after,
                                       std::string& error) {
    std::size_t bom = 0;
    std::size_t unit = 1;
    const bool bigEndian = encoding == TextEncoding::Utf16Be;
    if (encoding == TextEncoding::Utf8 && bytes.starts_with("\xEF\xBB\xBF")) {
        bom = 3;
    } else if (encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be) {
        unit = 2;
        if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
            bom = 2;
        }
    }
    const std::vector<Line> file = splitFileLines(bytes.substr(bom), unit, bigEndian);
    const std::vector<std::string_view> old = splitEngineLines(before);
    const std::vector<std::string_view> fresh = splitEngineLines(after);
    if (file.size() != old.size() || old.size() != fresh.size()) {
        error = "the corrected text has other lines than the file";
        return std::nullopt;
    }
    std::string out;
    out.reserve(bytes.size() + (after.size() > before.size() ? after.size() - before.size() : 0));
    out.append(bytes.substr(0, bom));
    for (std::size_t i = 0; i < file.size(); ++i) {
        if (old[i] == fresh[i]) {
            out.append(file[i].content);
        } else {
            const auto same = encodeText(old[i], encoding);
            const auto line = encodeText(fresh[i], encoding);
            if (!same || *same != file[i].content) {
                error = "line " + std::to_string(i + 1) +
                        " was not read exactly (bytes replaced on reading): not written back";
                return std::nullopt;
            }
            if (!line) {
                error = "line " + std::to_string(i + 1) + " does not fit " +
                        std::string(encodingName(encoding)) + " once corrected";
                return std::nullopt;
            }
            out.append(*line);
        }
        out.append(file[i].ending);
    }
    return out;
}

}  // namespace tavrik::files
