// Engine-internal timecode extraction.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tavrik/engine.h"

namespace tavrik::detail {

// Appends every match of "dd s dd" (groups = 2) or "dd s dd s dd" (3) or
// "dd s dd s dd s dd" (4) in text to out: leftmost first, non-overlapping,
// unanchored, each search starting right after the previous match. The byte
// offset of each match goes to places, when given.
void findTimecodes(std::string_view text, char separator, int groups, std::vector<std::string>& out,
                   std::vector<std::size_t>* places = nullptr);

}  // namespace tavrik::detail
