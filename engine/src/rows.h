// How a check keeps its rows: as places in the text, never as texts.
//
// A row costs at most eight bytes, whatever it shows, and rows close
// together in the text about one: an interval row is two entries of the
// timecode list, and an entry is the byte offset of its match; a
// paragraph-end row is the offset of the paragraph's last character; both
// lists keep their offsets in groups, each as its distance from the
// group's first offset in as few bytes as the group needs. A locator row
// packs the offset of its mark with the distance back to where its snippet
// starts, and the unpaired opening marks after the last pair are no rows at
// all but that stretch of the text. Cells are built from the text when they
// are read. Rows go into chunks of a fixed size, so that a list growing to
// a hundred million rows never holds a second copy of itself while it
// grows.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "places.h"
#include "tavrik/engine.h"
#include "tavrik/memory.h"

namespace tavrik::detail {

// The memory of one chunk: a large buffer for a whole chunk, heap memory
// for the first chunk while it is small.
struct ChunkFree {
    std::size_t bytes = 0;
    void operator()(void* chunk) const;
};
void* allocateChunk(std::size_t bytes);

// Rows in chunks of 2 MiB, each a huge page where the system has them:
// writing a hundred million rows then costs a few hundred page faults
// instead of a few hundred thousand. Only the first chunk starts small and
// doubles, up to kSmallBytes, so that a small check allocates little; past
// that it becomes a whole chunk, and no row is copied again.
template <typename T>
class ChunkedVector {
    static_assert(std::is_trivially_copyable_v<T> && std::has_single_bit(sizeof(T)));

  public:
    static constexpr std::size_t kChunkBytes = kHugePage;
    static constexpr std::size_t kChunkBits = std::countr_zero(kChunkBytes / sizeof(T));
    static constexpr std::size_t kChunk = std::size_t{1} << kChunkBits;
    static constexpr std::size_t kFirstBytes = 256;
    static constexpr std::size_t kSmallBytes = std::size_t{64} << 10;

