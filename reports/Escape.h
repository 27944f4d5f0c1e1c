// Escaping shared by the report formats.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Output.h"
#include "tavrik/engine.h"

namespace tavrik::reports::detail {

inline constexpr char kHex[] = "0123456789abcdef";

// Writes `text` with every character that `escaped` picks replaced: a quote
// or backslash by a backslash pair, CR, LF and tab by \r, \n and \t, any
// other by `hexPrefix` and two hex digits. Unchanged runs are written whole.
template <typename Pick>
void writeEscaped(Output& out, std::string_view text, Pick escaped, std::string_view hexPrefix) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!escaped(c)) {
            continue;
        }
        out << text.substr(start, i - start);
        switch (c) {
            case '"':
                out << "\\\"";
                break;
            case '\\':
                out << "\\\\";
                break;
            case '\r':
                out << "\\r";
                break;
            case '\n':
                out << "\\n";
                break;
            case '\t':
                out << "\\t";
                break;
            default: {
                const auto b = static_cast<unsigned char>(c);
                out << hexPrefix << kHex[b >> 4] << kHex[b & 0xF];
            }
        }
        start = i + 1;
    }
    out << text.substr(start);
}

// Control characters (a snippet may hold the CR LF of a line break) as
// \r, \n, \t, \xNN, so that a row stays on one line.
void writeVisible(Output& out, std::string_view text);
// Whether writeVisible() would change `text`.
inline bool needsVisibleEscape(std::string_view text) {
    // No early exit: the loop is a plain pass the compiler can widen.
    bool control = false;
    for (const char c : text) {
        control |= static_cast<unsigned char>(c) < 0x20U || c == '\x7F';
    }
    return control;
}

// The decimal digits of a number, appended.
void appendNumber(std::string& text, std::uint64_t number);

// Text for HTML: & < > " ' as character references.
void writeHtml(Output& out, std::string_view text);

// Whether a spreadsheet program would read a cell that begins like `text` as
// a formula: it begins with = + - @, a tab or CR.
bool startsFormula(std::string_view text);

// A CSV field (RFC 4180): quoted when it holds the separator, a quote, CR or
// LF, quotes doubled. A field that startsFormula() gets a ' in front and
// quotes (formula injection), so "-5" is written "'-5".
void writeCsvField(Output& out, std::string_view text, char separator = ',');

// The number of code points of UTF-8 text.
std::size_t codePointCount(std::string_view utf8);

// A panel caption on one line: its parts, split at CR LF and trimmed, joined
// by one space.
std::string oneLineCaption(std::string_view caption);

// The colour the results table gives the row (lime wins where both hold,
// as the table paints lime last).
enum class RowColour : std::uint8_t { None, Red, Lime };
RowColour rowColour(const CheckResult& result, std::size_t row, bool highlightLong);

// The options of a check in words: separator, frame numbers, threshold.
std::string optionsText(const CheckOptions& options);

}  // namespace tavrik::reports::detail
