// runCheck() over generated transcripts: 1 MB and 100 MB, bytes per second;
// and the findings of a finished check with their lines and columns, which
// `--format lines` hands on (target: with the text output at most half the
// time of the check).
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "TextGenerator.h"
#include "tavrik/engine.h"

namespace {

const std::string& transcript(std::size_t megabytes, const tavrik::bench::TranscriptShape& shape) {
    static std::map<std::tuple<std::size_t, char, bool>, std::string> cache;
    auto& text = cache[{megabytes, shape.separator, shape.frameNumbers}];
    if (text.empty()) {
        text = tavrik::bench::makeTranscript(megabytes << 20, shape);
    }
    return text;
}

void runCheckOn(benchmark::State& state, const tavrik::bench::TranscriptShape& shape,
                const tavrik::CheckOptions& options) {
    const std::string& text = transcript(static_cast<std::size_t>(state.range(0)), shape);
    for (auto _ : state) {
        const tavrik::CheckResult result = tavrik::runCheck(text, options);
        if (!result.completed()) {
            state.SkipWithError(tavrik::stopMessage(result).c_str());
            break;
        }
        benchmark::DoNotOptimize(result.rowCount());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}

void RunCheck(benchmark::State& state) {
    runCheckOn(state, {}, {});
}

void RunCheckDotFrames(benchmark::State& state) {
    tavrik::bench::TranscriptShape shape;
    shape.separator = '.';
    shape.frameNumbers = true;
    tavrik::CheckOptions options;
    options.separator = tavrik::Separator::Dot;
    options.frameNumbers = true;
    runCheckOn(state, shape, options);
}

// Every finding of a check of the transcript, with its place.
void Findings(benchmark::State& state) {
    const std::string& text = transcript(static_cast<std::size_t>(state.range(0)), {});
    const tavrik::CheckResult result = tavrik::runCheckOnView(text, {});
    std::int64_t count = 0;
    for (auto _ : state) {
        std::uint64_t sum = 0;
        count = 0;
        result.forEachFinding([&](const tavrik::Finding& finding) {
            sum += finding.line + finding.column;
            ++count;
        });
        benchmark::DoNotOptimize(sum);
    }
    state.counters["findings"] = static_cast<double>(count);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}

}  // namespace

BENCHMARK(RunCheck)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(RunCheckDotFrames)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(Findings)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
