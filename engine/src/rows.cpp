// The row lists' growing, closing and joining.
#include "rows.h"

namespace tavrik::detail {

namespace {

// The distances of `count` offsets from `base`, `U` wide each.
template <typename U>
void narrow(unsigned char* to, const std::uint64_t* from, std::uint64_t base, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const auto distance = static_cast<U>(from[i] - base);
        std::memcpy(to + i * sizeof(U), &distance, sizeof(U));
    }
}

// log2 of the width, 1 to 8 bytes, that holds every distance in `spread`
// (their bits or'ed together).
unsigned widthCode(std::uint64_t spread) {
    if (spread >> 8 == 0) {
        return 0;
    }
    if (spread >> 16 == 0) {
        return 1;
    }
    return spread >> 32 == 0 ? 2 : 3;
}

}  // namespace

void ByteChunks::grow(std::size_t bytes) {
    std::size_t size = 0;
    if (chunks_.empty()) {
        size = kFirstBytes;
    } else if (room_ < kSmallBytes) {
        size = 2 * room_;  // a small chunk doubles, its bytes where they were
    }
    if (size != 0) {
        while (size - used_ < bytes) {
            size *= 2;
        }
        Chunk grown(static_cast<unsigned char*>(allocateChunk(size)), ChunkFree{size});
        if (chunks_.empty()) {
            chunks_.push_back(std::move(grown));
        } else {
            std::memcpy(grown.get(), chunks_.back().get(), used_);
            chunks_.back() = std::move(grown);
        }
        room_ = size;
        return;
    }
    // A whole chunk; what was left of the last one stays unused.
    chunks_.emplace_back(static_cast<unsigned char*>(allocateChunk(kHugePage)),
                         ChunkFree{kHugePage});
    used_ = 0;
    room_ = kHugePage;
}

std::uint64_t ByteChunks::append(ByteChunks&& other) {
    const std::uint64_t shift = std::uint64_t{chunks_.size()} << kChunkBits;
    if (!other.chunks_.empty()) {
        for (Chunk& chunk : other.chunks_) {
            chunks_.push_back(std::move(chunk));
        }
        used_ = other.used_;
        room_ = other.room_;
    }
    other = ByteChunks();
    return shift;
}

void PlaceList::seal() {
    const std::size_t count = filled_;
    const std::uint64_t base = filling_[0];
    std::uint64_t spread = 0;
    if (count == kGroup) {
        for (std::size_t i = 0; i < kGroup; ++i) {
            spread |= filling_[i] - base;
        }
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            spread |= filling_[i] - base;
        }
    }
    const unsigned code = widthCode(spread);
    std::uint64_t position = 0;
    unsigned char* const data = bytes_.take(count << code, position);
    switch (code) {
        case 0:
            narrow<std::uint8_t>(data, filling_, base, count);
            break;
        case 1:
            narrow<std::uint16_t>(data, filling_, base, count);
            break;
        case 2:
            narrow<std::uint32_t>(data, filling_, base, count);
            break;
        default:
            narrow<std::uint64_t>(data, filling_, base, count);
            break;
    }
    heads_.push_back({base, position << 2 | code});
    sealed_ += count;
    filled_ = 0;
}

void PlaceList::locate(std::size_t index, std::size_t& group, std::size_t& at) const {
    std::size_t firstRow = 0;
    std::size_t firstGroup = 0;
    for (const Part& part : parts_) {
        if (part.firstRow > index) {
            break;
        }
        firstRow = part.firstRow;
        firstGroup = part.firstGroup;
    }
    group = firstGroup + ((index - firstRow) >> kGroupBits);
    at = (index - firstRow) & (kGroup - 1);
}

void PlaceList::append(PlaceList&& other) {
    if (empty()) {
        *this = std::move(other);
        return;
    }
    if (other.empty()) {
        other = PlaceList();
        return;
    }
    if (filled_ != 0) {
        seal();
        parts_.push_back({sealed_, heads_.size()});
    }
    const std::size_t rowShift = sealed_;
    const std::size_t groupShift = heads_.size();
    for (const Part& part : other.parts_) {
        parts_.push_back({part.firstRow + rowShift, part.firstGroup + groupShift});
    }
    const std::uint64_t byteShift = bytes_.append(std::move(other.bytes_));
    for (std::size_t g = 0; g < other.heads_.size(); ++g) {
        Head head = other.heads_[g];
        head.where += byteShift << 2;
        heads_.push_back(head);
    }
    sealed_ += other.sealed_;
    filled_ = other.filled_;
    std::memcpy(filling_, other.filling_, filled_ * sizeof(std::uint64_t));
    other = PlaceList();
}

}  // namespace tavrik::detail
