// Where a byte of the text stands in characters and lines, without walking
// the text before it.
//
// The check's pass counts, for every block of 64 bytes, the line breaks and
// the characters before the block, and keeps these counts compactly: for
// each group of 64 blocks (4 KiB of text) the full counts and where the line
// then current began, for each block four bytes of counts relative to its
// group. The place of any byte is then its block's counts plus a count of
// the bytes before it inside that block. The pass also marks the blocks that
// hold a space fault (a space before a line break, a double space), which
// the check only counts; their places are found again inside those blocks.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform.h"

namespace tavrik::detail {

// Bit masks of a block of 64 bytes, one bit per byte, that decide where its
// characters start (see utf8.h: a lead byte followed by the continuation
// bytes it announces is one character, any other byte one of its own).
struct Utf8Bits {
    std::uint64_t continuation = 0;  // 80..BF
    std::uint64_t lead2 = 0;         // C2..DF
    std::uint64_t lead3 = 0;         // E0..EF
    std::uint64_t lead4 = 0;         // F0..F4
};

// The bytes of a block that continue a well-formed character begun before
// them. `previous` and `next` are the masks of the blocks around it (zero
// outside the text); `valid` carries the complete sequences' leads from one
// block to the next.
struct Continued {
    std::uint64_t one = 0;    // leads whose character is complete: 2, 3 or 4 bytes
    std::uint64_t two = 0;    // 3 or 4 bytes
    std::uint64_t three = 0;  // 4 bytes
};

inline Continued completeLeads(const Utf8Bits& block, std::uint64_t nextContinuation) {
    const auto ahead = [&](unsigned k) {
        return block.continuation >> k | nextContinuation << (64 - k);
    };
    const std::uint64_t c1 = ahead(1);
    const std::uint64_t c2 = ahead(2);
    const std::uint64_t c3 = ahead(3);
    const std::uint64_t v2 = block.lead2 & c1;
    const std::uint64_t v3 = block.lead3 & c1 & c2;
    const std::uint64_t v4 = block.lead4 & c1 & c2 & c3;
    return {v2 | v3 | v4, v3 | v4, v4};
}

// The bytes of a block that do not start a character, from the complete
// leads of the block and of the block before it.
inline std::uint64_t continuedBytes(const Continued& leads, const Continued& before) {
    return (leads.one << 1 | before.one >> 63) | (leads.two << 2 | before.two >> 62) |
           (leads.three << 3 | before.three >> 61);
}

struct Position {
    std::uint64_t offset = 0;  // characters before the byte
    std::uint64_t line = 1;    // 1-based
    std::uint64_t column = 1;  // 1-based, in characters
};

class PlaceIndex {
  public:
    static constexpr std::size_t kBlock = 64;
    static constexpr std::size_t kGroupBits = 6;  // 64 blocks a group

    explicit PlaceIndex(std::size_t textSize);
    PlaceIndex(const PlaceIndex&) = delete;
    PlaceIndex& operator=(const PlaceIndex&) = delete;

    // The running counts of the pass. A pass split in two keeps a second
    // counter for its second part, which starts at a group's first block,
    // counting from zero; joinTail() then makes its groups whole.
    struct Counter {
        std::uint64_t lines = 0;
        std::uint64_t chars = 0;
        std::uint64_t lineStart = 0;  // characters before the current line
        std::uint64_t groupLines = 0;
        std::uint64_t groupChars = 0;
        std::uint32_t lastLf = 0;
    };
    Counter& counter() { return counter_; }

