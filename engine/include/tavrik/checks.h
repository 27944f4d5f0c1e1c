// Further checks of a completed check's timecodes, each run only when asked
// for: the likely typo behind a bad interval, speech density between two
// timecodes, and timecodes written in another form than the chosen one.
//
// None of them adds a row to the results table or changes the summary: they
// read a CheckResult and hand back findings of their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tavrik/engine.h"
#include "tavrik/memory.h"

namespace tavrik {

// ---- the likely typo behind a backward or long interval ----

struct TypoSuggestion {
    std::size_t entry = 0;     // the timecode entry that was most likely mistyped
    std::string text;          // what it most likely should read, in the entry's own shape
    std::int32_t seconds = 0;  // its value
};

// For interval row `row` of a completed check (backward or long), the one
// change a typist most likely made to one of its two timecodes: one digit
// wrong, two neighbouring digits swapped, one digit missing (the rest moved
// left) or doubled (the rest moved right). A change counts when the changed
// timecode is a valid time between its neighbours and neither of its two
// intervals is then backward or long. Suggested only when exactly one
// such change exists, or one lies clearly nearest to the middle of its
// neighbours (at most half as far as any other); nullopt otherwise, and
// for rows that are not bad intervals.
std::optional<TypoSuggestion> suggestTypo(const CheckResult& result, std::size_t row);

// "возможно, 01:02:03"
std::string typoHint(const TypoSuggestion& suggestion);

// ---- findings of the further checks ----

enum class ExtraKind : std::uint8_t {
    Typo,       // the likely typo behind a bad interval: "возможно, 01:02:03"
    Density,    // too many or too few characters per second between two timecodes
    OtherForm,  // a timecode in another form: separator, one-digit hours, milliseconds
};

// "typo", "density", "other-form".
std::string_view extraKindName(ExtraKind kind);
// The kind with that name.
std::optional<ExtraKind> extraKindFromName(std::string_view name);

struct ExtraFinding {
    ExtraKind kind = ExtraKind::Density;
    std::uint64_t byteOffset = 0;  // the place in bytes of the UTF-8 text
    std::size_t length = 0;        // bytes of the text it is about
    std::uint64_t line = 1;        // 1-based; a line ends with its LF
    std::uint64_t column = 1;      // 1-based, in characters
    std::uint64_t offset = 0;      // in characters from the start of the text
    std::string message;           // in Russian
};

// A long text's findings number hundreds of thousands: their list takes
// huge pages, as the check's own large buffers do.
using ExtraFindings = std::vector<ExtraFinding, LargeAllocator<ExtraFinding>>;

struct DensityLimits {
    double maxCps = 25.0;          // above this many characters a second: too dense
    double minCps = 2.0;           // below this many ...
    std::int32_t minSeconds = 30;  // ... over an interval at least this long: a gap
};

struct ExtraOptions {
    bool typo = false;
    bool density = false;
    bool otherForm = false;
    DensityLimits limits;
};

enum class DensityMark : std::uint8_t {
    None,
    Dense,  // above maxCps
    Gap,    // below minCps over minSeconds or more
};

// One interval of a positive difference as the density check sees it.
struct DensityPoint {
    std::size_t row = 0;          // the interval row: entries row and row + 1
    std::uint64_t entry = 0;      // bytes: where the earlier timecode starts
    std::uint64_t begin = 0;      // bytes: the end of the earlier timecode
    std::uint64_t end = 0;        // bytes: the start of the later one (>= begin)
    std::int64_t characters = 0;  // between begin and end, line breaks not counted
    std::int32_t seconds = 0;     // > 0
    double cps = 0.0;             // characters / seconds
    DensityMark mark = DensityMark::None;
};

// Every interval of a positive difference, in text order, with its
// characters a second and whether it is too dense or a gap by `limits`.
// Only for a check of a text (not a hand-built result): empty otherwise.
std::vector<DensityPoint> densitySeries(const CheckResult& result, const DensityLimits& limits);

// Density: a finding for each marked point of densitySeries(), at the
// earlier timecode.
ExtraFindings densityFindings(const CheckResult& result, const DensityLimits& limits);

// Other forms: a run hh S mm S ss (h one or two digits, S any of : . -)
// that is not one of the check's timecodes as written, for another
// separator than the chosen one or a one-digit hour, and any such run
// (a timecode or not) followed by milliseconds (",500" or ".500").
ExtraFindings otherFormFindings(std::string_view text, const CheckOptions& options,
                                const CheckResult* result = nullptr);

// Typos: for each backward or long interval with a suggestion, a finding at
// the timecode most likely mistyped, its message typoHint(); one for a
// timecode that two bad intervals share.
ExtraFindings typoFindings(const CheckResult& result);

// Whether any check is asked for.
constexpr bool any(const ExtraOptions& options) {
    return options.typo || options.density || options.otherForm;
}

// The findings asked for, in text order (by place, then kind).
ExtraFindings extraFindings(const CheckResult& result, const ExtraOptions& options);

}  // namespace tavrik
