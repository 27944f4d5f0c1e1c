/*
 * Builds the HTML report as text appended to an Output, with no document tree behind it, so each
 * function must close what it opened. beginHtml() comes once and leaves the body open,
 * writeHtmlFile() adds one section per report, and endHtml() closes the page. The report's own
 * text passes through writeHtml(), directly or by the line break helpers, while the fixed words
 * and markup go out as they are. Both findings tables share one head and one row writer.
 */
#include "HtmlReport.h"

#include <array>
#include <string>

#include "Escape.h"
#include "ReportModel.h"
#include "ReportWords.h"

namespace tavrik::reports::detail {

namespace {

using words::cssColour;

// The page up to and including the body tag. Colours come from the words constants, which the PDF
// report uses too. For print, the header group repeats the headings on each page, rows are kept
// unbroken, and "section + section" starts a new page before every file but the first, so no blank
// page leads.
std::string head() {
    std::string css = R"(<!DOCTYPE html>
<html lang="ru">
<head>
<meta charset="utf-8"/>
<title>)";
    css += words::kTitle;
    css += R"(</title>
<style>
@page { size: A4 portrait; margin: 15mm 12mm; }
* { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
body { font-family: Tahoma, "DejaVu Sans", Arial, sans-serif; font-size: 10pt; color: #000000; margin: 0; }
section.file { margin: 0 0 18pt 0; }
section.file + section.file { page-break-before: always; break-before: page; }
h1 { font-size: 14pt; margin: 0 0 4pt 0; word-wrap: break-word; overflow-wrap: anywhere; }
h2 { font-size: 11pt; margin: 10pt 0 4pt 0; }
p { margin: 0 0 3pt 0; }
table { border-collapse: collapse; }
th, td { border: 1px solid )" +
           cssColour(words::kBorderGrey) +
           R"(; padding: 2pt 4pt; vertical-align: top; text-align: left; }
th { background-color: )" +
           cssColour(words::kHeadingGrey) + R"(; font-weight: bold; }
thead { display: table-header-group; }
tr { page-break-inside: avoid; break-inside: avoid; }
table.summary td.number { text-align: right; min-width: 3em; }
table.findings { width: 100%; table-layout: fixed; font-size: 8pt; }
table.findings td { word-wrap: break-word; overflow-wrap: anywhere; }
table.findings td.around { font-family: "DejaVu Sans Mono", "Courier New", monospace; white-space: pre-wrap; }
.green { color: )" +
           cssColour(words::kGreen) + R"(; }
.red { color: )" +
           cssColour(words::kRed) + R"(; }
td.redrow { background-color: )" +
           cssColour(words::kRed) + R"(; }
td.limerow { background-color: )" +
           cssColour(words::kLime) + R"(; }
span.mark { background-color: )" +
           cssColour(words::kMarkBackground) + "; color: " + cssColour(words::kRed) +
           R"(; font-weight: bold; text-decoration: underline; }
span.cut { color: )" +
           cssColour(words::kCutGrey) + R"(; }
</style>
</head>
<body>
)";
    return css;
}

// The findings table's head: the columns' widths in per cent, then their headings.
std::string findingsHead() {
    // The widths add up to 100 and follow the order of kFindingHeadings. The fixed table layout in
    // the style makes the browser keep to them whatever the cells hold, so a changed width has to
    // be taken from another column.
    static constexpr std::array<int, words::kFindingColumnCount> kWidths = {5,  5, 12, 18, 10,
                                                                            10, 6, 6,  5,  23};
    std::string text = "<table class=\"findings\">\n<colgroup>";
    for (const int width : kWidths) {
        text += "<col width=\"" + std::to_string(width) + "%\"/>";
    }
    text += "</colgroup>\n<thead><tr>";
    for (const std::string_view heading : words::kFindingHeadings) {
        text += "<th>";
        text += heading;
        text += "</th>";
    }
    text += "</tr></thead>\n<tbody>\n";
    return text;
}

// Text with each CR LF (or lone CR, LF) written as `breakMark`.
void writeHtmlBreaksAs(Output& out, std::string_view text, std::string_view breakMark) {
    // start is the first character not yet written. For "a", CR, LF, "b" the loop stops at 1,
    // writes "a" and the mark, and continues with start at 3; the last call writes "b".
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') {
            continue;
        }
        writeHtml(out, text.substr(start, i - start));
        out << breakMark;
        // A CR LF pair counts as one break. LF followed by CR is not a pair and gives two marks.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
        }
        start = i + 1;
    }
    writeHtml(out, text.substr(start));
}

// Text with each CR LF (or lone CR, LF) as a line break.
void writeHtmlLines(Output& out, std::string_view text) {
    writeHtmlBreaksAs(out, text, "<br/>");
}

