// Findings the editor has accepted as right as written (a colon at a
// paragraph's end, a smiley's bracket, a quote closed in the next
// paragraph).
//
// A finding is known by its kind's code and its context: up to
// kAcceptedContextBefore characters of the text before its place and up to
// kAcceptedContextAfter from its place on (the finding's own character
// first), line breaks as they stand in the text. An accepted finding stays
// accepted while its kind and its context are unchanged, wherever the text
// around it moves: an edit elsewhere keeps it, an edit within its context
// drops it. Two findings of one kind in the same context are one: accepting
// one accepts both.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tavrik/engine.h"

namespace tavrik {

inline constexpr std::size_t kAcceptedContextBefore = 20;
inline constexpr std::size_t kAcceptedContextAfter = 20;

// The context of the place at byte `byteOffset` of a UTF-8 text.
std::string acceptedContext(std::string_view text, std::uint64_t byteOffset);

struct AcceptedFinding {
    std::string kind;     // the kind's code: "no-end-mark", "close-bracket", "spelling", …
    std::string context;  // acceptedContext() at the finding's place
    // For a reader of the list only; matching never looks at them.
    std::uint64_t line = 0;  // the finding's line when it was accepted; 0: not known
    std::string message;     // its message then
};

// The accepted findings of one text.
class AcceptedList {
  public:
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }

    // Adds `finding`, or replaces the one of the same kind and context.
    void add(AcceptedFinding finding);
    // Removes the finding of that kind and context; whether there was one.
    bool remove(std::string_view kind, std::string_view context);
    bool contains(std::string_view kind, std::string_view context) const;
    // Whether a finding of `kind` at byte `byteOffset` of `text` is accepted.
    bool accepts(std::string_view kind, std::string_view text, std::uint64_t byteOffset) const;

    // In the order of kind, then context.
    std::vector<AcceptedFinding> entries() const;

    void clear() { entries_.clear(); }

  private:
    std::map<std::pair<std::string, std::string>, AcceptedFinding, std::less<>> entries_;
};

// The findings of results table row `row`: none for an interval that is
// neither backward nor long, two for one that is both.
std::vector<FindingKind> rowFindingKinds(const CheckResult& result, std::size_t row);

// The row's findings as Finding (kind, byte offset, row; line and column
// left at 1), for their messages.
std::vector<Finding> rowFindings(const CheckResult& result, std::size_t row);

// Whether every finding of the row is accepted; false for a row without one.
bool isRowAccepted(const CheckResult& result, std::size_t row, const AcceptedList& accepted);

// How many of the check's findings (its own, not the extra kinds') are
// accepted.
std::size_t acceptedCount(const CheckResult& result, const AcceptedList& accepted);

}  // namespace tavrik
