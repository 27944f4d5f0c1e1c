/*
 * Maps corrections made in the engine's CR LF text back onto byte ranges of the file that text was
 * decoded from. When the two hold the same bytes, the offsets only shift past the byte-order mark.
 * Otherwise FileLines walks the file while fileChanges() walks the text, one line each per step,
 * and the two must stay in step for the offsets to match. A line holding corrections is rebuilt
 * and run through encodeText(), and the first line that cannot be written exactly ends the whole
 * call with no changes.
 */
#include "TextRewrite.h"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "tavrik/fixes.h"

namespace tavrik::files {

namespace {

// The code point at `pos` of valid UTF-8 and its length; nullopt for bytes
// that are not.
std::optional<std::pair<char32_t, std::size_t>> codePointAt(std::string_view text,
                                                            std::size_t pos) {
    // `pos` must lie inside `text`. Example: D0 96 gives 0x10 from the lead byte, then (0x10 << 6)
    // | 0x16 = 0x416, length 2.
    const auto b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80U) {
        return std::pair{static_cast<char32_t>(b), std::size_t{1}};
    }
    std::size_t length = 0;
    char32_t value = 0;
    // Starts at C2 because C0 and C1 could only begin overlong forms; so the two-byte case needs
    // no check of its smallest value further down.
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
    // The lead byte alone does not rule these out: E0 80 80 would give 0, and ED A0 80 the
    // surrogate 0xD800.
    if ((length == 3 && value < 0x800U) ||
        (length == 4 && (value < 0x10000U || value > 0x10FFFFU)) ||
        (value >= 0xD800U && value <= 0xDFFFU)) {
        return std::nullopt;
    }
    return std::pair{value, length};
}

// Windows-1251 byte of each character it holds, as decoding reads them.
const std::unordered_map<char32_t, char>& windows1251Bytes() {
    // Built once, on first use, by decoding each of the 256 byte values, so writing is the exact
    // inverse of reading.
    static const std::unordered_map<char32_t, char> table = [] {
        std::unordered_map<char32_t, char> bytes;
        for (int b = 0; b < 256; ++b) {
            // The decoder writes either of these as the pair CR LF, which would fail the
            // one-character test below, so they are entered directly.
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

// U+0416 goes out as 16 04 in little-endian order and as 04 16 in big-endian.
void appendUnit(std::string& out, char16_t unit, bool bigEndian) {
    const auto high = static_cast<char>(unit >> 8U);
    const auto low = static_cast<char>(unit & 0xFFU);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
}

// The file's lines one by one after any byte-order mark: each CR LF, lone
// CR or lone LF a break, in code units of `unit` bytes.
class FileLines {
  public:
    FileLines(std::string_view bytes, std::size_t begin, std::size_t unit, bool bigEndian)
        : bytes_(bytes), pos_(begin), unit_(unit), bigEndian_(bigEndian) {}

    // The next line's content (offset and length); false past the last.
    bool next(std::size_t& offset, std::size_t& length) {
        if (done_) {
            return false;
        }
        offset = pos_;
        // Steps by whole units: in UTF-16 the byte 0A is also half of letters such as U+040A, so a
        // search by bytes would split lines there.
        while (pos_ + unit_ <= bytes_.size()) {
            const char16_t c = unitAt(pos_);
            if (c == u'\r' || c == u'\n') {
                length = pos_ - offset;
                pos_ += unit_;
                if (c == u'\r' && pos_ + unit_ <= bytes_.size() && unitAt(pos_) == u'\n') {
                    pos_ += unit_;
                }
                return true;
            }
            pos_ += unit_;
        }
        // What follows the last break is a line too, even when empty: "a" and LF gives "a", then
        // "". An odd last byte of UTF-16 is counted in the length, so it cannot go unnoticed when
        // the line is compared.
        length = bytes_.size() - offset;
        done_ = true;
        return true;
    }

  private:
    char16_t unitAt(std::size_t pos) const {
        if (unit_ == 1) {
            return static_cast<unsigned char>(bytes_[pos]);
        }
        const auto a = static_cast<unsigned char>(bytes_[pos]);
        const auto b = static_cast<unsigned char>(bytes_[pos + 1]);
        return static_cast<char16_t>(bigEndian_ ? (a << 8U) | b : (b << 8U) | a);
    }

    std::string_view bytes_;
    std::size_t pos_;
    std::size_t unit_;
    bool bigEndian_;
    bool done_ = false;
};

}  // namespace

std::optional<std::string> encodeText(std::string_view text, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8) {
        return isValidUtf8(text) ? std::optional<std::string>(text) : std::nullopt;
    }
    std::string out;
    // Enough for UTF-16 at its longest, where one ASCII byte becomes two; longer sequences never
    // more than keep their size.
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
            // U+1F600 leaves 0xF600, whose upper bits give D83D and lower ten bits DE00.
            const char32_t v = c - 0x10000U;
            appendUnit(out, static_cast<char16_t>(0xD800U + (v >> 10U)), bigEndian);
            appendUnit(out, static_cast<char16_t>(0xDC00U + (v & 0x3FFU)), bigEndian);
        } else {
            appendUnit(out, static_cast<char16_t>(c), bigEndian);
        }
    }
    return out;
}

