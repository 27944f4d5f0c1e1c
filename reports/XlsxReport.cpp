// The xlsx report through libxlsxwriter, in its constant-memory mode: each
// sheet is written row by row and only the current row is held, so a report
// of a million findings costs no more memory than one of ten.
#include <xlsxwriter.h>

#include <string>

#include "Escape.h"
#include "ReportModel.h"
#include "ReportWords.h"
#include "Reports.h"

namespace tavrik::reports {

namespace {

using detail::RowColour;

// Compared with bytes: UTF-8 never has fewer bytes than characters, so the cut may come early but
// never too late.
constexpr std::size_t kMaxCellBytes = 32767;  // a cell holds at most 32767 characters

// Text cut to what a cell holds, on a character boundary.
std::string cellText(std::string_view text) {
    if (text.size() <= kMaxCellBytes) {
        return std::string(text);
    }
    // Steps back while the first byte left out is a continuation byte (10xxxxxx). With 20000
    // Cyrillic letters of two bytes each, byte 32767 is the second half of a letter, so the cut
    // moves to 32766 and keeps 16383 whole letters.
    std::size_t end = kMaxCellBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return std::string(text.substr(0, end));
}

}  // namespace

// The library's handles and the state that lasts from one add() to the next. The sheets and
// formats belong to the book and go with it. Both row counters only grow, as constant-memory mode
// needs: a row already left can't be written again.
struct XlsxReport::Workbook {
    lxw_workbook* book = nullptr;
    lxw_worksheet* summary = nullptr;
    lxw_worksheet* findings = nullptr;
    lxw_format* bold = nullptr;
    lxw_format* green = nullptr;
    lxw_format* red = nullptr;
    lxw_format* redRow = nullptr;
    lxw_format* limeRow = nullptr;
    lxw_row_t summaryRow = 0;
    lxw_row_t findingRow = 1;  // below the header
    bool full = false;         // the findings sheet has no row left
    lxw_error error = LXW_NO_ERROR;

    // Keeps the first error only, so that close() reports what went wrong first and not what
    // followed from it.
    void note(lxw_error result) {
        if (error == LXW_NO_ERROR && result != LXW_NO_ERROR) {
            error = result;
        }
    }
    void text(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, std::string_view value,
              lxw_format* format = nullptr) {
        // An empty cell with a format is still written, so a coloured row has no gaps.
        if (value.empty() && format == nullptr) {
            return;
        }
        note(worksheet_write_string(sheet, row, column, cellText(value).c_str(), format));
    }
    void number(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, double value,
                lxw_format* format = nullptr) {
        note(worksheet_write_number(sheet, row, column, value, format));
    }
};

XlsxReport::XlsxReport(const std::string& path) : book_(std::make_unique<Workbook>()) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    Workbook& w = *book_;
    w.book = workbook_new_opt(path.c_str(), &options);
    if (w.book == nullptr) {
        // With no book add() does nothing, and close() returns the message of this error.
        w.error = LXW_ERROR_CREATING_XLSX_FILE;
        return;
    }
    w.summary = workbook_add_worksheet(w.book, "Сводка");
    w.findings = workbook_add_worksheet(w.book, "Находки");
    w.bold = workbook_add_format(w.book);
    format_set_bold(w.bold);
    w.green = workbook_add_format(w.book);
    format_set_font_color(w.green, words::kGreen);
    w.red = workbook_add_format(w.book);
    format_set_font_color(w.red, words::kRed);
    w.redRow = workbook_add_format(w.book);
    format_set_bg_color(w.redRow, words::kRed);
    format_set_pattern(w.redRow, LXW_PATTERN_SOLID);
    w.limeRow = workbook_add_format(w.book);
    format_set_bg_color(w.limeRow, words::kLime);
    format_set_pattern(w.limeRow, LXW_PATTERN_SOLID);

    w.note(worksheet_set_column(w.summary, 0, 0, 48, nullptr));
    w.note(worksheet_set_column(w.summary, 1, 1, 60, nullptr));
    w.note(worksheet_set_column(w.findings, 0, 0, 24, nullptr));
    w.note(worksheet_set_column(w.findings, 3, 3, 28, nullptr));
    w.note(worksheet_set_column(w.findings, 4, 4, 48, nullptr));
    w.note(worksheet_set_column(w.findings, 5, 6, 18, nullptr));
    // The findings' columns, the line around them left out: the file first.
    w.text(w.findings, 0, 0, words::kFileLabel, w.bold);
    for (std::size_t column = 0; column < words::kAroundColumn; ++column) {
        // Column 0 holds the file's name, so each heading moves one to the right; add() shifts its
        // cells by the same 1.
        w.text(w.findings, 0, static_cast<lxw_col_t>(column + 1), words::kFindingHeadings[column],
               w.bold);
    }
    worksheet_freeze_panes(w.findings, 1, 0);
}

// Closes the book if close() was not called. The result is dropped here, so a caller who wants to
// know of a failure has to call close().
XlsxReport::~XlsxReport() {
    if (book_->book != nullptr) {
        workbook_close(book_->book);
    }
}

