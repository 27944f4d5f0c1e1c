/*
 * Prepares text for reports: escaping for display, HTML and CSV, and short pieces such as
 * captions, row colours and the line describing the options. The HTML and CSV writers send
 * unchanged stretches of the input straight to Output and interrupt them only where a character
 * needs replacing. The functions keep no state between calls.
 */
#include "Escape.h"

#include <algorithm>
#include <charconv>

namespace tavrik::reports::detail {

namespace {

bool isControl(char c) {
    // Without the cast, bytes of multi-byte UTF-8 characters would be negative where char is
    // signed and would pass for controls: 0xD0 would compare as -48.
    return static_cast<unsigned char>(c) < 0x20 || c == '\x7F';
}

std::string_view trimSpaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ') {
        s.remove_prefix(1);
    }
    while (!s.empty() && s.back() == ' ') {
        s.remove_suffix(1);
    }
    return s;
}

const char* separatorName(Separator separator) {
    switch (separator) {
        case Separator::Colon:
            return "двоеточие";
        case Separator::Dot:
            return "точка";
        case Separator::Hyphen:
            return "дефис";
    }
    return "";
}

}  // namespace

void writeVisible(Output& out, std::string_view text) {
    if (!needsVisibleEscape(text)) {
        out << text;
        return;
    }
    writeEscaped(out, text, isControl, "\\x");
}

void appendNumber(std::string& text, std::uint64_t number) {
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
    static_cast<void>(error);  // 24 characters hold every 64-bit number
    text.append(digits, end);
}

// `start` is the first byte not yet written. For a<b the loop writes "a" and "&lt;" and sets
// `start` to 2, and the last line writes "b". Going byte by byte cannot split a character, since
// bytes of multi-byte UTF-8 sequences are never ASCII.
void writeHtml(Output& out, std::string_view text) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string_view entity;
        switch (text[i]) {
            case '&':
                entity = "&amp;";
                break;
            case '<':
                entity = "&lt;";
                break;
            case '>':
                entity = "&gt;";
                break;
            case '"':
                entity = "&quot;";
                break;
            case '\'':
                entity = "&#39;";
                break;
            default:
                // Continues the for loop, leaving the byte in the pending stretch.
                continue;
        }
        out << text.substr(start, i - start) << entity;
        start = i + 1;
    }
    out << text.substr(start);
}

bool startsFormula(std::string_view text) {
    return !text.empty() &&
           std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

void writeCsvField(Output& out, std::string_view text, char separator) {
    // A spreadsheet program takes a cell that begins with = + - @ (or a tab or
    // CR) for a formula; the quote in front makes it text there and keeps it
    // readable elsewhere. Such cells are quoted too, as OWASP advises.
    const bool formula = startsFormula(text);
    const char special[] = {separator, '"', '\r', '\n'};
    // The array has no terminating NUL, so its length is passed explicitly.
    if (!formula &&
        text.find_first_of(std::string_view(special, sizeof special)) == std::string_view::npos) {
        out << text;
        return;
    }
    out << '"';
    if (formula) {
        out << '\'';
    }
    std::size_t start = 0;
    for (std::size_t quote = text.find('"'); quote != std::string_view::npos;
         quote = text.find('"', start)) {
        // Each piece includes the quote it ends with, and a second quote follows to double it: a"b
        // comes out as "a""b".
        out << text.substr(start, quote + 1 - start) << '"';
        start = quote + 1;
    }
    out << text.substr(start) << '"';
}

// Counts the bytes that are not continuations, which is one per character in valid UTF-8: "Да" has
// 4 bytes and gives 2.
std::size_t codePointCount(std::string_view utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Joins the lines of a caption with single spaces, trimming each and skipping blank ones: " Hi
// \r\n\r\nthere" gives "Hi there". Only CR LF separates lines; a lone CR or LF stays in the text.
std::string oneLineCaption(std::string_view caption) {
    std::string line;
    for (;;) {
        const std::size_t brk = caption.find("\r\n");
        const std::string_view part = trimSpaces(caption.substr(0, brk));
        if (!part.empty()) {
            if (!line.empty()) {
                line.push_back(' ');
            }
            line.append(part);
        }
        // Must come before the prefix is removed: npos + 2 would wrap round to 1.
        if (brk == std::string_view::npos) {
            return line;
        }
        caption.remove_prefix(brk + 2);
    }
}

RowColour rowColour(const CheckResult& result, std::size_t row, bool highlightLong) {
    const auto difference = result.difference(row);
    // A row without a difference has no interval to judge and stays uncoloured.
    if (!difference) {
        return RowColour::None;
    }
    switch (intervalMark(*difference, result.options.threshold, highlightLong)) {
        case IntervalMark::Long:
            return RowColour::Lime;
        case IntervalMark::Backward:
            return RowColour::Red;
        case IntervalMark::None:
            break;
    }
    return RowColour::None;
}

// With a dot, no frame numbers and a threshold of 5, the text is "Разделитель: точка, без номеров
// кадров; порог интервала: 5 " and then whatever secondsWord() returns for "5".
std::string optionsText(const CheckOptions& options) {
    const std::string n = std::to_string(options.threshold);
    std::string text = "Разделитель: ";
    text += separatorName(options.separator);
    text += options.frameNumbers ? ", с номерами кадров" : ", без номеров кадров";
    text += "; порог интервала: " + n + " " + secondsWord(n);
    return text;
}

}  // namespace tavrik::reports::detail