std::optional<std::vector<Fix>> fileChanges(std::string_view bytes, TextEncoding encoding,
                                            std::string_view before, std::vector<Fix> fixes,
                                            std::string& error) {
    std::size_t bom = 0;
    std::size_t unit = 1;
    const bool bigEndian = encoding == TextEncoding::Utf16Be;
    if (encoding == TextEncoding::Utf8 && bytes.starts_with("\xEF\xBB\xBF")) {
        bom = 3;
    } else if (encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be) {
        unit = 2;
        // Either mark is two bytes to skip; the byte order comes from `encoding` alone.
        if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
            bom = 2;
        }
    }
    std::vector<Fix> changes;
    // The text is the file's own bytes: the corrections are the changes.
    const std::string_view rest = bytes.substr(bom);
    // Comparing the pointers first spares a comparison of the contents when the text is a view
    // into the file itself.
    if (encoding == TextEncoding::Utf8 &&
        ((rest.data() == before.data() && rest.size() == before.size()) || rest == before)) {
        for (Fix& change : fixes) {
            change.offset += bom;
        }
        return fixes;
    }
    FileLines file(bytes, bom, unit, bigEndian);
    std::size_t lineBegin = 0;  // of the text's current line
    std::size_t lineNumber = 0;
    std::size_t fileOffset = 0;
    std::size_t fileLength = 0;
    for (std::size_t first = 0; first < fixes.size();) {
        // The text's line that holds the next correction, and the file's.
        for (;;) {
            // Called once for each line of the text passed, which keeps both walks on the same
            // line. Example: file "a", LF, "teh" has text "a", CR LF, "teh"; a correction at text
            // offset 3 lands on the file line at offset 2.
            if (!file.next(fileOffset, fileLength)) {
                error = "the text has other lines than the file";
                return std::nullopt;
            }
            ++lineNumber;
            const std::size_t end = before.find("\r\n", lineBegin);
            const std::size_t lineEnd = end == std::string_view::npos ? before.size() : end;
            // `<=` keeps an insertion at the very end of a line on that line.
            if (fixes[first].offset <= lineEnd) {
                break;
            }
            lineBegin = lineEnd + 2;
        }
        const std::size_t end = before.find("\r\n", lineBegin);
        const std::size_t lineEnd = end == std::string_view::npos ? before.size() : end;
        std::string fresh;
        std::size_t pos = lineBegin;
        std::size_t last = first;
        // Gathers all corrections of this line, copying the untouched text between them. They must
        // be in order and end within the line, or the lengths computed here would wrap round.
        for (; last < fixes.size() && fixes[last].offset <= lineEnd; ++last) {
            fresh.append(before.substr(pos, fixes[last].offset - pos));
            fresh.append(fixes[last].replacement);
            pos = fixes[last].end();
        }
        fresh.append(before.substr(pos, lineEnd - pos));
        const std::string_view old = before.substr(lineBegin, lineEnd - lineBegin);
        const auto same = encodeText(old, encoding);
        const auto line = encodeText(fresh, encoding);
        // Encoding the old line again shows whether reading lost anything: a stray FF read as
        // U+FFFD comes back as EF BF BD and differs. Only lines with corrections are tested, so
        // damage elsewhere does not stop the rest.
        if (!same || *same != bytes.substr(fileOffset, fileLength)) {
            error = "line " + std::to_string(lineNumber) +
                    " was not read exactly (bytes replaced on reading): not written back";
            return std::nullopt;
        }
        if (!line) {
            error = "line " + std::to_string(lineNumber) + " does not fit " +
                    std::string(encodingName(encoding)) + " once corrected";
            return std::nullopt;
        }
        Fix change;
        // One change stands for all the line's corrections and carries the kind of the first. Its
        // range leaves out the break, which thus stays as the file has it.
        change.kind = fixes[first].kind;
        change.offset = fileOffset;
        change.length = fileLength;
        change.replacement = *line;
        changes.push_back(std::move(change));
        first = last;
        lineBegin = lineEnd + 2;
    }
    return changes;
}

}  // namespace tavrik::files
