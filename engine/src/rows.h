// How a check keeps its rows: as places in the text, never as texts.
//
// A row costs at most eight bytes, whatever it shows: an interval row is two
// entries of the timecode list, and an entry is the byte offset of its
// match; a paragraph-end row is the offset of the paragraph's last
// character, in four bytes; a locator row packs the offset of its mark with
// the distance back to where its snippet starts, and the unpaired opening
// marks after the last pair are no rows at all but that stretch of the text.
// Cells are built from the text when they are read. Rows go into chunks of a
// fixed size, so that a list growing to a hundred million rows never holds a
// second copy of itself while it grows.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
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
    // Moves the rows of `other` to the end of this list.
    void append(ChunkedVector&& other) {
        for (std::size_t i = 0; i < other.size_; ++i) {
            push_back(other[i]);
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

// Byte offsets in increasing order, four bytes each: the low 32 bits of
// each, and where the high bits step up (a text of over 4 GiB).
class PlaceList {
  public:
    void push_back(std::uint64_t place) {
        while (place >> 32 > high_) {
            steps_.push_back(low_.size());
            ++high_;
        }
        low_.push_back(static_cast<std::uint32_t>(place));
    }
    std::uint64_t operator[](std::size_t index) const {
        std::uint64_t high = 0;
        while (high < steps_.size() && steps_[high] <= index) {
            ++high;
        }
        return high << 32 | low_[index];
    }
    std::size_t size() const { return low_.size(); }
    bool empty() const { return low_.empty(); }
    // Moves the places of `other`, which all come after this list's, to its
    // end.
    void append(PlaceList&& other) {
        for (std::size_t i = 0; i < other.size(); ++i) {
            push_back(other[i]);
        }
        other = PlaceList();
    }

  private:
    ChunkedVector<std::uint32_t> low_;
    std::vector<std::size_t> steps_;  // the index where each next 4 GiB starts
    std::uint64_t high_ = 0;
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
    ChunkedVector<std::uint64_t> timecodePlaces;
    std::size_t mainCount = 0;
    std::size_t mainLength = 8;

    PlaceList noEndMarkPlaces;  // in text order
    // Lines and characters of the text, for the findings' places; none for
    // a result built by hand.
    std::unique_ptr<PlaceIndex> places;
    std::vector<LocatorRows> locators;  // in the order they ran

    // A result built by hand instead of by a check.
    bool handBuilt = false;
    std::vector<std::string> handTimecodes;
    std::vector<ExtraRow> handRows;
};

// Six characters before the CR that follows the paragraph's last character.
std::string noEndMarkSnippet(std::string_view text, std::uint64_t last);
// Ten characters of the reduced text from `start` on.
std::string locatorSnippet(std::string_view text, const LocatorRows& rows, std::size_t index);

}  // namespace tavrik::detail
