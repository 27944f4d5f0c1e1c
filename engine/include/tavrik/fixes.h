// Corrections of what is mechanical: the faults a program can mend with
// certainty (double spaces, spaces before a line break, ...) proposed as
// changes of the text, each one stretch of it with its kind, its place and
// the text before and after.
//
// A proposal never changes a word's letters or the paragraph structure: no
// line break is added, removed or moved. A timecode's digits change only by
// the likely typo the check found behind a bad interval, a kind never
// ticked at first. Proposals
// never overlap: one that would touch text another proposal already changes
// is dropped, so that applying any subset of them, in any order, gives one
// text.
//
// A new kind of correction is a FixKind value, its name and caption, and a
// finder of its own in fixes.cpp; the merging of the kinds is shared.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tavrik/engine.h"

namespace tavrik {

enum class FixKind : std::uint8_t {
    DoubleSpace,       // a run of spaces (and no-break spaces) inside a line -> one space
    SpaceBeforeBreak,  // spaces and tabs at the end of a paragraph removed
    SpaceBeforeMark,   // no space before , . ; : ! ? … ) », one after , ; : before a letter
    Quotes,            // straight double quotes -> « » (and „ “ inside « »)
    Dash,              // a hyphen or en dash between spaces -> a no-break space and an em dash
    TimecodeFormat,    // a timecode rewritten with the chosen separator and two-digit hours
    Typo,              // a mistyped timecode of a bad interval -> the check's likely reading
};
inline constexpr std::size_t kFixKindCount = 7;

// "double-space", "space-before-break", "space-before-mark", "quotes",
// "dash", "timecode-format", "typo".
std::string_view fixKindName(FixKind kind);
std::optional<FixKind> fixKindFromName(std::string_view name);
// The kind as the window names it, in Russian.
std::string_view fixKindCaption(FixKind kind);

// A set of kinds, indexed by the FixKind value.
using FixKinds = std::bitset<kFixKindCount>;
inline FixKinds& withKind(FixKinds& kinds, FixKind kind, bool on = true) {
    kinds.set(static_cast<std::size_t>(kind), on);
    return kinds;
}
inline bool hasKind(const FixKinds& kinds, FixKind kind) {
    return kinds.test(static_cast<std::size_t>(kind));
}
// The kinds proposed ticked: double-space and space-before-break.
FixKinds defaultFixKinds();
// Every kind.
FixKinds allFixKinds();

struct FixOptions {
    FixKinds kinds = defaultFixKinds();
    // The timecodes' chosen form, for timecode-format.
    Separator separator = Separator::Colon;
    bool frameNumbers = false;
    // For typo: a completed check of this very text (the same bytes), whose
    // suggestTypo() gives the proposals; without one, or for another text,
    // typo proposes nothing.
    const CheckResult* check = nullptr;
    // Whether each proposal's line, column and character offset are filled
    // in (one more walk over the text up to the last proposal).
    bool places = true;
};

struct Fix {
    FixKind kind = FixKind::DoubleSpace;
    std::size_t offset = 0;  // bytes of the UTF-8 text: the stretch replaced
    std::size_t length = 0;  // may be 0: an insertion
    std::string replacement;
    // With FixOptions::places: the stretch's start, counted as a finding's
    // place is (1-based line and column in characters, 0-based character
    // offset from the start of the text).
    std::uint64_t charOffset = 0;
    std::uint64_t line = 1;
    std::uint64_t column = 1;

    std::size_t end() const { return offset + length; }
    friend bool operator==(const Fix&, const Fix&) = default;
};

// Every proposal of the chosen kinds in the text (UTF-8, CR LF or LF line
// breaks), in text order, none overlapping another. Never throws for any
// input but out of memory.
std::vector<Fix> proposeFixes(std::string_view text, const FixOptions& options);

// Whether two proposals touch the same text: their stretches overlap, or an
// insertion stands inside or at the edge of the other's stretch.
bool fixesConflict(const Fix& a, const Fix& b);

// The text with the given proposals applied, in whatever order they come.
// Throws std::invalid_argument when two conflict or one lies outside the
// text.
std::string applyFixes(std::string_view text, std::vector<Fix> fixes);

}  // namespace tavrik