    // The pass, block by block in order: the block's LFs and the bytes that
    // start a character (its bits past the text's end are never read), and
    // a population count (the pass's own, made for its instruction set).
    template <typename Count>
    TAVRIK_ALWAYS_INLINE void addBlock(Counter& c, std::size_t block, std::uint64_t lf,
                                       std::uint64_t starts, bool plain, Count count) {
        if ((block & ((std::size_t{1} << kGroupBits) - 1)) == 0) {
            groups_[block >> kGroupBits] = {c.lines, c.chars, c.lineStart};
            c.groupLines = c.lines;
            c.groupChars = c.chars;
            c.lastLf = 0;
        }
        blocks_[block] = static_cast<std::uint32_t>(c.lines - c.groupLines) |
                         static_cast<std::uint32_t>(c.chars - c.groupChars) << 12 | c.lastLf << 24 |
                         (plain ? kPlain : 0U);
        // Without branches: about every other block of a transcript holds a
        // line break, which no branch predictor foresees.
        const auto last = static_cast<unsigned>(63 - std::countl_zero(lf | 1U));
        const std::uint64_t afterLf =
            c.chars +
            static_cast<std::uint64_t>(count(starts & (~std::uint64_t{0} >> (63 - last))));
        c.lineStart = lf != 0 ? afterLf : c.lineStart;
        c.lastLf = lf != 0 ? static_cast<std::uint32_t>(block & 63) + 1 : c.lastLf;
        c.lines += static_cast<std::uint64_t>(count(lf));
        c.chars += static_cast<std::uint64_t>(count(starts));
    }
    // After both parts of a split pass: the second part, counted by `tail`
    // from block `firstBlock` (a group's first) on, follows the counts of
    // counter().
    void joinTail(std::size_t firstBlock, const Counter& tail);
    // A space fault stands at `byte`.
    void markSpaceFault(std::size_t byte) {
        const std::size_t block = byte / kBlock;
        spaceBlocks_[block / 64] |= std::uint64_t{1} << (block % 64);
    }

    // The bits of the block last looked at, kept for the next place asked
    // for in it.
    struct Cache {
        std::size_t block = static_cast<std::size_t>(-1);
        std::uint64_t lf = 0;
        std::uint64_t starts = 0;
    };

    // The place of a byte of the text the index was made for; a byte at or
    // past its end stands after its last character.
    Position at(std::string_view text, std::uint64_t byte, Cache& cache) const;

    // The first block at or after `block` that holds a space fault, or
    // blockCount() when there is none.
    std::size_t nextSpaceBlock(std::size_t block) const;
    std::size_t blockCount() const { return blockCount_; }

  private:
    struct Group {
        std::uint64_t lines;
        std::uint64_t chars;
        std::uint64_t lineStart;  // characters before the line current at the group's start
    };
    std::size_t blockCount_ = 0;
    // One allocation holds the three tables: the index of a large text is
    // written at the pace of the pass, and a fresh page costs more than the
    // counts written to it, so it takes huge pages where the system has them.
    struct Free {
        std::size_t large;  // the bytes of a large buffer; 0: heap memory
        void operator()(void* memory) const;
    };
    std::unique_ptr<void, Free> memory_{nullptr, Free{0}};
    Group* groups_ = nullptr;
    // Per block: lines before it in its group (12 bits), characters before
    // it in its group (12 bits), 1 + the block of the group that holds the
    // group's last LF before it (0: none; 6 bits), and kPlain when its
    // characters start exactly at the bytes that are not continuation bytes
    // (well-formed text).
    static constexpr std::uint32_t kPlain = std::uint32_t{1} << 31;
    std::uint32_t* blocks_ = nullptr;
    std::uint64_t* spaceBlocks_ = nullptr;  // a bit per block
    std::size_t spaceWords_ = 0;

    Counter counter_;
};

// The LF bits and the character-start bits of the block that starts at
// byte `base` of the text (bytes past the end are no characters).
struct BlockStarts {
    std::uint64_t lf = 0;
    std::uint64_t starts = 0;
};
// `plain`: the block is known to start its characters exactly at the
// bytes that are not continuation bytes.
BlockStarts blockStarts(std::string_view text, std::size_t base, bool plain = false);

// The spaces of the block that starts at byte `base`.
std::uint64_t blockSpaces(std::string_view text, std::size_t base);

}  // namespace tavrik::detail
