// Writing a corrected text back into the bytes of the file it was read from,
// in the file's own encoding, byte-order mark and line breaks.
//
// A correction never adds or removes a line break, so the lines of the
// file and of its text pair one to one. A line without a correction keeps
// its bytes exactly; a changed line is written in the file's
// encoding, and only when the line as read writes back to exactly its own
// bytes (no byte was replaced on reading) and every character of the new
// line fits the encoding. Each line keeps its own break (CR LF, LF or CR).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TextDecoding.h"
#include "tavrik/fixes.h"

namespace tavrik::files {

// The corrections `fixes` (in text order, none touching another) of
// `before`, the engine's text read from the file `bytes` in `encoding`, as
// changes of the file's bytes: in text order, none spanning a line break.
// When the text is the file's bytes as they are (UTF-8 with CR LF breaks),
// these are the corrections themselves, moved past any byte-order mark;
// otherwise one change per changed line, that line written anew. nullopt
// with the reason in `error` when a line cannot be written back exactly.
std::optional<std::vector<Fix>> fileChanges(std::string_view bytes, TextEncoding encoding,
                                            std::string_view before, std::vector<Fix> fixes,
                                            std::string& error);

// `text` (UTF-8) in `encoding`, no byte-order mark, line breaks as they are.
// nullopt when a character does not fit (Windows-1251) or the text is not
// valid UTF-8.
std::optional<std::string> encodeText(std::string_view text, TextEncoding encoding);

}  // namespace tavrik::files
