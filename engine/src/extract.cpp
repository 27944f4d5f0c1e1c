// Timecode extraction: the main pattern, then the fallback pattern when the
// main one found at most one timecode.
//
// The patterns are fixed shapes of digits and one separator character, so a
// direct scanner replaces a regular-expression engine: every match has its
// first separator two characters after its start, and trying the separator
// occurrences from left to right (found with memchr) tries the possible
// match starts in the same order as the regex search does.
#include <cstring>

#include "extract.h"

namespace tavrik {
namespace detail {

namespace {

inline bool isDigit(char c) {
    return static_cast<unsigned char>(c - '0') < 10U;
}

// Calls onMatch(start) for every match of the shape, in order.
template <typename OnMatch>
void scanTimecodes(std::string_view text, char separator, std::size_t groups, OnMatch onMatch) {
    const std::size_t length = groups * 3 - 1;
    const std::size_t size = text.size();
    const char* data = text.data();
    std::size_t next = 2;  // where to look for the first separator of the next match
    while (size >= length && next + length - 2 <= size) {
        const void* hit = std::memchr(data + next, separator, size - next - (length - 3));
        if (hit == nullptr) {
            break;
        }
        const auto sep = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
        const std::size_t start = sep - 2;  // never before the end of the previous match
        bool match = true;
        for (std::size_t g = 0; match && g < groups; ++g) {
            const std::size_t at = start + g * 3;
            match = isDigit(data[at]) && isDigit(data[at + 1]) &&
                    (g + 1 == groups || data[at + 2] == separator);
        }
        if (match) {
            onMatch(start);
            next = start + length + 2;
        } else {
            next = sep + 1;
        }
    }
}

}  // namespace

void findTimecodes(std::string_view text, char separator, int groups, PlaceList& places) {
    scanTimecodes(text, separator, static_cast<std::size_t>(groups),
                  [&](std::size_t start) { places.push_back(start); });
}

void forEachTimecode(std::string_view text, char separator, int groups,
                     const std::function<void(std::size_t)>& onMatch) {
    scanTimecodes(text, separator, static_cast<std::size_t>(groups), onMatch);
}

}  // namespace detail

}  // namespace tavrik
