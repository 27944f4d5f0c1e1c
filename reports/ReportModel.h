// What every report lists, built once for all formats: the findings of a
// file in text order, the check's own and the extra ones given beside it;
// and, for the reports for people (HTML, XLSX, PDF), each finding as the row
// they show and the head of a file's section.
#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Escape.h"
#include "ExtraFinding.h"
#include "Reports.h"

namespace tavrik::reports {

// One finding of a report: the check's own, or an extra one.
class ReportFinding {
  public:
    explicit ReportFinding(const Finding& own) : own_(&own) {}
    explicit ReportFinding(const ExtraFinding& extra) : extra_(&extra) {}

    const Finding* own() const { return own_; }
    const ExtraFinding* extra() const { return extra_; }

    std::uint64_t line() const { return own_ ? own_->line : extra_->line; }
    std::uint64_t column() const { return own_ ? own_->column : extra_->column; }
    std::uint64_t offset() const { return own_ ? own_->offset : extra_->offset; }
    std::uint64_t byteOffset() const { return own_ ? own_->byteOffset : extra_->byteOffset; }
    // Its results table row; extra findings have none.
    std::optional<std::size_t> row() const { return own_ ? own_->row : std::nullopt; }
    // "backward", "spelling", …
    std::string_view code() const;
    // "Ошибочный тайм-код", "Орфография", …
    std::string_view title() const;
    // Its message appended to `message`.
    void appendMessage(const CheckResult& result, std::string& message) const;
    // The bytes of the text it is about, from byteOffset().
    std::size_t length(const CheckResult& result) const;

  private:
    const Finding* own_ = nullptr;
    const ExtraFinding* extra_ = nullptr;
};

namespace detail {
std::vector<const ExtraFinding*> inTextOrder(std::span<const ExtraFinding> extras);

// The place of a finding in its line: the text before it, the finding's own
// characters and the text after it, each cut to a few dozen characters on a
// character boundary (cut ends are marked by the caller).
struct LineAround {
    std::string_view before;
    std::string_view marked;
    std::string_view after;
    bool cutBefore = false;
    bool cutAfter = false;
};
// `length` bytes at `place` of `text` marked; 0 marks one character.
LineAround lineAround(std::string_view text, std::size_t place, std::size_t length);
}  // namespace detail

// Whether the report's accepted list holds `finding`.
bool isAccepted(const FileReport& report, const ReportFinding& finding);

// Whether the report lists accepted findings apart: it has an accepted list.
inline bool listsAccepted(const FileReport& report) {
    return report.accepted != nullptr;
}

// Calls visit(const ReportFinding&) for each finding of the report in text
// order, accepted or not; an extra finding comes before the check's own at
// the same place. Without extra findings this is the check's own
// forEachFinding().
template <typename Visit>
void forEachFindingOfReport(const FileReport& report, Visit&& visit) {
    const CheckResult& result = report.result;
    if (report.extras.empty()) {
        result.forEachFinding([&visit](const Finding& finding) { visit(ReportFinding(finding)); });
        return;
    }
    const std::vector<const ExtraFinding*> extras = detail::inTextOrder(report.extras);
    std::size_t next = 0;
    result.forEachFinding([&](const Finding& finding) {
        while (next < extras.size() && extras[next]->byteOffset <= finding.byteOffset) {
            visit(ReportFinding(*extras[next++]));
        }
        visit(ReportFinding(finding));
    });
    while (next < extras.size()) {
        visit(ReportFinding(*extras[next++]));
    }
}

// The findings to fix: every finding but the accepted ones.
template <typename Visit>
void forEachReportFinding(const FileReport& report, Visit&& visit) {
    if (report.accepted == nullptr || report.accepted->empty()) {
        forEachFindingOfReport(report, visit);
        return;
    }
    forEachFindingOfReport(report, [&](const ReportFinding& finding) {
        if (!isAccepted(report, finding)) {
            visit(finding);
        }
    });
}

// The accepted findings, in text order.
template <typename Visit>
void forEachAcceptedFinding(const FileReport& report, Visit&& visit) {
    if (report.accepted == nullptr || report.accepted->empty()) {
        return;
    }
    forEachFindingOfReport(report, [&](const ReportFinding& finding) {
        if (isAccepted(report, finding)) {
            visit(finding);
        }
    });
}

// How many findings there are to fix, and how many accepted.
struct FindingCounts {
    std::size_t toFix = 0;
    std::size_t accepted = 0;
};
FindingCounts countFindings(const FileReport& report);

// The head of a file's section: its options in words and when it was
// checked, then either the summary or why the check stopped.
struct ReportHead {
    std::string name;     // reportName()
    std::string options;  // with the highlight note when long intervals are highlighted
    std::string_view date;
    bool completed = false;
    std::array<SummaryRow, kSummaryRowCount> summary{};  // completed checks
    std::string stop;                                    // stopped checks: the message
    // With an accepted list: "Находок к исправлению: 3; принято: 2".
    std::string counts;
};
ReportHead reportHead(const FileReport& report);

// The file's name as the reports in UTF-8 (JSON, CSV, HTML, XLSX, PDF) write
// it: a byte that is not UTF-8 (a name from the command line) becomes
// U+FFFD, which keeps a workbook or a page from being damaged.
std::string reportName(const FileReport& report);

// A finding as the reports for people show it: its place, its kind in
// Russian, its message, the cells of its results table row in the table's
// colour, and the line of the text around it.
struct ReportRow {
    const ReportFinding* finding = nullptr;
    std::string_view kind;
    std::string message;  // on one line: line breaks shown as "↵"
    bool hasCells = false;
    bool interval = false;  // the cells hold values and a difference (numbers)
    std::array<std::string, kColumnCount> cells{};
    detail::RowColour colour = detail::RowColour::None;
    detail::LineAround around;
};
// The findings to fix, or (`accepted`) the accepted ones.
void forEachReportRow(const FileReport& report, const std::function<void(const ReportRow&)>& visit,
                      bool accepted = false);

}  // namespace tavrik::reports