// A cell or message on one line: its line breaks shown as "↵".
void writeHtmlOneLine(Output& out, std::string_view text) {
    writeHtmlBreaksAs(out, text, "↵");
}

void writeSummary(Output& out, const ReportHead& head) {
    out << "<h2>" << words::kSummaryHeading << "</h2>\n<table class=\"summary\">\n";
    for (const SummaryRow& row : head.summary) {
        // The class goes on both cells, as the style sets colours by class and not by row.
        const char* colour = row.red ? "red" : "green";
        out << "<tr><td class=\"" << colour << "\">";
        writeHtmlLines(out, row.caption);
        out << "</td><td class=\"number " << colour << "\">";
        writeHtml(out, row.number);
        out << "</td></tr>\n";
    }
    out << "</table>\n";
}

void writeFinding(Output& out, const ReportRow& row) {
    // The casts pick Output's long long overload; another integer type would be ambiguous between
    // that and char.
    out << "<tr><td>" << static_cast<long long>(row.finding->line()) << "</td><td>"
        << static_cast<long long>(row.finding->column()) << "</td><td>";
    writeHtml(out, row.kind);
    out << "</td><td>";
    writeHtml(out, row.message);
    out << "</td>";
    // Only the cells of the results table's row take its colour. Four columns stand before them
    // and one after, so row.cells must fill exactly the columns between for the headings to line
    // up.
    const char* cellClass = row.colour == RowColour::Red    ? "<td class=\"redrow\">"
                            : row.colour == RowColour::Lime ? "<td class=\"limerow\">"
                                                            : "<td>";
    for (const std::string& cell : row.cells) {
        out << cellClass;
        writeHtmlOneLine(out, cell);
        out << "</td>";
    }
    out << "<td class=\"around\">";
    const LineAround& around = row.around;
    if (around.cutBefore) {
        out << "<span class=\"cut\">…</span>";
    }
    writeHtml(out, around.before);
    out << "<span class=\"mark\">";
    // The marked text may span a line break, and this column is pre-wrap, so a raw break would
    // split the line here; it is shown as a sign instead.
    writeHtmlOneLine(out, around.marked);
    out << "</span>";
    writeHtml(out, around.after);
    if (around.cutAfter) {
        out << "<span class=\"cut\">…</span>";
    }
    out << "</td></tr>\n";
}

}  // namespace

void beginHtml(Output& out) {
    out << head();
}

void writeHtmlFile(Output& out, const FileReport& report) {
    const ReportHead head = reportHead(report);
    out << "<section class=\"file\">\n<h1>";
    writeHtml(out, head.name);
    out << "</h1>\n<p>";
    writeHtml(out, head.options);
    out << "</p>\n";
    // Date and counts are optional: an empty one leaves out its whole paragraph.
    if (!head.date.empty()) {
        out << "<p>" << words::kDateLabel << ": ";
        writeHtml(out, head.date);
        out << "</p>\n";
    }
    if (!head.counts.empty()) {
        out << "<p>";
        writeHtml(out, head.counts);
        out << "</p>\n";
    }
    // A check that did not complete shows why it stopped in place of the summary. Its findings, if
    // there are some, are still listed below.
    if (head.completed) {
        writeSummary(out, head);
    } else {
        out << "<p class=\"red\">";
        writeHtmlOneLine(out, head.stop);
        out << "</p>\n";
    }

    // The heading and table head wait for the first row, so a report without rows opens no table.
    // The flag then tells whether there is a table to close.
    bool any = false;
    forEachReportRow(report, [&](const ReportRow& row) {
        if (!any) {
            out << "<h2>" << words::kFindingsHeading << "</h2>\n" << findingsHead();
            any = true;
        }
        writeFinding(out, row);
    });
    if (any) {
        // "Nothing found" is claimed only for a completed check; one that stopped without rows
        // gets neither table nor message.
        out << "</tbody>\n</table>\n";
    } else if (head.completed) {
        out << "<h2>" << words::kFindingsHeading << "</h2>\n<p class=\"green\">"
            << words::kNothingFound << "</p>\n";
    }
    // A second pass, asked for by the final true, lists the accepted findings in a table of their
    // own. Without such rows the section simply ends.
    bool anyAccepted = false;
    forEachReportRow(
        report,
        [&](const ReportRow& row) {
            if (!anyAccepted) {
                out << "<h2>" << words::kAcceptedHeading << "</h2>\n" << findingsHead();
                anyAccepted = true;
            }
            writeFinding(out, row);
        },
        true);
    if (anyAccepted) {
        out << "</tbody>\n</table>\n";
    }
    out << "</section>\n";
}

void endHtml(Output& out) {
    out << "</body>\n</html>\n";
}

}  // namespace tavrik::reports::detail
