// Where a byte of a UTF-8 text stands as people count it: its line (a line
// ends with its LF) and its column, and its offset, in characters. For the
// findings that other parts of the program make beside a check's own, in
// the same terms as Finding's.
#pragma once

#include <cstdint>
#include <string_view>

namespace tavrik {

struct TextPlace {
    std::uint64_t offset = 0;  // 0-based, in characters from the start of the text
    std::uint64_t line = 1;    // 1-based
    std::uint64_t column = 1;  // 1-based, in characters from the start of the line
};

// Walks a text forward: places asked for in ascending order cost the bytes
// between them; a place before the last one asked for walks from the start.
class PlaceWalker {
  public:
    explicit PlaceWalker(std::string_view text) : text_(text) {}

    // The place of byte `byteOffset` (at most the text's size).
    TextPlace at(std::uint64_t byteOffset);

  private:
    std::string_view text_;
    std::uint64_t byte_ = 0;
    TextPlace place_;
};

}  // namespace tavrik
