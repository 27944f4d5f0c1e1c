// The window's "Сохранить отчёт…" on a check of about 100 000 table rows (a
// 10 MB generated transcript): the report written to a file in each type the
// dialog offers, as writeReportFile() does it for the window. Targets: at
// most 1 s for each; the PDF (Qt's PDF writer) of 100 000 findings at most 3 s.
#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <map>
#include <string>

#include "ReportFile.h"
#include "TextGenerator.h"

namespace {

using tavrik::app::ReportFileType;

const tavrik::CheckResult& checked(std::int64_t bytes) {
    static std::map<std::int64_t, tavrik::CheckResult> cache;
    auto found = cache.find(bytes);
    if (found == cache.end()) {
        found =
            cache
                .emplace(bytes,
                         tavrik::runCheck(
                             tavrik::bench::makeTranscript(static_cast<std::size_t>(bytes)), {}))
                .first;
    }
    return found->second;
}

void BM_SaveReport(benchmark::State& state) {
    const auto type = static_cast<ReportFileType>(state.range(1));
    const tavrik::CheckResult& result = checked(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report"));
    tavrik::reports::FileReport report{"Текст в окне Tavrik", result};
    report.date = "17.12.2026 10:00";
    for (auto _ : state) {
        tavrik::app::writeReportFile(path, type, report);
    }
    state.counters["rows"] = static_cast<double>(result.rowCount());
    state.counters["findings"] = static_cast<double>(result.findings().size());
}

BENCHMARK(BM_SaveReport)
    ->ArgNames({"bytes", "type"})
    ->Args({10 << 20, static_cast<int>(ReportFileType::Html)})
    ->Args({10 << 20, static_cast<int>(ReportFileType::Csv)})
    ->Args({10 << 20, static_cast<int>(ReportFileType::Xlsx)})
    ->Args({10 << 20, static_cast<int>(ReportFileType::Pdf)})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A transcript whose every interval is a finding: backward and long in
// turn, `lines` of them.
std::string everyRowAFinding(std::int64_t lines) {
    std::string text;
    for (std::int64_t i = 0; i < lines; ++i) {
        const std::int64_t seconds = (i % 2 == 0) ? 4000 + i % 1000 : i % 1000;
        const auto two = [](std::int64_t v) {
            return std::string(1, static_cast<char>('0' + v / 10)) +
                   static_cast<char>('0' + v % 10);
        };
        text += two(seconds / 3600) + ":" + two(seconds / 60 % 60) + ":" + two(seconds % 60) +
                " реплика номер " + std::to_string(i) + ".\r\n";
    }
    return text;
}

// The PDF report where the findings are as many as the table's rows (the
// generated transcript above has far fewer findings than rows).
void BM_SavePdfOfFindings(benchmark::State& state) {
    const tavrik::CheckResult result = tavrik::runCheck(everyRowAFinding(state.range(0)), {});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    tavrik::reports::FileReport report{"Текст в окне Tavrik", result};
    report.date = "17.12.2026 10:00";
    for (auto _ : state) {
        tavrik::app::writeReportFile(path, ReportFileType::Pdf, report);
    }
    state.counters["rows"] = static_cast<double>(result.rowCount());
    state.counters["findings"] = static_cast<double>(result.findings().size());
    state.counters["MB"] = static_cast<double>(QFileInfo(path).size()) / (1 << 20);
}

BENCHMARK(BM_SavePdfOfFindings)
    ->ArgName("lines")
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
