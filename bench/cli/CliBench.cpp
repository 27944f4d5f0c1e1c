// tavrik-check's own work on a generated transcript, next to the engine's
// check of the same text. Argument: size in MB (1 for the smoke run, 100 for
// the figures). The whole-file run is what the binary does for one file,
// minus process start-up and reading from disk.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "Output.h"
#include "Reports.h"
#include "TextDecoding.h"
#include "TextGenerator.h"
#include "tavrik/engine.h"

namespace {

const std::string& transcript(std::int64_t megabytes) {
    static std::map<std::int64_t, std::string> cache;
    auto& text = cache[megabytes];
    if (text.empty()) {
        text = tavrik::bench::makeTranscript(static_cast<std::size_t>(megabytes) << 20);
    }
    return text;
}

std::string withoutCr(const std::string& text) {
    std::string lf;
    lf.reserve(text.size());
    for (char c : text) {
        if (c != '\r') {
            lf.push_back(c);
        }
    }
    return lf;
}

void setBytes(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes));
}

void BM_EngineRunCheck(benchmark::State& state) {
    const std::string& text = transcript(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(tavrik::runCheck(text, {}));
    }
    setBytes(state, text.size());
}

// UTF-8 with CR LF: validation and the line-break check, no copy.
void BM_PrepareUtf8CrLf(benchmark::State& state) {
    const std::string& text = transcript(state.range(0));
    std::string storage;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            tavrik::files::prepareText(text, tavrik::files::Encoding::Auto, storage));
    }
    setBytes(state, text.size());
}

// UTF-8 with LF: validation and the conversion to CR LF.
void BM_PrepareUtf8Lf(benchmark::State& state) {
    const std::string text = withoutCr(transcript(state.range(0)));
    std::string storage;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            tavrik::files::prepareText(text, tavrik::files::Encoding::Auto, storage));
    }
    setBytes(state, text.size());
}

// Windows-1251 bytes (any bytes will do for the decoder's speed).
void BM_PrepareWindows1251(benchmark::State& state) {
    const std::string& text = transcript(state.range(0));
    std::string storage;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            tavrik::files::prepareText(text, tavrik::files::Encoding::Windows1251, storage));
    }
    setBytes(state, text.size());
}

void writeReportBench(benchmark::State& state, tavrik::reports::Format format) {
    const std::string& text = transcript(state.range(0));
    const tavrik::CheckResult result = tavrik::runCheck(text, {});
    std::FILE* sink = std::fopen("/dev/null", "wb");
    for (auto _ : state) {
        tavrik::reports::Output out(sink);
        tavrik::reports::beginReport(out, format);
        tavrik::reports::writeReport(out, format, {"bench.txt", result});
        tavrik::reports::endReport(out, format);
    }
    std::fclose(sink);
    state.counters["rows"] = static_cast<double>(result.rowCount());
    setBytes(state, text.size());
}

void BM_WriteJson(benchmark::State& state) {
    writeReportBench(state, tavrik::reports::Format::Json);
}
void BM_WriteText(benchmark::State& state) {
    writeReportBench(state, tavrik::reports::Format::Text);
}
void BM_WriteLines(benchmark::State& state) {
    writeReportBench(state, tavrik::reports::Format::Lines);
}
void BM_WriteCsv(benchmark::State& state) {
    writeReportBench(state, tavrik::reports::Format::Csv);
}
void BM_WriteHtml(benchmark::State& state) {
    writeReportBench(state, tavrik::reports::Format::Html);
}

// Decoding, check and JSON report of one file already in memory.
void BM_CliWholeFileJson(benchmark::State& state) {
    const std::string& text = transcript(state.range(0));
    std::FILE* sink = std::fopen("/dev/null", "wb");
    std::string storage;
    for (auto _ : state) {
        const auto prepared =
            tavrik::files::prepareText(text, tavrik::files::Encoding::Auto, storage);
        const tavrik::CheckResult result = tavrik::runCheck(*prepared, {});
        tavrik::reports::Output out(sink);
        tavrik::reports::writeReport(out, tavrik::reports::Format::Json, {"bench.txt", result});
    }
    std::fclose(sink);
    setBytes(state, text.size());
}

#define TAVRIK_SIZES Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(BM_EngineRunCheck)->TAVRIK_SIZES;
BENCHMARK(BM_PrepareUtf8CrLf)->TAVRIK_SIZES;
BENCHMARK(BM_PrepareUtf8Lf)->TAVRIK_SIZES;
BENCHMARK(BM_PrepareWindows1251)->TAVRIK_SIZES;
BENCHMARK(BM_WriteJson)->TAVRIK_SIZES;
BENCHMARK(BM_WriteText)->TAVRIK_SIZES;
BENCHMARK(BM_WriteLines)->TAVRIK_SIZES;
BENCHMARK(BM_WriteCsv)->TAVRIK_SIZES;
BENCHMARK(BM_WriteHtml)->TAVRIK_SIZES;
BENCHMARK(BM_CliWholeFileJson)->TAVRIK_SIZES;

}  // namespace

BENCHMARK_MAIN();