// Appends one file to both sheets, below whatever earlier calls wrote. After close() it does
// nothing.
void XlsxReport::add(const FileReport& report) {
    Workbook& w = *book_;
    if (w.book == nullptr) {
        return;
    }
    // The summary sheet: a block per file.
    const ReportHead head = reportHead(report);
    w.text(w.summary, w.summaryRow, 0, words::kFileLabel, w.bold);
    // A label and its value share a row: the counter moves on only with the last cell written.
    w.text(w.summary, w.summaryRow++, 1, head.name, w.bold);
    w.text(w.summary, w.summaryRow, 0, words::kOptionsLabel);
    w.text(w.summary, w.summaryRow++, 1, head.options);
    if (!head.date.empty()) {
        w.text(w.summary, w.summaryRow, 0, words::kDateLabel);
        w.text(w.summary, w.summaryRow++, 1, head.date);
    }
    if (head.completed) {
        for (const SummaryRow& row : head.summary) {
            lxw_format* colour = row.red ? w.red : w.green;
            w.text(w.summary, w.summaryRow, 0, detail::oneLineCaption(row.caption), colour);
            // Stored as a number, not text. std::stod throws when no number can be read, so the
            // caption's figure must be numeric text.
            w.number(w.summary, w.summaryRow++, 1, std::stod(row.number), colour);
        }
    } else {
        w.text(w.summary, w.summaryRow, 0, words::kStopped, w.red);
        w.text(w.summary, w.summaryRow++, 1, head.stop, w.red);
    }
    if (!head.counts.empty()) {
        w.text(w.summary, w.summaryRow++, 0, head.counts);
    }
    ++w.summaryRow;  // an empty row between files

    // The findings sheet: a row per finding.
    bool any = false;
    // Tells whether the findings sheet can take another row, and keeps its last row for the
    // notice. Rows count from 0, so with a limit of 1048576 the notice lands in row 1048575. The
    // full flag outlives this call, so the notice is written once and later files add no findings,
    // only their summary.
    const auto nextRow = [&w]() -> bool {
        if (w.full) {
            return false;
        }
        if (w.findingRow + 1 >= LXW_ROW_MAX) {
            w.text(w.findings, w.findingRow, 0, words::kSheetFull, w.red);
            w.full = true;
            return false;
        }
        return true;
    };
    // Read by writeRow through its reference capture: false for the first pass, true for the
    // second.
    bool accepted = false;
    std::string kind;
    const auto writeRow = [&](const ReportRow& finding) {
        // Set before the check for room, so a finding counts even when the sheet is full. Accepted
        // findings don't count.
        any = any || !accepted;
        if (!nextRow()) {
            return;
        }
        const lxw_row_t row = w.findingRow++;
        w.text(w.findings, row, 0, head.name);
        w.number(w.findings, row, 1 + words::kLineColumn,
                 static_cast<double>(finding.finding->line()));
        w.number(w.findings, row, 1 + words::kColumnColumn,
                 static_cast<double>(finding.finding->column()));
        // One string serves all the rows, so its buffer is reused.
        kind.clear();
        if (accepted) {
            kind += words::kAcceptedPrefix;
            kind += ' ';
        }
        kind += finding.kind;
        w.text(w.findings, row, 1 + words::kKindColumn, kind);
        w.text(w.findings, row, 1 + words::kMessageColumn, finding.message);
        if (!finding.hasCells) {
            return;
        }
        lxw_format* format = finding.colour == RowColour::Red    ? w.redRow
                             : finding.colour == RowColour::Lime ? w.limeRow
                                                                 : nullptr;
        for (int column = 0; column < kColumnCount; ++column) {
            const std::string& cell = finding.cells[static_cast<std::size_t>(column)];
            const auto sheetColumn = static_cast<lxw_col_t>(1 + words::kFirstCellColumn + column);
            // An interval's first two cells stay text; those from the third on are written as
            // numbers.
            if (finding.interval && column >= 2) {
                w.number(w.findings, row, sheetColumn, std::stod(cell), format);
            } else {
                w.text(w.findings, row, sheetColumn, cell, format);
            }
        }
    };
    forEachReportRow(report, writeRow);
    // Must change between the two passes: the accepted rows come after the others and get the
    // prefix.
    accepted = true;
    forEachReportRow(report, writeRow, true);
    // A stopped file without a finding of the first pass still gets a row here, giving the reason.
    // nextRow() is asked last because it may write the notice.
    if (!any && !head.completed && nextRow()) {
        const lxw_row_t row = w.findingRow++;
        w.text(w.findings, row, 0, head.name);
        w.text(w.findings, row, 1 + words::kKindColumn, words::kStopped);
        w.text(w.findings, row, 1 + words::kMessageColumn, head.stop);
    }
}

std::string XlsxReport::close() {
    Workbook& w = *book_;
    if (w.book == nullptr) {
        return lxw_strerror(w.error);
    }
    const lxw_error closed = workbook_close(w.book);
    // workbook_close() has freed the book, so the pointer is cleared to keep the destructor from
    // closing it again.
    w.book = nullptr;
    // Noted after the writes' errors, so an earlier one wins. An empty string means success.
    w.note(closed);
    return w.error == LXW_NO_ERROR ? std::string() : std::string(lxw_strerror(w.error));
}

}  // namespace tavrik::reports
