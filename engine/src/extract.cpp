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

}  // namespace

char separatorChar(Separator separator) {
    switch (separator) {
        case Separator::Dot:
            return '.';
        case Separator::Hyphen:
            return '-';
        case Separator::Colon:
            break;
    }
    return ':';
}

void findTimecodes(std::string_view text, char separator, int groups,
                   std::vector<std::string>& out) {
    const std::size_t length = static_cast<std::size_t>(groups) * 3 - 1;
    const std::size_t size = text.size();
    const char* data = text.data();
    std::size_t searchStart = 0;  // the next match may not start before this
    std::size_t next = 2;         // where to look for the next first separator
    while (size >= length && next + length - 2 <= size) {
        const void* hit = std::memchr(data + next, separator, size - next - (length - 3));
        if (hit == nullptr) {
            break;
        }
        const std::size_t sep = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
        const std::size_t start = sep - 2;
        bool match = start >= searchStart;
        for (std::size_t g = 0; match && g < static_cast<std::size_t>(groups); ++g) {
            const std::size_t at = start + g * 3;
            match = isDigit(data[at]) && isDigit(data[at + 1]) &&
                    (g + 1 == static_cast<std::size_t>(groups) || data[at + 2] == separator);
        }
        if (match) {
            out.emplace_back(data + start, length);
            searchStart = start + length;
            next = searchStart + 2;
        } else {
            next = sep + 1;
        }
    }
}

}  // namespace detail

std::vector<std::string> extractTimecodes(std::string_view text, const CheckOptions& options) {
    std::vector<std::string> timecodes;
    const char separator = detail::separatorChar(options.separator);
    detail::findTimecodes(text, separator, options.frameNumbers ? 4 : 3, timecodes);
    if (timecodes.size() <= 1) {
        detail::findTimecodes(text, separator, 2, timecodes);
    }
    return timecodes;
}

}  // namespace tavrik
