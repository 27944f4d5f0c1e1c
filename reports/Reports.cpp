/*
 * Writes the result of one checked file in the format asked for. writeReport() picks the writer;
 * text, JSON, summary, lines and CSV are built here, while HTML is passed on to the detail
 * functions. The writers that list findings walk them twice, first those to fix and then the
 * accepted ones, through one shared lambda whose captured variables change between the walks. No
 * writer returns a status, so the caller has to ask the Output whether writing failed. Nothing is
 * kept between calls.
 */
#include "Reports.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "Escape.h"
#include "HtmlReport.h"
#include "ReportModel.h"
#include "ReportWords.h"
#include "TextDecoding.h"

namespace tavrik::reports {

using detail::appendNumber;
using detail::codePointCount;
using detail::needsVisibleEscape;
using detail::oneLineCaption;
using detail::writeCsvField;
using detail::writeEscaped;
using detail::writeVisible;

namespace {

// What lines and csv write before an accepted finding's kind.
constexpr std::string_view kAcceptedCode = "accepted";

// Which marks a table row gets; both can be set at once.
struct RowMarks {
    bool backward = false;
    bool longInterval = false;
};

RowMarks marksOf(const CheckResult& result, std::size_t row) {
    RowMarks marks;
    // A row without a difference keeps both marks off. The threshold comes from the options the
    // check ran with, so the marks agree with that run.
    if (const auto difference = result.difference(row)) {
        marks.backward = isBackward(*difference);
        marks.longInterval = isLong(*difference, result.options.threshold);
    }
    return marks;
}

void writeText(Output& out, const FileReport& report) {
    const CheckResult& result = report.result;
    out << "== ";
    writeVisible(out, report.name);
    out << " ==\n";
    // A stopped check shows its message alone, without summary or table.
    if (!result.completed()) {
        writeVisible(out, stopMessage(result));
        out << "\n\n";
        return;
    }

    const auto summary = summarize(result);
    // The first pass finds the widest caption, the second pads to it. Widths are in code points,
    // as a Cyrillic letter takes two bytes in UTF-8 and byte counts would misalign the numbers.
    std::array<std::string, kSummaryRowCount> captions;
    std::size_t width = 0;
    for (std::size_t i = 0; i < summary.size(); ++i) {
        captions[i] = oneLineCaption(summary[i].caption);
        width = std::max(width, codePointCount(captions[i]));
    }
    for (std::size_t i = 0; i < summary.size(); ++i) {
        out << captions[i];
        // There is at least one space: with a widest caption of 10, that one gets 1 space and a
        // caption of 4 gets 7, so both numbers start in column 12.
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
        const RowMarks marks = marksOf(result, row);
        // The marks form an extra tab-separated field, "backward", "long" or "backward,long"; an
        // unmarked row has no trailing tab.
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

// Pairs an output key with the counter it reads, so that JSON and the summary line share the same
// keys in the same order.
struct ScanField {
    std::string_view key;
    std::int64_t ScanCounts::*count;
};

// The size must equal the number of rows: a spare entry would hold a null member pointer, which
// the loops would then read through.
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
    writeJsonString(out, reportName(report));
    out << ",\"outcome\":";
    writeJsonString(out, outcomeName(result.outcome));
    out << ",\"encoding\":";
    writeJsonString(out, report.encoding);
    out << ",\"warnings\":[";
    for (std::size_t i = 0; i < report.warnings.size(); ++i) {
        if (i > 0) {
            out << ',';
        }
        // A warning names its file, and a file name may hold bytes that are not UTF-8, which JSON
        // text cannot carry.
        writeJsonString(out, files::validUtf8(report.warnings[i]));
    }
    out << "]";
    out << ",\"message\":";
    if (result.completed()) {
        out << "null";
    } else {
        writeJsonString(out, stopMessage(result));
    }

    // The time codes and rows are written for a stopped check too, from whatever the result holds.
    out << ",\"timecodes\":[";
    for (std::size_t i = 0; i < result.timecodeCount(); ++i) {
        if (i > 0) {
            out << ',';
        }
        writeJsonString(out, result.timecode(i));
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
        << ",\"long\":" << static_cast<long long>(result.longCount) << '}';
    // These counts stand beside "counters", not inside it. A kind that was looked for but not
    // found gets 0, while one not looked for has no key. Accepted findings are counted as well,
    // since the loop does not consult report.accepted. The code is written unescaped, so it must
    // need no JSON escaping.
    for (const ExtraKind& kind : report.extraKinds) {
        const auto found = std::count_if(
            report.extras.begin(), report.extras.end(),
            [&kind](const ExtraFinding& extra) { return extra.kind.code == kind.code; });
        out << ",\"" << kind.code << "\":" << static_cast<long long>(found);
    }
    out << ",\"scan\":";
    // A stop gives null instead of zeros, so a 0 here belongs to a completed check.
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

    out << ",\"findings\":[";
    bool first = true;
    // Writes one element for either array, "findings" or "accepted"; `first` decides whether a
    // comma goes before it.
    const auto writeFinding = [&](const ReportFinding& finding) {
        out << (first ? "{\"kind\":\"" : ",{\"kind\":\"") << finding.code()
            << "\",\"line\":" << static_cast<long long>(finding.line())
            << ",\"column\":" << static_cast<long long>(finding.column())
            << ",\"offset\":" << static_cast<long long>(finding.offset()) << ",\"row\":";
        // A table row's index counts from 0; null says that the finding belongs to no row.
        if (const auto row = finding.row()) {
            out << static_cast<long long>(*row);
        } else {
            out << "null";
        }
        if (const ExtraFinding* extra = finding.extra()) {
            out << ",\"message\":";
            writeJsonString(out, files::validUtf8(extra->message));
            // "word" and "suggestions" come together or not at all; a word without suggestions has
            // an empty array.
            if (!extra->word.empty()) {
                out << ",\"word\":";
                writeJsonString(out, files::validUtf8(extra->word));
                out << ",\"suggestions\":[";
                for (std::size_t i = 0; i < extra->suggestions.size(); ++i) {
                    if (i > 0) {
                        out << ',';
                    }
                    writeJsonString(out, files::validUtf8(extra->suggestions[i]));
                }
                out << ']';
            }
        }
        out << '}';
        first = false;
    };
    forEachReportFinding(report, writeFinding);
    // Without accepted findings to list, the object closes here and has neither "accepted" nor
    // "toFix".
    if (!listsAccepted(report)) {
        out << "]}\n";
        return;
    }
    long long toFix = 0;
    // The same walk as the one that filled "findings", so the number equals that array's length.
    forEachReportFinding(report, [&toFix](const ReportFinding&) { ++toFix; });
    out << "],\"accepted\":[";
    // The second array needs its own start, or its first element would follow a stray comma.
    first = true;
    forEachAcceptedFinding(report, writeFinding);
    out << "],\"toFix\":" << toFix << "}\n";
}

// A stop without a place: "FILE: KIND: MESSAGE".
void writeUnplacedStop(Output& out, const FileReport& report) {
    writeVisible(out, report.name);
    out << ": " << outcomeName(report.result.outcome) << ": ";
    writeVisible(out, stopMessage(report.result));
    out << '\n';
}

// FILE:LINE:COLUMN: KIND: MESSAGE, one line per finding in text order; a
// stop is one line, with its place where it has one. Each line is built in
// one buffer and handed to the output whole; the file name is escaped once.
void writeLines(Output& out, const FileReport& report) {
    const CheckResult& result = report.result;
    std::string name;
    {
        // The inner block ends the Output before `name` is read, so no writer is still attached to
        // the string.
        Output nameOut(name);
        writeVisible(nameOut, report.name);
    }
    std::string line;
    std::string escaped;
    bool any = false;
    bool accepted = false;
    // Captures by reference, so setting `accepted` between the walks changes what later calls
    // write: "talk.txt:12:5: spelling: …" in the first walk, "talk.txt:12:5: accepted: spelling:
    // …" in the second. `line` and `escaped` live outside so that their memory is reused from one
    // finding to the next.
    const auto writeFinding = [&](const ReportFinding& finding) {
        line.assign(name);
        line += ':';
        appendNumber(line, finding.line());
        line += ':';
        appendNumber(line, finding.column());
        line += ": ";
        if (accepted) {
            line += kAcceptedCode;
            line += ": ";
        }
        line += finding.code();
        line += ": ";
        // Marks where the message starts. Only the part from here on is checked and escaped,
        // because the name before it is escaped already and a second pass could change it again.
        const std::size_t message = line.size();
        finding.appendMessage(result, line);
        // Most of the work is saved here: a message that needs no escaping stays where it was
        // appended, and only the others go through the second buffer.
        if (needsVisibleEscape(std::string_view(line).substr(message))) {
            escaped.clear();
            {
                Output escapedOut(escaped);
                writeVisible(escapedOut, std::string_view(line).substr(message));
            }
            // Cuts the raw message off before the escaped one takes its place; the view into
            // `line` is no longer used by then.
            line.resize(message);
            line += escaped;
        }
        line += '\n';
        out << line;
        any = true;
    };
    forEachReportFinding(report, writeFinding);
    accepted = true;
    forEachAcceptedFinding(report, writeFinding);
    // Only when neither walk wrote a line, so a stop that was listed as a finding is not reported
    // twice.
    if (!result.completed() && !any) {
        writeUnplacedStop(out, report);
    }
}

// The heading row, without its line break.
std::string csvHeader(const CsvStyle& csv) {
    // Four fixed columns and the five cells; every row that writeCsv() writes must have the same
    // nine fields in this order.
    static constexpr std::array<std::string_view, 9> kCodes = {
        "file", "line", "column", "kind", "cell0", "cell1", "cell2", "cell3", "cell4"};
    std::string header;
    for (std::size_t i = 0; i < kCodes.size(); ++i) {
        if (i > 0) {
            header += csv.separator;
        }
        if (!csv.forPeople) {
            header += kCodes[i];
        } else if (i == 0) {
            header += words::kFileLabel;
        } else if (i < 4) {
            // The file column is not in kFindingHeadings, so the index is one lower: columns 1 to
            // 3 take headings 0 to 2.
            header += words::kFindingHeadings[i - 1];
        } else {
            // Skips the message heading, which CSV has no column for: column 4 takes the heading
            // at kFirstCellColumn, column 8 the one four further on.
            header += words::kFindingHeadings[words::kFirstCellColumn + i - 4];
        }
    }
    return header;
}

// One row per finding: file, line, column, kind and the five cells of the
// finding's table row (empty where it has none; a finding of an extra kind
// has its message in the first). A stop without a place has empty line and
// column.
void writeCsv(Output& out, const FileReport& report, const CsvStyle& csv) {
    const CheckResult& result = report.result;
    const char separator = csv.separator;
    const std::string name = reportName(report);
    bool any = false;
    bool accepted = false;
    std::string kind;
    const auto writeFinding = [&](const ReportFinding& finding) {
        writeCsvField(out, name, separator);
        out << separator << static_cast<long long>(finding.line()) << separator
            << static_cast<long long>(finding.column()) << separator;
        // Built anew for each row: an accepted finding reads "accepted:" and its code for scripts,
        // or "Принято: " and its title for people. The prefix and the name are escaped as one
        // field.
        kind.clear();
        if (accepted) {
            kind += csv.forPeople ? words::kAcceptedPrefix : kAcceptedCode;
            kind += csv.forPeople ? " " : ":";
        }
        kind += csv.forPeople ? finding.title() : finding.code();
        writeCsvField(out, kind, separator);
        const auto row = finding.row();
        const ExtraFinding* extra = finding.extra();
        for (int column = 0; column < kColumnCount; ++column) {
            // Goes out before each cell, filled or empty, so that a finding without a table row
            // still has all nine fields.
            out << separator;
            if (row) {
                writeCsvField(out, result.cell(*row, column), separator);
            } else if (extra != nullptr && column == 0) {
                writeCsvField(out, extra->message, separator);
            }
        }
        out << "\r\n";
        any = true;
    };
    forEachReportFinding(report, writeFinding);
    accepted = true;
    forEachAcceptedFinding(report, writeFinding);
    // A stop that gave no row above still needs one, or the file would be absent from the CSV.
    if (!result.completed() && !any) {
        writeCsvField(out, name, separator);
        out << separator << separator << separator;
        writeCsvField(out, csv.forPeople ? words::kStopped : outcomeName(result.outcome),
                      separator);
        // Three separators before the kind and five after it make nine fields, with line, column
        // and all the cells empty.
        out << std::string(kColumnCount, separator) << "\r\n";
    }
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
        // The keys stay in place for a stop, with "-" as the value, so a reader can tell "not
        // counted" from a count of 0.
        if (result.completed()) {
            out << static_cast<long long>(result.scan.*field.count);
        } else {
            out << '-';
        }
    }
    // The two fields are added at the end, so the position of the earlier ones does not depend on
    // them.
    if (listsAccepted(report)) {
        const FindingCounts counts = countFindings(report);
        out << "\ttoFix=" << static_cast<long long>(counts.toFix)
            << "\taccepted=" << static_cast<long long>(counts.accepted);
    }
    out << '\n';
}

}  // namespace

// These codes go into JSON, CSV for scripts, summary and the line for a stop without a place, so
// changing one changes what scripts have to match.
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
    // Escapes only what JSON forbids raw in a string: the quote, the backslash and control
    // characters. The cast matters: where char is signed, a UTF-8 byte from 0x80 up would be
    // negative, pass the test below 0x20 and be escaped byte by byte.
    writeEscaped(
        out, text,
        [](char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; },
        "\\u00");
    out << '"';
}

bool isCsvSeparator(char separator) {
    const auto c = static_cast<unsigned char>(separator);
    const bool alphanumeric =
        (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    // A byte from 0x80 up would be a broken piece of UTF-8, and a quote, CR or LF already has a
    // meaning in CSV. Semicolon, comma and tab pass; '7' and 'x' do not.
    return c < 0x80 && c != 0 && !alphanumeric && separator != '"' && separator != '\r' &&
           separator != '\n';
}

void beginReport(Output& out, Format format, const CsvStyle& csv) {
    switch (format) {
        case Format::Csv:
            // The byte-order mark has to be the first bytes of the output, so this runs once per
            // run, before any report.
            out << "\xEF\xBB\xBF" << csvHeader(csv) << "\r\n";
            break;
        case Format::Html:
            detail::beginHtml(out);
            break;
        default:
            break;
    }
}

void endReport(Output& out, Format format) {
    if (format == Format::Html) {
        detail::endHtml(out);
    }
}

void writeReport(Output& out, Format format, const FileReport& report, const CsvStyle& csv) {
    // Without a default case the compiler can warn when a new format has no writer. Only CSV uses
    // the style.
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
        case Format::Lines:
            writeLines(out, report);
            break;
        case Format::Csv:
            writeCsv(out, report, csv);
            break;
        case Format::Html:
            detail::writeHtmlFile(out, report);
            break;
        case Format::Xlsx:
        case Format::Pdf:
            break;  // a workbook or a document, not a stream: XlsxReport, PdfReport
    }
}

}  // namespace tavrik::reports
