// Engine-internal typography stages: the paragraph and spacing scan and the
// unpaired-mark locators.
#pragma once

#include <string_view>
#include <vector>

#include "tavrik/engine.h"

namespace tavrik::detail {

// One pass over the text: the seven scan counts, and a paragraph-end row
// appended to rows for every line break whose line lacks an end mark.
ScanCounts scanParagraphs(std::string_view text, std::vector<ExtraRow>& rows);

enum class MarkKind { Bracket, Quote };

// Removes the closed pairs of one kind (each becomes one space) and appends
// a row for every remaining opening mark (opening = true) or closing mark.
void locateUnpaired(std::string_view text, MarkKind kind, bool opening,
                    std::vector<ExtraRow>& rows);

}  // namespace tavrik::detail
