// A unified diff of a file against its corrected bytes, as `patch -p1` and
// `git apply` take it.
#pragma once

#include <string>
#include <string_view>

namespace tavrik::cli {

// Appends to `out` the diff of `before` against `after` under the names
// a/NAME and b/NAME, with `context` lines of context around each change.
// Lines end at LF; a last line without one is marked "\ No newline at end
// of file". Both texts must have the same number of lines (a correction never
// adds or removes one): the diff pairs them line by line. Nothing is appended
// when they are equal.
void appendUnifiedDiff(std::string& out, std::string_view name, std::string_view before,
                       std::string_view after, int context = 3);

}  // namespace tavrik::cli
