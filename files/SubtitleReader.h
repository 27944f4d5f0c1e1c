// Subtitle files (.srt, .vtt) read as a transcript; see Document.h.
#pragma once

#include <optional>
#include <string_view>

#include "Document.h"

namespace tavrik::files {

// Whether the name ends in .srt or .vtt (case aside).
bool isSubtitleName(std::string_view name);

// `name` names the file in warnings.
std::optional<Document> readSubtitles(std::string_view bytes, std::string_view name,
                                      const ReadOptions& options, ReadError& error);

}  // namespace tavrik::files
