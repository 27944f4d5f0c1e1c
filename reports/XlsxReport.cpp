// The xlsx report through libxlsxwriter, in its constant-memory mode: each
// sheet is written row by row and only the current row is held, so a report
// of a million findings costs no more memory than one of ten.
#include "LazyXlsx.h"

#include <string>

#include "Escape.h"
#include "Reports.h"

namespace tavrik::reports {

namespace {

using detail::RowColour;

constexpr lxw_color_t kGreen = 0x008000;
constexpr lxw_color_t kRed = 0xFF0000;
constexpr lxw_color_t kLime = 0x00FF00;
constexpr std::size_t kMaxCellBytes = 32767;  // a cell holds at most 32767 characters

// Text cut to what a cell holds, on a character boundary.
std::string cellText(std::string_view text) {
    if (text.size() <= kMaxCellBytes) {
        return std::string(text);
    }
    std::size_t end = kMaxCellBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return std::string(text.substr(0, end));
}

}  // namespace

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

    void note(lxw_error result) {
        if (error == LXW_NO_ERROR && result != LXW_NO_ERROR) {
            error = result;
        }
    }
    void text(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, std::string_view value,
              lxw_format* format = nullptr) {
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
        w.error = LXW_ERROR_CREATING_XLSX_FILE;
        return;
    }
    w.summary = workbook_add_worksheet(w.book, "Сводка");
    w.findings = workbook_add_worksheet(w.book, "Находки");
    w.bold = workbook_add_format(w.book);
    format_set_bold(w.bold);
    w.green = workbook_add_format(w.book);
    format_set_font_color(w.green, kGreen);
    w.red = workbook_add_format(w.book);
    format_set_font_color(w.red, kRed);
    w.redRow = workbook_add_format(w.book);
    format_set_bg_color(w.redRow, kRed);
    format_set_pattern(w.redRow, LXW_PATTERN_SOLID);
    w.limeRow = workbook_add_format(w.book);
    format_set_bg_color(w.limeRow, kLime);
    format_set_pattern(w.limeRow, LXW_PATTERN_SOLID);

    w.note(worksheet_set_column(w.summary, 0, 0, 48, nullptr));
    w.note(worksheet_set_column(w.summary, 1, 1, 60, nullptr));
    w.note(worksheet_set_column(w.findings, 0, 0, 24, nullptr));
    w.note(worksheet_set_column(w.findings, 3, 3, 18, nullptr));
    w.note(worksheet_set_column(w.findings, 4, 4, 48, nullptr));
    w.note(worksheet_set_column(w.findings, 5, 6, 18, nullptr));
    const char* headings[] = {"Файл",
                              "Строка",
                              "Столбец",
                              "Вид",
                              "Находка",
                              "Тайм-код, фрагмент",
                              "Следующий, находка",
                              "Секунды",
                              "Секунды",
                              "Разница"};
    for (lxw_col_t column = 0; column < std::size(headings); ++column) {
        w.text(w.findings, 0, column, headings[column], w.bold);
    }
    worksheet_freeze_panes(w.findings, 1, 0);
}

XlsxReport::~XlsxReport() {
    if (book_->book != nullptr) {
        workbook_close(book_->book);
    }
}

void XlsxReport::add(const FileReport& report) {
    Workbook& w = *book_;
    if (w.book == nullptr) {
        return;
    }
    const CheckResult& result = report.result;

    // The summary sheet: a block per file.
    w.text(w.summary, w.summaryRow, 0, "Файл", w.bold);
    w.text(w.summary, w.summaryRow++, 1, report.name, w.bold);
    w.text(w.summary, w.summaryRow, 0, "Параметры");
    w.text(w.summary, w.summaryRow++, 1,
           detail::optionsText(result.options, report.threshold) +
               (report.highlightLong ? "; длинные интервалы выделяются" : ""));
    if (!report.date.empty()) {
        w.text(w.summary, w.summaryRow, 0, "Дата проверки");
        w.text(w.summary, w.summaryRow++, 1, report.date);
    }
    if (result.completed()) {
        for (const SummaryRow& row : summarize(result, report.threshold)) {
            lxw_format* colour = row.red ? w.red : w.green;
            w.text(w.summary, w.summaryRow, 0, detail::oneLineCaption(row.caption), colour);
            w.number(w.summary, w.summaryRow++, 1, std::stod(row.number), colour);
        }
    } else {
        w.text(w.summary, w.summaryRow, 0, "Проверка остановлена", w.red);
        w.text(w.summary, w.summaryRow++, 1, stopMessage(result), w.red);
    }
    ++w.summaryRow;  // an empty row between files

    // The findings sheet: a row per finding.
    bool any = false;
    const auto nextRow = [&w]() -> bool {
        if (w.full) {
            return false;
        }
        if (w.findingRow + 1 >= LXW_ROW_MAX) {
            w.text(w.findings, w.findingRow, 0, "Остальные находки не поместились на лист", w.red);
            w.full = true;
            return false;
        }
        return true;
    };
    result.forEachFinding([&](const Finding& finding) {
        any = true;
        if (!nextRow()) {
            return;
        }
        const lxw_row_t row = w.findingRow++;
        w.text(w.findings, row, 0, report.name);
        w.number(w.findings, row, 1, static_cast<double>(finding.line));
        w.number(w.findings, row, 2, static_cast<double>(finding.column));
        w.text(w.findings, row, 3, findingKindName(finding.kind));
        w.text(w.findings, row, 4, result.findingMessage(finding));
        if (!finding.row) {
            return;
        }
        const RowColour colour =
            detail::rowColour(result, *finding.row, report.threshold, report.highlightLong);
        lxw_format* format = colour == RowColour::Red    ? w.redRow
                             : colour == RowColour::Lime ? w.limeRow
                                                         : nullptr;
        const bool interval = result.difference(*finding.row).has_value();
        for (int column = 0; column < kColumnCount; ++column) {
            const std::string cell = result.cell(*finding.row, column);
            const auto sheetColumn = static_cast<lxw_col_t>(5 + column);
            if (interval && column >= 2) {
                w.number(w.findings, row, sheetColumn, std::stod(cell), format);
            } else {
                w.text(w.findings, row, sheetColumn, cell, format);
            }
        }
    });
    if (!any && !result.completed() && nextRow()) {
        const lxw_row_t row = w.findingRow++;
        w.text(w.findings, row, 0, report.name);
        w.text(w.findings, row, 3, outcomeName(result.outcome));
        w.text(w.findings, row, 4, stopMessage(result));
    }
}

std::string XlsxReport::close() {
    Workbook& w = *book_;
    if (w.book == nullptr) {
        return lxw_strerror(w.error);
    }
    const lxw_error closed = workbook_close(w.book);
    w.book = nullptr;
    w.note(closed);
    return w.error == LXW_NO_ERROR ? std::string() : std::string(lxw_strerror(w.error));
}

}  // namespace tavrik::reports
