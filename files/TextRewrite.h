// Writing a corrected text back into the bytes of the file it was read from,
// in the file's own encoding, byte-order mark and line breaks.
//
// The corrected text must have the same lines as the text read (a
// correction never adds or removes a line break). A line that reads the
// same keeps its bytes exactly; a changed line is written in the file's
// encoding, and only when the line as read writes back to exactly its own
// bytes (no byte was replaced on reading) and every character of the new
// line fits the encoding. Each line keeps its own break (CR LF, LF or CR).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "TextDecoding.h"

namespace tavrik::files {

// `bytes`: the file; `encoding`: the encoding it was read in; `before`: the
// engine's text read from it (CR LF breaks); `after`: the corrected text.
// nullopt with the reason in `error` when it cannot be written back exactly.
std::optional<std::string> rewriteText(std::string_view bytes, TextEncoding encoding,
                                       std::string_view before, std::string_view after,
                                       std::string& error);

// `text` (UTF-8) in `encoding`, no byte-order mark, line breaks as they are.
// nullopt when a character does not fit (Windows-1251) or the text is not
// valid UTF-8.
std::optional<std::string> encodeText(std::string_view text, TextEncoding encoding);

}  // namespace tavrik::files
