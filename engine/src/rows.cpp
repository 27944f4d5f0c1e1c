// The row lists' growing, closing and joining.
#include "rows.h"

namespace tavrik::detail {

namespace {

// The distances of `count` offsets from their guesses, `base` plus `step`
// for each one further, `U` wide each. A whole group's count is a constant,
// so that its loop compiles to vector code.
template <typename U, std::size_t kCount>
void narrowAll(unsigned char* to, const std::uint64_t* from, std::size_t count, std::uint64_t base,
               std::uint64_t step) {
    // Filled here and then copied, because `to` may not be aligned for U: pieces follow one
    // another without padding, so three one-byte distances leave the next piece at an odd
    // position.
    U distances[PlaceList::kGroup];
    std::uint64_t guess = base;
    for (std::size_t i = 0; i < (kCount != 0 ? kCount : count); ++i) {
        // The cast drops only zero bits, as seal picked U from all the distances or'ed together.
        // An offset below its guess wraps to a huge distance and gets eight bytes.
        distances[i] = static_cast<U>(from[i] - guess);
        guess += step;
    }
    std::memcpy(to, distances, (kCount != 0 ? kCount : count) * sizeof(U));
}

template <typename U>
void narrow(unsigned char* to, const std::uint64_t* from, std::size_t count, std::uint64_t base,
            std::uint64_t step) {
    if (count == PlaceList::kGroup) {
        // The full group passes its size as a template constant; 0 in the other call means that
        // the run-time count applies, as for a group closed short.
        narrowAll<U, PlaceList::kGroup>(to, from, count, base, step);
    } else {
        narrowAll<U, 0>(to, from, count, base, step);
    }
}

// The bits of every distance from their guesses or'ed together: their
// largest needs no more bits than this has. Two at a time, independent of
// each other.
std::uint64_t spread(const std::uint64_t* from, std::size_t count, std::uint64_t base,
                     std::uint64_t step) {
    std::uint64_t even = 0;
    std::uint64_t odd = 0;
    std::uint64_t guess = base;
    const std::uint64_t twoSteps = 2 * step;
    std::size_t i = 0;
    for (; i + 2 <= count; i += 2) {
        even |= from[i] - guess;
        odd |= from[i + 1] - (guess + step);
        guess += twoSteps;
    }
    // An odd count leaves one offset without a partner.
    if (i < count) {
        even |= from[i] - guess;
    }
    return even | odd;
}

// The width that holds every distance in `spread`: 0 for none, else 1 +
// log2 of the bytes (1, 2, 4 or 8).
unsigned widthCode(std::uint64_t spread) {
    if (spread == 0) {
        return 0;
    }
    // A spread of 300 has bits above the lowest eight but none above the lowest sixteen, so it
    // gets code 2, two bytes each.
    if (spread >> 8 == 0) {
        return 1;
    }
    if (spread >> 16 == 0) {
        return 2;
    }
    return spread >> 32 == 0 ? 3 : 4;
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
        // One doubling may not be enough: a first piece of 512 bytes does not fit in 256, so the
        // size goes to 512.
        while (size - used_ < bytes) {
            size *= 2;
        }
        Chunk grown(static_cast<unsigned char*>(allocateChunk(size)), ChunkFree{size});
        if (chunks_.empty()) {
            chunks_.push_back(std::move(grown));
        } else {
            // The bytes keep their offsets, so positions given out earlier stay valid. Pointers
            // from take do not, as the old chunk is freed by the assignment below.
            std::memcpy(grown.get(), chunks_.back().get(), used_);
            chunks_.back() = std::move(grown);
        }
        room_ = size;
        return;
    }
    // A whole chunk; what was left of the last one stays unused.
    chunks_.emplace_back(static_cast<unsigned char*>(allocateChunk(kHugePage)),
                         ChunkFree{kHugePage});
    // Counting starts again in the new chunk, because a piece must lie whole in one chunk for at()
    // to find it.
    used_ = 0;
    room_ = kHugePage;
}

std::uint64_t ByteChunks::append(ByteChunks&& other) {
    // Taken before any chunk moves over. With 3 chunks here, byte 40 of the other's chunk 0
    // becomes byte 40 of chunk 3.
    const std::uint64_t shift = std::uint64_t{chunks_.size()} << kChunkBits;
    if (!other.chunks_.empty()) {
        for (Chunk& chunk : other.chunks_) {
            chunks_.push_back(std::move(chunk));
        }
        // Writing goes on in the other's last chunk. When it has none, used_ and room_ must keep
        // describing this list's own.
        used_ = other.used_;
        room_ = other.room_;
    }
    other = ByteChunks();
    return shift;
}

// Needs at least one offset in filling_: the first is read unconditionally, so append calls this
// only when filled_ is not 0.
void PlaceList::seal() {
    const std::size_t count = filled_;
    const std::uint64_t* const from = filling_;
    const std::uint64_t base = from[0];
    // A step only where the offsets look evenly spread: the mean distance
    // between neighbours, when a few of them sit exactly on their guesses.
    // Wherever an offset turns out below its guess, the group does without.
    std::uint64_t step = 0;
    if (count > 2) {
        const std::size_t last = count - 1;
        // The division rounds down, so the test of the last offset below also rejects a mean that
        // is not exact. For 64 offsets 100, 110 up to 730 the mean is 630 / 63 = 10, every
        // distance is 0, and the group takes no bytes.
        const std::uint64_t mean = (from[last] - base) / last;
        const std::size_t mid = last / 2;
        if (mean <= kStepLimit && from[last] == base + last * mean &&
            from[mid] == base + mid * mean && from[1] == base + mean) {
            step = mean;
        }
    }
    std::uint64_t bits = spread(from, count, base, step);
    // A set top bit shows an offset below its guess. For 0, 10, 20, 25, 40 the step 10 passes the
    // samples, but 25 lies under 30 and wraps; without a step the largest distance is 40, one
    // byte.
    if (step != 0 && bits >> 63 != 0) {
        step = 0;
        bits = spread(from, count, base, 0);
    }
    const unsigned code = widthCode(bits);
    std::uint64_t position = 0;
    if (code != 0) {
        // Code 1, 2, 3 or 4 means 1, 2, 4 or 8 bytes for each offset.
        unsigned char* const data = bytes_.take(count << (code - 1), position);
        switch (code) {
            case 1:
                narrow<std::uint8_t>(data, from, count, base, step);
                break;
            case 2:
                narrow<std::uint16_t>(data, from, count, base, step);
                break;
            case 3:
                narrow<std::uint32_t>(data, from, count, base, step);
                break;
            default:
                narrow<std::uint64_t>(data, from, count, base, step);
                break;
        }
    }
    // The width code takes the low 4 bits, the step the next 16, the position the rest. Position
    // 3, step 10 and code 1 make 3 << 20 | 10 << 4 | 1. A step above kStepLimit would spill into
    // the position.
    heads_.push_back({base, position << kPositionShift | step << kStepShift | code});
    sealed_ += count;
    filled_ = 0;
}

// Uses the last part that starts at or before `index`. After 70 rows closed short, the part is
// {70, 2}, so row 75 is in group 2 at 5; plain shifting would say group 1 at 11.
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

void PlaceList::read(std::size_t index, std::size_t count, std::uint64_t* out) const {
    while (count > 0) {
        std::size_t group = index >> kGroupBits;
        std::size_t at = index & (kGroup - 1);
        // A group closed short ends where the next part starts.
        std::size_t rows = kGroup - at;
        if (!parts_.empty()) {
            locate(index, group, at);
            rows = kGroup - at;
            for (const Part& part : parts_) {
                if (part.firstRow > index) {
                    // Stops the run at the next part's start: with a part at row 70, a read from
                    // row 64 takes 6 rows there, not 64.
                    rows = std::min(rows, part.firstRow - index);
                    break;
                }
            }
        }
        rows = std::min(rows, count);
        // The group after the last closed one is still in filling_, as whole offsets.
        if (group == heads_.size()) {
            std::copy_n(filling_ + at, rows, out);
        } else {
            const Head head = heads_[group];
            const std::uint64_t step = head.where >> kStepShift & kStepLimit;
            // Already moved on to entry `at`, so the loops below add steps by k alone.
            const std::uint64_t first = head.base + at * step;
            const unsigned code = head.where & kCodeMask;
            const unsigned char* const data =
                code == 0 ? nullptr : bytes_.at(head.where >> kPositionShift);
            // The argument serves only to pass its type, so the width is chosen once per run and
            // not per row. A wrapped distance wraps back in the sum.
            const auto spread = [&]<typename U>(U) {
                for (std::size_t k = 0; k < rows; ++k) {
                    out[k] = first + k * step + load<U>(data + sizeof(U) * (at + k));
                }
            };
            switch (code) {
                case 0:
                    for (std::size_t k = 0; k < rows; ++k) {
                        out[k] = first + k * step;
                    }
                    break;
                case 1:
                    spread(std::uint8_t{});
                    break;
                case 2:
                    spread(std::uint16_t{});
                    break;
                case 3:
                    spread(std::uint32_t{});
                    break;
                default:
                    spread(std::uint64_t{});
                    break;
            }
        }
        index += rows;
        out += rows;
        count -= rows;
    }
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
        // Rows after a short group no longer sit at multiples of 64, so their start is recorded. A
        // list that ends on a full group needs no part.
        parts_.push_back({sealed_, heads_.size()});
    }
    // Both shifts are read after seal, which changes sealed_ and the number of heads.
    const std::size_t rowShift = sealed_;
    const std::size_t groupShift = heads_.size();
    for (const Part& part : other.parts_) {
        parts_.push_back({part.firstRow + rowShift, part.firstGroup + groupShift});
    }
    const std::uint64_t byteShift = bytes_.append(std::move(other.bytes_));
    for (std::size_t g = 0; g < other.heads_.size(); ++g) {
        Head head = other.heads_[g];
        // A head of code 0 has no bytes and so no position to move. For the others the sum touches
        // only the position bits.
        if ((head.where & kCodeMask) != 0) {
            head.where += byteShift << kPositionShift;
        }
        heads_.push_back(head);
    }
    sealed_ += other.sealed_;
    // The other's open group becomes this list's; filling_ is free for it, since a group begun
    // here was sealed above.
    filled_ = other.filled_;
    std::memcpy(filling_, other.filling_, filled_ * sizeof(std::uint64_t));
    other = PlaceList();
}

}  // namespace tavrik::detail
