// The window's "Сохранить отчёт…" on a check of about 100 000 table rows (a
// 10 MB generated transcript): the report written to a file in each type the
// dialog offers, as writeReportFile() does it for the window. Target: at
// most 1 s. PDF lays out and prints every page through Qt and is timed on a
// smaller check.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <map>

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
    tavrik::reports::FileReport report{"Текст в окне Tavrik", result, 60};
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
    ->Args({100 << 10, static_cast<int>(ReportFileType::Pdf)})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
