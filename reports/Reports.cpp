#include "Reports.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace tavrik::reports {

namespace {

constexpr char kHex[] = "0123456789abcdef";

bool isControl(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == '\x7F';
}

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

// Text format: control characters in a cell or a name (a snippet may hold
// the CR LF of a line break) are shown as escapes so that every row stays on
// one line and tabs keep separating cells.
void writeVisible(Output& out, std::string_view text) {
    writeEscaped(out, text, isControl, "\\x");
}

std::size_t codePointCount(std::string_view utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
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

// A panel caption on one line: its parts, split at CR LF and trimmed, joined
// by one space.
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
        if (brk == std::string_view::npos) {
            return line;
        }
        caption.remove_prefix(brk + 2);
    }
}

struct RowMarks {
    bool backward = false;
    bool longInterval = false;
};

RowMarks marksOf(const CheckResult& result, std::size_t row, std::int32_t threshold) {
    RowMarks marks;
    if (const auto difference = result.difference(row)) {
        marks.backward = isBackward(*difference);
        marks.longInterval = isLong(*difference, threshold);
    }
    return marks;
}

void writeText(Output& out, const FileReport& report) {
    const CheckResult& result = report.result;
    out << "== ";
    writeVisible(out, report.name);
    out << " ==\n";
    if (!result.completed()) {
        writeVisible(out, stopMessage(result));
        out << "\n\n";
        return;
    }

    const auto summary = summarize(result, report.threshold);
    std::array<std::string, kSummaryRowCount> captions;
    std::size_t width = 0;
    for (std::size_t i = 0; i < summary.size(); ++i) {
        captions[i] = oneLineCaption(summary[i].caption);
        width = std::max(width, codePointCount(captions[i]));
    }
    for (std::size_t i = 0; i < summary.size(); ++i) {
        out << captions[i];
        const std::string padding(width + 1 - codePointCount(captions[i]), ' ');
        out << padding << summary[i].number << '\n';
    }

    const std::size_t rows = result.rowCount();
    if (rows > 0) {
        out << '\n';
    }
    for (std::size_t row = 0; row < rows; ++row) {
        for (int column = 0; column < kColumnCount; ++column) {
            if (column > 0) {
                out << '\t';
            }
            writeVisible(out, result.cell(row, column));
        }
        const RowMarks marks = marksOf(result, row, report.threshold);
        if (marks.backward || marks.longInterval) {
            out << '\t';
            if (marks.backward) {
                out << "backward";
            }
            if (marks.backward && marks.longInterval) {
                out << ',';
            }
            if (marks.longInterval) {
                out << "long";
            }
        }
        out << '\n';
    }
    out << '\n';
}

struct ScanField {
    std::string_view key;
    std::int64_t ScanCounts::*count;
};

constexpr std::array<ScanField, 7> kScanFields = {{
    {"spaceBeforeBreak", &ScanCounts::spaceBeforeBreak},
    {"doubleSpace", &ScanCounts::doubleSpace},
    {"noEndMark", &ScanCounts::noEndMark},
    {"openQuote", &ScanCounts::openQuote},
    {"closeQuote", &ScanCounts::closeQuote},
    {"openBracket", &ScanCounts::openBracket},
    {"closeBracket", &ScanCounts::closeBracket},
}};

// Written by hand rather than through QJsonDocument: a 100 MB transcript has
// about a million rows, and building a QJsonArray of them (every cell a
// QString) costs far more time and memory than the check itself. Streaming
// the bytes needs only correct string escaping.
void writeJson(Output& out, const FileReport& report) {
    const CheckResult& result = report.result;
    out << "{\"file\":";
    writeJsonString(out, report.name);
    out << ",\"outcome\":";
    writeJsonString(out, outcomeName(result.outcome));
    out << ",\"message\":";
    if (result.completed()) {
        out << "null";
    } else {
        writeJsonString(out, stopMessage(result));
    }

    out << ",\"timecodes\":[";
    for (std::size_t i = 0; i < result.timecodes.size(); ++i) {
        if (i > 0) {
            out << ',';
        }
        writeJsonString(out, result.timecodes[i]);
    }

    out << "],\"rows\":[";
    const std::size_t rows = result.rowCount();
    for (std::size_t row = 0; row < rows; ++row) {
        out << (row > 0 ? ",[" : "[");
        for (int column = 0; column < kColumnCount; ++column) {
            if (column > 0) {
                out << ',';
            }
            writeJsonString(out, result.cell(row, column));
        }
        out << ']';
    }

    out << "],\"counters\":{\"backward\":" << static_cast<long long>(result.backwardCount)
        << ",\"long\":" << static_cast<long long>(result.longCount) << "},\"scan\":";
    if (result.completed()) {
        out << '{';
        for (std::size_t i = 0; i < kScanFields.size(); ++i) {
            out << (i > 0 ? ",\"" : "\"") << kScanFields[i].key
                << "\":" << static_cast<long long>(result.scan.*kScanFields[i].count);
        }
        out << '}';
    } else {
        out << "null";
    }
    out << "}\n";
}

// One line: name, outcome, the two counters and the seven scan counts as
// key=value fields separated by tabs; a stop has no scan counts ("-").
void writeSummary(Output& out, const FileReport& report) {
    const CheckResult& result = report.result;
    writeVisible(out, report.name);
    out << '\t' << outcomeName(result.outcome)
        << "\tbackward=" << static_cast<long long>(result.backwardCount)
        << "\tlong=" << static_cast<long long>(result.longCount);
    for (const ScanField& field : kScanFields) {
        out << '\t' << field.key << '=';
        if (result.completed()) {
            out << static_cast<long long>(result.scan.*field.count);
        } else {
            out << '-';
        }
    }
    out << '\n';
}

}  // namespace

std::string_view outcomeName(Outcome outcome) {
    switch (outcome) {
        case Outcome::Completed:
            return "ok";
        case Outcome::TooFewTimecodes:
            return "no-timecodes";
        case Outcome::FrameNumber:
            return "frame-number";
        case Outcome::InvalidTime:
            return "time-error";
    }
    return "unknown";
}

void writeJsonString(Output& out, std::string_view text) {
    out << '"';
    writeEscaped(
        out, text,
        [](char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; },
        "\\u00");
    out << '"';
}

void writeReport(Output& out, Format format, const FileReport& report) {
    switch (format) {
        case Format::Text:
            writeText(out, report);
            break;
        case Format::Json:
            writeJson(out, report);
            break;
        case Format::Summary:
            writeSummary(out, report);
            break;
    }
}

}  // namespace tavrik::reports
