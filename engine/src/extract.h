// Engine-internal timecode extraction.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rows.h"
#include "tavrik/engine.h"

namespace tavrik::detail {

// Appends the byte offset of every match of "dd s dd" (groups = 2) or
// "dd s dd s dd" (3) or "dd s dd s dd s dd" (4) in text to places: leftmost
// first, non-overlapping, unanchored, each search starting right after the
// previous match.
void findTimecodes(std::string_view text, char separator, int groups, PlaceList& places);

// The same matches, each handed to onMatch as it is found.
void forEachTimecode(std::string_view text, char separator, int groups,
                     const std::function<void(std::size_t)>& onMatch);

}  // namespace tavrik::detail
