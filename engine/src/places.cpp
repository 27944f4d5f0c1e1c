// The place index: a byte's characters and lines from its block's counts.
#include "places.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "byteclass.h"
#include "tavrik/memory.h"

namespace tavrik::detail {

namespace {

inline std::uint64_t bitCount(std::uint64_t x) {
#if defined(__POPCNT__)
    return static_cast<std::uint64_t>(std::popcount(x));
#else
    // Without the POPCNT instruction std::popcount becomes a library call.
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return (x * 0x0101010101010101ULL) >> 56;
#endif
}

// The masks of the classes `Classes` of the 64 bytes at `p`.
template <class Classes>
Masks blockMasks(const char* p) {
    return portableMasks<Classes, false>(p, 0);
}

// The masks of `count` bytes at `p` (at most 64) from bit `from` on.
Masks partMasks(const char* p, std::size_t count, unsigned from) {
    Masks m;
    addScalarMasks(m, p, count, from, -1);
    return m;
}

}  // namespace

PlaceIndex::PlaceIndex(std::size_t textSize)
    : blockCount_((textSize + kBlock - 1) / kBlock), spaceWords_((blockCount_ + 63) / 64) {
    const std::size_t groupCount = (blockCount_ >> kGroupBits) + 1;
    const std::size_t groupBytes = groupCount * sizeof(Group);
    const std::size_t spaceBytes = spaceWords_ * sizeof(std::uint64_t);
    const std::size_t bytes = groupBytes + spaceBytes + blockCount_ * sizeof(std::uint32_t);
    // The counts are written at the pace of the pass: a large index takes
    // huge pages, which it asks for before the pass touches them.
    void* memory = nullptr;
    if (bytes >= kHugePage / 2) {
        memory = allocateLarge(bytes);
        memory_.get_deleter().large = bytes;
    } else {
        memory = std::malloc(bytes == 0 ? 1 : bytes);
        if (memory == nullptr) {
            throw std::bad_alloc();
        }
    }
    memory_.reset(memory);
    auto* base = static_cast<unsigned char*>(memory);
    groups_ = reinterpret_cast<Group*>(base);
    spaceBlocks_ = reinterpret_cast<std::uint64_t*>(base + groupBytes);
    blocks_ = reinterpret_cast<std::uint32_t*>(base + groupBytes + spaceBytes);
    std::memset(spaceBlocks_, 0, spaceBytes);
}

void PlaceIndex::Free::operator()(void* memory) const {
    if (large != 0) {
        freeLarge(memory, large);
    } else {
        std::free(memory);
    }
}

void PlaceIndex::joinTail(std::size_t firstBlock, const Counter& tail) {
    const Counter& head = counter_;
    const std::size_t groupCount = (blockCount_ + (std::size_t{1} << kGroupBits) - 1) >> kGroupBits;
    for (std::size_t g = firstBlock >> kGroupBits; g < groupCount; ++g) {
        Group& group = groups_[g];
        // Before the second part's first line break, its line is the one
        // the first part ended in.
        group.lineStart = group.lines == 0 ? head.lineStart : group.lineStart + head.chars;
        group.lines += head.lines;
        group.chars += head.chars;
    }
    Counter joined = tail;
    joined.lineStart = tail.lines == 0 ? head.lineStart : tail.lineStart + head.chars;
    joined.lines += head.lines;
    joined.chars += head.chars;
    joined.groupLines += head.lines;
    joined.groupChars += head.chars;
    counter_ = joined;
}

BlockStarts blockStarts(std::string_view text, std::size_t base, bool plain) {
    const std::size_t size = text.size();
    BlockStarts result;
    char padded[64] = {};
    const char* p = text.data() + base;
    if (base + 64 > size) {
        std::memcpy(padded, p, size - base);
        p = padded;
    }
    if (plain) {
        const Masks m = blockMasks<std::index_sequence<kLf, kContinuation>>(p);
        result.lf = m[kLf];
        result.starts = ~m[kContinuation];
        return result;
    }
    const Masks m = blockMasks<CharacterClasses>(p);
    result.lf = m[kLf];
    // Only the last three bytes before the block and the first three after
    // it can join a character with its bytes.
    const std::size_t back = base < 3 ? base : 3;
    const Masks before =
        partMasks(text.data() + base - back, back, static_cast<unsigned>(64 - back));
    Masks after;
    if (base + 64 < size) {
        const std::size_t count = size - (base + 64) < 3 ? size - (base + 64) : 3;
        after = partMasks(text.data() + base + 64, count, 0);
    }
    const Continued leads = completeLeads(m.utf8(), after[kContinuation]);
    const Continued earlier = completeLeads(before.utf8(), m[kContinuation]);
    result.starts = ~continuedBytes(leads, earlier);
    return result;
}

std::uint64_t blockSpaces(std::string_view text, std::size_t base) {
    const std::size_t size = text.size();
    char padded[64] = {};
    const char* p = text.data() + base;
    if (base + 64 > size) {
        std::memcpy(padded, p, size - base);
        p = padded;
    }
    return blockMasks<std::index_sequence<kSpace>>(p)[kSpace];
}

Position PlaceIndex::at(std::string_view text, std::uint64_t byte, Cache& cache) const {
    const std::size_t size = text.size();
    if (byte > size) {
        byte = size;
    }
    const std::size_t block = byte / kBlock;
    if (block >= blockCount_) {
        // The end of a text of whole blocks: the pass's totals.
        return {counter_.chars, counter_.lines + 1, counter_.chars - counter_.lineStart + 1};
    }
    const Group& group = groups_[block >> kGroupBits];
    const std::uint32_t entry = blocks_[block];
    const std::uint64_t blockChars = group.chars + (entry >> 12 & 0xFFF);
    const std::uint64_t blockLines = group.lines + (entry & 0xFFF);
    if (cache.block != block) {
        const BlockStarts fresh = blockStarts(text, block * kBlock, (entry & kPlain) != 0);
        cache = {block, fresh.lf, fresh.starts};
    }
    const BlockStarts bits{cache.lf, cache.starts};
    const auto inBlock = static_cast<unsigned>(byte % kBlock);
    const std::uint64_t below = inBlock == 0 ? 0 : ~std::uint64_t{0} >> (64 - inBlock);
    Position place;
    place.offset = blockChars + bitCount(bits.starts & below);
    place.line = blockLines + bitCount(bits.lf & below) + 1;
    // Where the line began: at the last LF before the byte in its block, in
    // an earlier block of its group, or before the group.
    const auto afterLastLf = [](const BlockStarts& b, std::uint64_t lfs) {
        const auto last = static_cast<unsigned>(63 - std::countl_zero(lfs));
        return bitCount(b.starts & (~std::uint64_t{0} >> (63 - last)));
    };
    std::uint64_t lineStart = group.lineStart;
    if ((bits.lf & below) != 0) {
        lineStart = blockChars + afterLastLf(bits, bits.lf & below);
    } else if (const std::uint32_t lastLf = entry >> 24 & 0x3F; lastLf != 0) {
        const std::size_t lfBlock = (block >> kGroupBits << kGroupBits) + lastLf - 1;
        const BlockStarts lfBits =
            blockStarts(text, lfBlock * kBlock, (blocks_[lfBlock] & kPlain) != 0);
        lineStart = group.chars + (blocks_[lfBlock] >> 12 & 0xFFF) + afterLastLf(lfBits, lfBits.lf);
    }
    place.column = place.offset - lineStart + 1;
    return place;
}

std::size_t PlaceIndex::nextSpaceBlock(std::size_t block) const {
    std::size_t word = block / 64;
    if (word >= spaceWords_) {
        return blockCount_;
    }
    std::uint64_t bits = spaceBlocks_[word] & (~std::uint64_t{0} << (block % 64));
    while (bits == 0) {
        if (++word == spaceWords_) {
            return blockCount_;
        }
        bits = spaceBlocks_[word];
    }
    return word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
}

}  // namespace tavrik::detail
