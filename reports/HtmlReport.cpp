#include "HtmlReport.h"

#include <string>

#include "Escape.h"

namespace tavrik::reports::detail {

namespace {

// How far the line around a finding reaches on either side, in bytes.
constexpr std::size_t kAroundBytes = 120;

constexpr std::string_view kHead = R"(<!DOCTYPE html>
<html lang="ru">
<head>
<meta charset="utf-8"/>
<title>Отчёт Tavrik</title>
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
th, td { border: 1px solid #999999; padding: 2pt 4pt; vertical-align: top; text-align: left; }
th { background-color: #EEEEEE; font-weight: bold; }
thead { display: table-header-group; }
tr { page-break-inside: avoid; break-inside: avoid; }
table.summary td.number { text-align: right; min-width: 3em; }
table.findings { width: 100%; table-layout: fixed; font-size: 8pt; }
table.findings td { word-wrap: break-word; overflow-wrap: anywhere; }
table.findings td.around { font-family: "DejaVu Sans Mono", "Courier New", monospace; white-space: pre-wrap; }
.green { color: #008000; }
.red { color: #FF0000; }
td.redrow { background-color: #FF0000; }
td.limerow { background-color: #00FF00; }
span.mark { background-color: #FFFF00; color: #FF0000; font-weight: bold; text-decoration: underline; }
span.cut { color: #808080; }
</style>
</head>
<body>
)";

constexpr std::string_view kFindingsHead = R"(<table class="findings">
<colgroup><col width="6%"/><col width="6%"/><col width="22%"/><col width="10%"/><col width="10%"/><col width="6%"/><col width="6%"/><col width="6%"/><col width="28%"/></colgroup>
<thead><tr><th>Строка</th><th>Столбец</th><th>Находка</th><th>Тайм-код, фрагмент</th><th>Следующий, находка</th><th>Секунды</th><th>Секунды</th><th>Разница</th><th>Текст</th></tr></thead>
<tbody>
)";

bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::size_t charLengthAt(std::string_view text, std::size_t at) {
    std::size_t end = at + 1;
    while (end < text.size() && isContinuation(text[end])) {
        ++end;
    }
    return end - at;
}

// Text with each CR LF (or lone CR, LF) written as `breakMark`.
void writeHtmlBreaksAs(Output& out, std::string_view text, std::string_view breakMark) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') {
            continue;
        }
        writeHtml(out, text.substr(start, i - start));
        out << breakMark;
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

void writeSummary(Output& out, const FileReport& report) {
    out << "<h2>Сводка</h2>\n<table class=\"summary\">\n";
    for (const SummaryRow& row : summarize(report.result, report.threshold)) {
        const char* colour = row.red ? "red" : "green";
        out << "<tr><td class=\"" << colour << "\">";
        writeHtmlLines(out, row.caption);
        out << "</td><td class=\"number " << colour << "\">";
        writeHtml(out, row.number);
        out << "</td></tr>\n";
    }
    out << "</table>\n";
}

void writeFinding(Output& out, const FileReport& report, const Finding& finding) {
    const CheckResult& result = report.result;
    out << "<tr><td>" << static_cast<long long>(finding.line) << "</td><td>"
        << static_cast<long long>(finding.column) << "</td><td>";
    writeHtmlOneLine(out, result.findingMessage(finding));
    out << "</td>";
    const RowColour colour =
        finding.row ? rowColour(result, *finding.row, report.threshold, report.highlightLong)
                    : RowColour::None;
    const char* cellClass = colour == RowColour::Red    ? "<td class=\"redrow\">"
                            : colour == RowColour::Lime ? "<td class=\"limerow\">"
                                                        : "<td>";
    for (int column = 0; column < kColumnCount; ++column) {
        out << cellClass;
        if (finding.row) {
            writeHtmlOneLine(out, result.cell(*finding.row, column));
        }
        out << "</td>";
    }
    out << "<td class=\"around\">";
    const LineAround around = lineAround(result, finding);
    if (around.cutBefore) {
        out << "<span class=\"cut\">…</span>";
    }
    writeHtml(out, around.before);
    out << "<span class=\"mark\">";
    writeHtmlOneLine(out, around.marked);
    out << "</span>";
    writeHtml(out, around.after);
    if (around.cutAfter) {
        out << "<span class=\"cut\">…</span>";
    }
    out << "</td></tr>\n";
}

}  // namespace

LineAround lineAround(const CheckResult& result, const Finding& finding) {
    LineAround around;
    const std::string_view text = result.text();
    const std::size_t place = finding.byteOffset;
    if (place >= text.size()) {
        return around;
    }
    // The finding's own characters: a timecode, two spaces, or one character.
    std::size_t length = charLengthAt(text, place);
    if ((finding.kind == FindingKind::Backward || finding.kind == FindingKind::Long) &&
        finding.row) {
        const std::string timecode = result.cell(*finding.row, 1);
        if (text.substr(place, timecode.size()) == timecode) {
            length = timecode.size();
        }
    } else if (finding.kind == FindingKind::DoubleSpace && place + 1 < text.size()) {
        length = 2;
    }
    std::size_t end = place + length;

    // The line's start, at most kAroundBytes back, on a character boundary.
    std::size_t start = place;
    while (start > 0 && place - start < kAroundBytes && text[start - 1] != '\n' &&
           text[start - 1] != '\r') {
        --start;
    }
    around.cutBefore = start > 0 && text[start - 1] != '\n' && text[start - 1] != '\r';
    while (start < place && isContinuation(text[start])) {
        ++start;
    }
    // The line's end, at most kAroundBytes on, before a character that is cut.
    std::size_t stop = end;
    while (stop < text.size() && stop - end < kAroundBytes && text[stop] != '\r' &&
           text[stop] != '\n') {
        ++stop;
    }
    around.cutAfter = stop < text.size() && text[stop] != '\r' && text[stop] != '\n';
    while (stop > end && stop < text.size() && isContinuation(text[stop])) {
        --stop;
    }
    end = std::min(end, text.size());
    around.before = text.substr(start, place - start);
    around.marked = text.substr(place, end - place);
    around.after = text.substr(end, stop - end);
    return around;
}

void beginHtml(Output& out) {
    out << kHead;
}

void writeHtmlFile(Output& out, const FileReport& report) {
    const CheckResult& result = report.result;
    out << "<section class=\"file\">\n<h1>";
    writeHtml(out, report.name);
    out << "</h1>\n<p>";
    writeHtml(out, optionsText(result.options, report.threshold));
    out << (report.highlightLong ? "; длинные интервалы выделяются" : "") << "</p>\n";
    if (!report.date.empty()) {
        out << "<p>Дата проверки: ";
        writeHtml(out, report.date);
        out << "</p>\n";
    }
    if (result.completed()) {
        writeSummary(out, report);
    } else {
        out << "<p class=\"red\">";
        writeHtmlOneLine(out, stopMessage(result));
        out << "</p>\n";
    }

    bool any = false;
    result.forEachFinding([&](const Finding& finding) {
        if (!any) {
            out << "<h2>Находки</h2>\n" << kFindingsHead;
            any = true;
        }
        writeFinding(out, report, finding);
    });
    if (any) {
        out << "</tbody>\n</table>\n";
    } else if (result.completed()) {
        out << "<h2>Находки</h2>\n<p class=\"green\">Ничего не найдено.</p>\n";
    }
    out << "</section>\n";
}

void endHtml(Output& out) {
    out << "</body>\n</html>\n";
}

}  // namespace tavrik::reports::detail
