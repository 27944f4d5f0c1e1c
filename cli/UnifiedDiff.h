// A unified diff of a file against its corrected bytes, as `patch -p1` and
// `git apply` take it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tavrik/fixes.h"

namespace tavrik::cli {

// Appends to `out` the diff of `before` against `before` with `changes`
// made (in text order, none touching another, none spanning an LF), under
// the names a/NAME and b/NAME, with `context` lines of context around each
// changed line. Lines end at LF; a last line without one is marked
// "\ No newline at end of file". Only the changed lines and their context
// are read, and the line breaks between them counted. Nothing is appended
// without changes.
void appendUnifiedDiff(std::string& out, std::string_view name, std::string_view before,
                       const std::vector<Fix>& changes, int context = 3);

}  // namespace tavrik::cli
