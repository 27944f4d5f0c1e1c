// The spelling check of a whole generated transcript from a cold cache: a
// new Speller each time (the dictionaries themselves opened once, untimed),
// every word split, looked up, each distinct one asked of Hunspell, and the
// misspelt ones placed with their suggestions. Targets: 1 MB in 1 s, 10 MB
// in 5 s.
#include <benchmark/benchmark.h>

#include "Misspellings.h"
#include "Speller.h"
#include "TextGenerator.h"

namespace {

void BM_SpellCheckTranscript(benchmark::State& state) {
    const std::string text =
        tavrik::bench::makeTranscript(static_cast<std::size_t>(state.range(0)));
    if (!tavrik::spelling::makeSystemSpeller()->hasRussian()) {
        state.SkipWithError("hunspell-ru is not installed");
        return;
    }
    std::size_t found = 0;
    for (auto _ : state) {
        const auto speller = tavrik::spelling::makeSystemSpeller();
        found = tavrik::spelling::findMisspellings(text, *speller).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["misspelt"] = static_cast<double>(found);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SpellCheckTranscript)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

// Splitting alone, for how the time divides.
void BM_SplitWords(benchmark::State& state) {
    const std::string text =
        tavrik::bench::makeTranscript(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::size_t words = 0;
        tavrik::spelling::forEachCheckedWord(text, [&](const auto&) { ++words; });
        benchmark::DoNotOptimize(words);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SplitWords)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