    ChunkedVector() = default;
    ChunkedVector(ChunkedVector&& other) noexcept
        : chunks_(std::move(other.chunks_)),
          last_(std::exchange(other.last_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {
        other.chunks_.clear();
    }
    ChunkedVector& operator=(ChunkedVector&& other) noexcept {
        if (this != &other) {
            chunks_ = std::move(other.chunks_);
            other.chunks_.clear();
            last_ = std::exchange(other.last_, nullptr);
            size_ = std::exchange(other.size_, 0);
            capacity_ = std::exchange(other.capacity_, 0);
        }
        return *this;
    }

    void push_back(T value) {
        if (size_ == capacity_) [[unlikely]] {
            grow();
        }
        last_[size_ & (kChunk - 1)] = value;
        ++size_;
    }
    T operator[](std::size_t index) const {
        return chunks_[index >> kChunkBits].get()[index & (kChunk - 1)];
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Moves the rows of `other` to the end of this list: its chunks as they
    // are when this list is empty, else copied a stretch at a time.
    void append(ChunkedVector&& other) {
        if (size_ == 0) {
            *this = std::move(other);
            return;
        }
        for (std::size_t from = 0; from < other.size_;) {
            if (size_ == capacity_) {
                grow();
            }
            const std::size_t offset = from & (kChunk - 1);
            const std::size_t count =
                std::min({capacity_ - size_, kChunk - offset, other.size_ - from});
            std::memcpy(last_ + (size_ & (kChunk - 1)),
                        other.chunks_[from >> kChunkBits].get() + offset, count * sizeof(T));
            size_ += count;
            from += count;
        }
        other = ChunkedVector();
    }

  private:
    using Chunk = std::unique_ptr<T[], ChunkFree>;
    static Chunk makeChunk(std::size_t bytes) {
        return Chunk(static_cast<T*>(allocateChunk(bytes)), ChunkFree{bytes});
    }
    void grow() {
        if (capacity_ < kChunk) {
            // The first chunk: doubled while small, then a whole chunk.
            const std::size_t had = capacity_ * sizeof(T);
            const std::size_t bytes = had == 0            ? kFirstBytes
                                      : had < kSmallBytes ? 2 * had
                                                          : kChunkBytes;
            Chunk grown = makeChunk(bytes);
            if (size_ != 0) {
                std::memcpy(grown.get(), chunks_[0].get(), size_ * sizeof(T));
            }
            if (chunks_.empty()) {
                chunks_.push_back(std::move(grown));
            } else {
                chunks_[0] = std::move(grown);
            }
            capacity_ = bytes / sizeof(T);
        } else {
            chunks_.push_back(makeChunk(kChunkBytes));
            capacity_ += kChunk;
        }
        last_ = chunks_.back().get();
    }

    std::vector<Chunk> chunks_;
    T* last_ = nullptr;  // the chunk being written
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// A piece of the reduced text (the text with every closed pair of a kind
// replaced by one space): a segment of the text between pairs, or a pair,
// which reads as one space. Never empty.
struct Piece {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool pair = false;
};

// The last three pieces before the current segment: enough for the three
// characters a snippet takes before its mark.
class History {
  public:
    static constexpr std::size_t kSize = 3;
    void push(const Piece& piece) {
        pieces_[count_ % kSize] = piece;
        ++count_;
    }
    std::size_t size() const { return count_ < kSize ? count_ : kSize; }
    // back(0) is the latest piece.
    const Piece& back(std::size_t k) const { return pieces_[(count_ - 1 - k) % kSize]; }

  private:
    Piece pieces_[kSize];
    std::size_t count_ = 0;
};

// Bytes in chunks of at most 2 MiB, taken a piece at a time, each piece
// whole in one chunk. A piece is found again by its position: the chunk's
// number times 2 MiB plus its offset in the chunk. The first chunk starts
// small and doubles while it is small; past that every chunk is a whole
// 2 MiB, and no byte is copied again.
class ByteChunks {
  public:
    static constexpr std::size_t kChunkBits = std::countr_zero(kHugePage);
    static constexpr std::size_t kFirstBytes = 256;
    static constexpr std::size_t kSmallBytes = std::size_t{64} << 10;

    ByteChunks() = default;
    ByteChunks(ByteChunks&& other) noexcept { *this = std::move(other); }
    ByteChunks& operator=(ByteChunks&& other) noexcept {
        if (this != &other) {
            chunks_ = std::exchange(other.chunks_, {});
            used_ = std::exchange(other.used_, 0);
            room_ = std::exchange(other.room_, 0);
        }
        return *this;
    }

    // Room for `bytes` (at most 2 MiB) more bytes in one piece, and the
    // position of that piece.
    unsigned char* take(std::size_t bytes, std::uint64_t& position) {
        if (room_ - used_ < bytes) [[unlikely]] {
            grow(bytes);
        }
        position = (chunks_.size() - 1) << kChunkBits | used_;
        unsigned char* const piece = chunks_.back().get() + used_;
        used_ += bytes;
        return piece;
    }
    const unsigned char* at(std::uint64_t position) const {
        return chunks_[position >> kChunkBits].get() + (position & (kHugePage - 1));
    }
    // Moves the chunks of `other` after this list's; a position in `other`
    // is then the returned shift plus that position here.
    std::uint64_t append(ByteChunks&& other);

  private:
    using Chunk = std::unique_ptr<unsigned char[], ChunkFree>;
    void grow(std::size_t bytes);

    std::vector<Chunk> chunks_;
    std::size_t used_ = 0;  // of the last chunk
    std::size_t room_ = 0;  // the last chunk's size
};

// Byte offsets, in groups of 64 by index. A group keeps its first offset
// whole and, for every offset, how far it lies past a guess: the first
// offset plus its index in the group times a step (none, or the group's
// mean distance between neighbours when every offset is at least that far
// along), each distance in the fewest bytes (0, 1, 2, 4 or 8) that hold the
// group's largest. Rows close together, as in a text that is all findings,
// then cost a byte or two each, rows at even distances next to nothing,
// and a row is still found by its index at once. An offset below its guess
// wraps around and makes the group's distances eight bytes each, so any
// order reads back. The group being filled is kept whole until it is full.
class PlaceList {
  public:
    static constexpr std::size_t kGroupBits = 6;
    static constexpr std::size_t kGroup = std::size_t{1} << kGroupBits;

    PlaceList() = default;
    PlaceList(PlaceList&& other) noexcept { *this = std::move(other); }
    PlaceList& operator=(PlaceList&& other) noexcept {
        if (this != &other) {
            heads_ = std::move(other.heads_);
            bytes_ = std::move(other.bytes_);
            parts_ = std::exchange(other.parts_, {});
            sealed_ = std::exchange(other.sealed_, 0);
            filled_ = std::exchange(other.filled_, 0);
            std::memcpy(filling_, other.filling_, filled_ * sizeof(std::uint64_t));
        }
        return *this;
    }

    void push_back(std::uint64_t place) {
        filling_[filled_] = place;
        if (++filled_ == kGroup) [[unlikely]] {
            seal();
        }
    }
    // Pushes `at` + i for every bit i set in `bits`, the lowest first.
    void pushBits(std::uint64_t bits, std::uint64_t at) {
        std::size_t filled = filled_;
        for (; bits != 0; bits &= bits - 1) {
            filling_[filled] = at + static_cast<std::uint64_t>(std::countr_zero(bits));
            if (++filled == kGroup) [[unlikely]] {
                filled_ = filled;
                seal();
                filled = 0;
            }
        }
        filled_ = filled;
    }
    std::uint64_t operator[](std::size_t index) const {
        std::size_t group = index >> kGroupBits;
        std::size_t at = index & (kGroup - 1);
        if (!parts_.empty()) [[unlikely]] {
            locate(index, group, at);
        }
        if (group == heads_.size()) {
            return filling_[at];
        }
        const Head head = heads_[group];
        const std::uint64_t guess = head.base + at * (head.where >> kStepShift & kStepLimit);
        const unsigned code = head.where & kCodeMask;
        if (code == 0) {
            return guess;
        }
        const unsigned char* const data = bytes_.at(head.where >> kPositionShift);
        switch (code) {
            case 1:
                return guess + data[at];
            case 2:
                return guess + load<std::uint16_t>(data + 2 * at);
            case 3:
                return guess + load<std::uint32_t>(data + 4 * at);
            default:
                return guess + load<std::uint64_t>(data + 8 * at);
        }
    }
    // The places from `index` on, `count` of them (all in the list), into
    // `out`: a group at a time, for a walk over them all in order.
    void read(std::size_t index, std::size_t count, std::uint64_t* out) const;
    std::size_t size() const { return sealed_ + filled_; }
    bool empty() const { return size() == 0; }
    // Moves the places of `other`, which all come after this list's, to its
    // end. Its groups and their bytes move as they are; only when this list
    // ends in mid-group is that group closed short, and the index of a row
    // of `other` then counts its groups from where they start here.
    void append(PlaceList&& other);

  private:
    // A group's first offset, and how its distances are kept: their
    // position in bytes_, the step, and their width (0 for none, else 1 +
    // log2 of the bytes) in `where`.
    struct Head {
        std::uint64_t base;
        std::uint64_t where;
    };
    static constexpr unsigned kCodeMask = 0xF;
    static constexpr unsigned kStepShift = 4;
    static constexpr std::uint64_t kStepLimit = 0xFFFF;
    static constexpr unsigned kPositionShift = 20;
    // Where groups start after a group closed short: the index of the first
    // row, and the number of the first group, from there on.
    struct Part {
        std::size_t firstRow;
        std::size_t firstGroup;
    };
    template <typename U>
    static U load(const unsigned char* from) {
        U value;
        std::memcpy(&value, from, sizeof(U));
        return value;
    }
    // Closes the group being filled, full or not.
    void seal();
    void locate(std::size_t index, std::size_t& group, std::size_t& at) const;

    ChunkedVector<Head> heads_;
    ByteChunks bytes_;
    std::vector<Part> parts_;  // in index order; none while every group is full
    std::size_t sealed_ = 0;   // rows in closed groups
    std::size_t filled_ = 0;   // rows in the group being filled
    std::uint64_t filling_[kGroup];
};

// The rows of one unpaired-mark locator.
struct LocatorRows {
    RowKind kind = RowKind::Bracket;
    bool opening = true;
    // Byte offset of the last closing mark of the kind in the text (an
    // opening mark before it starts a pair), or npos when there is none.
    std::size_t lastClose = std::string_view::npos;

    // place << 24 | (place - snippet start); kWide when either does not fit,
    // the row then being in `wide`.
    static constexpr std::uint64_t kWide = ~std::uint64_t{0};
    static constexpr std::uint64_t kDeltaBits = 24;
    static constexpr std::uint64_t kDeltaLimit = (std::uint64_t{1} << kDeltaBits) - 1;
    static constexpr std::uint64_t kPlaceLimit = std::uint64_t{1} << (64 - kDeltaBits);
    struct Wide {
        std::size_t index;
        std::uint64_t place;
        std::uint64_t start;
    };
    ChunkedVector<std::uint64_t> packed;
    std::vector<Wide> wide;  // by index

    // The unpaired opening marks after the last pair are every opening mark
    // from the first of them on: a text of nothing but them would cost a
    // row each, so they are kept as that stretch of the text and found
    // again when read, through a count of the marks before every 512 bytes.
    struct Tail {
        std::string_view text;
        std::string_view mark;
        std::size_t from = 0;          // the first of the marks
        std::size_t segmentBegin = 0;  // where the text after the last pair starts
        History history;               // the pieces before segmentBegin
        std::vector<std::uint64_t, LargeAllocator<std::uint64_t>>
            before;  // marks in [from, from + 512 k)
        std::size_t count = 0;
    };
    std::shared_ptr<const Tail> tail;  // when set, the rows are the tail's

    void add(std::uint64_t place, std::uint64_t start) {
        const std::uint64_t delta = place - start;
        if (place < kPlaceLimit && delta < kDeltaLimit) {
            packed.push_back(place << kDeltaBits | delta);
        } else {
            addWide(place, start);
        }
    }
    void addWide(std::uint64_t place, std::uint64_t start);
    std::size_t size() const { return tail ? tail->count : packed.size(); }
    std::uint64_t place(std::size_t index) const;
    std::uint64_t start(std::size_t index) const;
};

// The place of a tail's row, and where its snippet starts.
std::uint64_t tailPlace(const LocatorRows::Tail& tail, std::size_t index);
std::uint64_t tailStart(const LocatorRows::Tail& tail, std::uint64_t place);

struct RowStore {
    // Timecode list: entries before mainCount are matches of the main
    // pattern (mainLength bytes), the rest of the fallback pattern.
    PlaceList timecodePlaces;
    std::size_t mainCount = 0;
    std::size_t mainLength = 8;

    PlaceList noEndMarkPlaces;  // in text order
    // Lines and characters of the text, for the findings' places: counted
    // by the check, or (a check told that nobody would ask) on the first
    // question. None for a result built by hand.
    std::unique_ptr<PlaceIndex> places;
    const PlaceIndex* placeIndex(std::string_view text) const;
    std::vector<LocatorRows> locators;  // in the order they ran

    // A result built by hand instead of by a check.
    bool handBuilt = false;
    std::vector<std::string> handTimecodes;
    std::vector<ExtraRow> handRows;

  private:
    mutable std::once_flag countOnce_;
    mutable std::unique_ptr<PlaceIndex> countedLater_;
};

// Six characters before the CR that follows the paragraph's last character.
std::string noEndMarkSnippet(std::string_view text, std::uint64_t last);
// Ten characters of the reduced text from `start` on.
std::string locatorSnippet(std::string_view text, const LocatorRows& rows, std::size_t index);

}  // namespace tavrik::detail
