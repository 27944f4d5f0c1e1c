#include "tavrik/textplace.h"

#include <algorithm>

#include "bytecount.h"

namespace tavrik {

TextPlace PlaceWalker::at(std::uint64_t byteOffset) {
    byteOffset = std::min<std::uint64_t>(byteOffset, text_.size());
    if (byteOffset < byte_) {
        byte_ = 0;
        place_ = {};
    }
    // Continuation bytes are part of the character before; a line feed
    // starts a line whose first column is the character after it.
    const char* const from = text_.data() + byte_;
    const char* const to = text_.data() + byteOffset;
    const detail::ByteTally tally = detail::tallyBytes(from, to);
    place_.offset += tally.starts;
    if (tally.lineFeeds == 0) {
        place_.column += tally.starts;
    } else {
        place_.line += tally.lineFeeds;
        const char* lastFeed = to - 1;
        while (*lastFeed != '\n') {
            --lastFeed;
        }
        place_.column = 1 + detail::tallyBytes(lastFeed + 1, to).starts;
    }
    byte_ = byteOffset;
    return place_;
}

}  // namespace tavrik
