// A unified diff of a file against its corrected bytes, as `patch -p1` and
// `git apply` take it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Output.h"
#include "tavrik/fixes.h"

namespace tavrik::cli {

// Writes to `out` the diff of `before` against `before` with `changes`
// made (in text order, none touching another, none spanning an LF), under
// the names a/NAME and b/NAME, with `context` lines of context around each
// changed line. Lines end at LF; a last line without one is marked
// "\ No newline at end of file". Only the changed lines and their context
// are read, and the line breaks between them counted. Nothing is written
// without changes. The diff goes out as it is made, never whole in memory:
// that of a large text is as large as the text.
void writeUnifiedDiff(reports::Output& out, std::string_view name, std::string_view before,
                      const std::vector<Fix>& changes, int context = 3);

}  // namespace tavrik::cli
