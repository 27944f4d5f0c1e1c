// runCheck() over generated transcripts: 1 MB and 100 MB, bytes per second,
// also without the lines and columns (the counts-only reports' check);
// and the findings of a finished check with their lines and columns, which
// `--format lines` hands on (target: with the text output at most half the
// time of the check); and the row lists on their own: taking rows, reading
// them back by index, and joining two halves of a list.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "TextGenerator.h"
#include "rows.h"
#include "scan.h"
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

void RunCheckWithoutPlaces(benchmark::State& state) {
    tavrik::CheckOptions options;
    options.placesAhead = false;
    runCheckOn(state, {}, options);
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

// The check of the 100 MB transcript with each code for the pass's masks
// (range(1): 0 the portable code, 1 the table byte by byte), with the
// lines and columns (range(2) = 1) or without, read in one part on one
// thread so that the CPU time is the whole check's.
void PassCodes(benchmark::State& state) {
    using tavrik::detail::PassCode;
    constexpr PassCode codes[] = {PassCode::Portable, PassCode::Scalar};
    tavrik::detail::usePassCode(codes[state.range(1)]);
    tavrik::detail::splitPassFrom(static_cast<std::size_t>(-1));
    tavrik::CheckOptions options;
    options.placesAhead = state.range(2) != 0;
    runCheckOn(state, {}, options);
    tavrik::detail::usePassCode(PassCode::Portable);
    tavrik::detail::splitPassFrom(std::size_t{2} << 20);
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

// Ten million places, `state.range(0)` bytes apart on average (3: a line
// break every three bytes; 10: a timecode on every line; 150: the
// transcript's timecodes), each a byte either way off the even spacing in
// every other case (range(1) = 1) or exactly on it.
std::uint64_t placeAt(std::size_t i, std::int64_t gap, bool uneven) {
    const std::uint64_t even = static_cast<std::uint64_t>(gap) * (i + 1);
    return uneven && i % 3 == 1 ? even + 1 : even;
}

constexpr std::size_t kPlaces = 10'000'000;

void PlaceListPush(benchmark::State& state) {
    for (auto _ : state) {
        tavrik::detail::PlaceList list;
        for (std::size_t i = 0; i < kPlaces; ++i) {
            list.push_back(placeAt(i, state.range(0), state.range(1) != 0));
        }
        benchmark::DoNotOptimize(list.size());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPlaces));
}

void PlaceListRead(benchmark::State& state) {
    tavrik::detail::PlaceList list;
    for (std::size_t i = 0; i < kPlaces; ++i) {
        list.push_back(placeAt(i, state.range(0), state.range(1) != 0));
    }
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < kPlaces; ++i) {
            sum += list[i];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPlaces));
}

// The two halves of a split pass joined, the first ending in mid-group.
void PlaceListAppend(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        tavrik::detail::PlaceList first;
        tavrik::detail::PlaceList second;
        for (std::size_t i = 0; i < kPlaces; ++i) {
            (i < kPlaces / 2 + 1 ? first : second).push_back(placeAt(i, 3, true));
        }
        state.ResumeTiming();
        first.append(std::move(second));
        benchmark::DoNotOptimize(first.size());
    }
}

}  // namespace

BENCHMARK(PlaceListPush)
    ->Args({3, 0})
    ->Args({3, 1})
    ->Args({10, 0})
    ->Args({150, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PlaceListRead)->Args({3, 1})->Args({150, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(PlaceListAppend)->Unit(benchmark::kMillisecond);
BENCHMARK(RunCheck)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(RunCheckWithoutPlaces)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(RunCheckDotFrames)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(PassCodes)->ArgsProduct({{100}, {0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(Findings)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
