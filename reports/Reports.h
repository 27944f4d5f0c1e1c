// The report formats, shared by tavrik-check and the window:
//   text     the summary panel and the results table as the window shows them;
//   json     one object per file, one per line;
//   summary  one line of counts per file;
//   lines    one line per finding, FILE:LINE:COLUMN: KIND: MESSAGE, as
//            compilers and linters write them;
//   csv      one row per finding (RFC 4180, UTF-8 with a byte-order mark),
//            in a CsvStyle;
//   html     one self-contained page per run, made to print on A4;
//   xlsx     a workbook with a summary sheet and a findings sheet (a file
//            only, see XlsxReport);
//   pdf      the html report's content on A4 pages (a file only, see
//            PdfReport.h).
// A run of several files: beginReport(), writeReport() per file, endReport().
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "ExtraFinding.h"
#include "Output.h"
#include "tavrik/accepted.h"
#include "tavrik/engine.h"

namespace tavrik::reports {

enum class Format : std::uint8_t { Text, Json, Summary, Lines, Csv, Html, Xlsx, Pdf };

struct FileReport {
    std::string_view name;       // a file name (its bytes as given, UTF-8 or not), or what the
                                 // window calls its text
    const CheckResult& result;   // with the options it ran with, the threshold among them
    bool highlightLong = true;   // long intervals lime in the table's cells (html, xlsx)
    std::string_view date = {};  // when the check ran, as shown (html, xlsx)
    std::string_view encoding = "utf-8";      // the input's, as files::encodingName() has it
    std::span<const std::string> warnings{};  // about reading the input, each naming the file
    // Findings of other kinds, listed among the check's own in text order by
    // the formats that list findings; the summary and the table's rows never
    // count them. In any order; none leaves every format as it was.
    std::span<const ExtraFinding> extras{};
    // The extra kinds that were looked for: json counts the findings of each
    // beside "counters" ("spelling": 2), found or not.
    std::span<const ExtraKind> extraKinds{};
    // The findings the editor accepted as right: left out of the findings
    // to fix and listed apart (json, lines, csv, html, xlsx, pdf; summary
    // counts them). None leaves every format as it was.
    const AcceptedList* accepted = nullptr;
};

// How a CSV report is written: tavrik-check's, for scripts, keeps the kinds'
// codes and English headings between commas; the window's, for people, names
// the kinds and the columns in Russian, between semicolons as spreadsheet
// programs in a Russian locale expect.
struct CsvStyle {
    char separator = ',';
    bool forPeople = false;
};
inline constexpr CsvStyle kCsvForPeople{';', true};

// Whether `separator` can stand between CSV cells: one ASCII character that
// is not a letter, a digit, a quote, CR or LF.
bool isCsvSeparator(char separator);

// Formats that give each finding its line and column; the others show
// counts and the table's cells only, and their check need not count lines.
constexpr bool showsPlaces(Format format) {
    return format != Format::Text && format != Format::Summary;
}

// Formats that are not text; they go to a file, never to a terminal.
constexpr bool isBinary(Format format) {
    return format == Format::Xlsx || format == Format::Pdf;
}

// "ok", "no-timecodes", "frame-number" or "time-error".
std::string_view outcomeName(Outcome outcome);

// Writes `text` as a JSON string literal, quotes included.
void writeJsonString(Output& out, std::string_view text);

// What comes before the first file: the CSV byte-order mark and header row,
// the HTML page's head. Nothing for the other formats.
void beginReport(Output& out, Format format, const CsvStyle& csv = {});
void writeReport(Output& out, Format format, const FileReport& report, const CsvStyle& csv = {});
// What comes after the last file: the end of the HTML page.
void endReport(Output& out, Format format);

// The xlsx report: a workbook written to `path` when it is closed, with the
// sheets "Сводка" (per file: name, options, date, the summary rows in green
// and red) and "Находки" (per finding: file, line, column, kind, message and
// the table's cells, red and lime as the table colours them).
class XlsxReport {
  public:
    explicit XlsxReport(const std::string& path);
    ~XlsxReport();
    XlsxReport(const XlsxReport&) = delete;
    XlsxReport& operator=(const XlsxReport&) = delete;

    void add(const FileReport& report);
    // Writes the file. Returns an empty text on success, the reason otherwise.
    std::string close();

  private:
    struct Workbook;
    std::unique_ptr<Workbook> book_;
};

}  // namespace tavrik::reports
