// The corrections of generated transcripts (10 MB and 100 MB): proposed
// with the default kinds (what `tavrik-check --fix` runs) and with every
// kind (what the window's preview lists), and all of them applied.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "TextGenerator.h"
#include "tavrik/fixes.h"

namespace {

const std::string& transcript(std::size_t megabytes) {
    static std::map<std::size_t, std::string> cache;
    std::string& text = cache[megabytes];
    if (text.empty()) {
        text = tavrik::bench::makeTranscript(megabytes << 20);
    }
    return text;
}

tavrik::FixOptions optionsFor(std::int64_t all, bool places) {
    tavrik::FixOptions options;
    if (all != 0) {
        options.kinds = tavrik::allFixKinds();
    }
    options.places = places;
    return options;
}

// Arguments: megabytes, every kind (1) or the default ones (0).
void ProposeFixes(benchmark::State& state) {
    const std::string& text = transcript(static_cast<std::size_t>(state.range(0)));
    const tavrik::FixOptions options = optionsFor(state.range(1), state.range(1) != 0);
    std::size_t count = 0;
    for (auto _ : state) {
        const auto fixes = tavrik::proposeFixes(text, options);
        count = fixes.size();
        benchmark::DoNotOptimize(fixes.data());
    }
    state.counters["proposals"] = static_cast<double>(count);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}

void ApplyFixes(benchmark::State& state) {
    const std::string& text = transcript(static_cast<std::size_t>(state.range(0)));
    const auto fixes = tavrik::proposeFixes(text, optionsFor(state.range(1), false));
    for (auto _ : state) {
        const std::string fixed = tavrik::applyFixes(text, fixes);
        benchmark::DoNotOptimize(fixed.data());
    }
    state.counters["proposals"] = static_cast<double>(fixes.size());
}

}  // namespace

BENCHMARK(ProposeFixes)
    ->Args({10, 0})
    ->Args({10, 1})
    ->Args({100, 0})
    ->Args({100, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ApplyFixes)->Args({10, 1})->Args({100, 0})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
