#include "tavrik/textplace.h"

#include <algorithm>

namespace tavrik {

TextPlace PlaceWalker::at(std::uint64_t byteOffset) {
    byteOffset = std::min<std::uint64_t>(byteOffset, text_.size());
    if (byteOffset < byte_) {
        byte_ = 0;
        place_ = {};
    }
    for (; byte_ < byteOffset; ++byte_) {
        const auto c = static_cast<unsigned char>(text_[byte_]);
        if ((c & 0xC0U) == 0x80U) {
            continue;  // a continuation byte: part of the character before
        }
        ++place_.offset;
        if (c == '\n') {
            ++place_.line;
            place_.column = 1;
        } else {
            ++place_.column;
        }
    }
    return place_;
}

}  // namespace tavrik
