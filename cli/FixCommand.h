// tavrik-check --fix: the corrections of each file as a unified diff, or
// (--in-place) written back into the file.
#pragma once

#include <string>

#include "CommandLine.h"

namespace tavrik::reports {
class Output;
}

namespace tavrik::cli {

// Proposes the corrections of the file `name` (its bytes as given) and
// writes its diff to `out`, or with --in-place rewrites the file
// atomically in its own encoding, byte-order mark and line breaks.
// Returns 0 when there was nothing to correct, 1 when there was, 2 when
// the file cannot be read or (in place) written back: a document, standard
// input, or a line that cannot be written back exactly.
int fixFile(const std::string& name, const Invocation& invocation, reports::Output& out);

// fixFile() for each file, the diffs to standard output or --output (whole
// or not at all). Returns the highest status of the files, 2 when the
// output cannot be written.
int fixFiles(const Invocation& invocation);

}  // namespace tavrik::cli
