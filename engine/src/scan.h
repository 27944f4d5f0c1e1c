// Engine-internal typography stages: the paragraph and spacing scan and the
// unpaired-mark locators.
#pragma once

#include <string_view>
#include <vector>

#include "rows.h"
#include "tavrik/engine.h"

namespace tavrik::detail {

// One pass over the text: the seven scan counts, and a paragraph-end row
// (the place of the paragraph's last character) for every line break whose
// line lacks an end mark.
ScanCounts scanParagraphs(std::string_view text, ChunkedVector<std::uint64_t>& noEndMarkPlaces);

enum class MarkKind { Bracket, Quote };

// Removes the closed pairs of one kind (each becomes one space) and makes a
// row for every remaining opening mark (opening = true) or closing mark.
LocatorRows locateUnpaired(std::string_view text, MarkKind kind, bool opening);

// The same two stages with the rows' cells built, for tests.
ScanCounts scanParagraphs(std::string_view text, std::vector<ExtraRow>& rows);
void locateUnpaired(std::string_view text, MarkKind kind, bool opening,
                    std::vector<ExtraRow>& rows);

}  // namespace tavrik::detail
