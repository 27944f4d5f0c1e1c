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
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "places.h"
#include "tavrik/engine.h"

namespace tavrik::detail {

// One chunk of rows: 2 MiB, aligned so that the system may back a chunk with
// one huge page; writing a hundred million rows then costs a few hundred
// page faults instead of a few hundred thousand.
void* allocateChunk(std::size_t bytes, bool huge);
struct ChunkFree {
    void operator()(void* chunk) const;
};

template <typename T>
class ChunkedVector {
  public:
    static constexpr std::size_t kChunkBytes = std::size_t{2} << 20;
    static constexpr std::size_t kChunkBits = std::countr_zero(kChunkBytes / sizeof(T));
    static constexpr std::size_t kChunk = std::size_t{1} << kChunkBits;

    void push_back(T value) {
        if (size_ < kChunk) {
            // The first chunk grows as a plain vector: most checks need no
            // more, and a small check allocates little.
            first_.push_back(value);
        } else {
            if ((size_ & (kChunk - 1)) == 0) {
                chunks_.emplace_back(static_cast<T*>(allocateChunk(kChunkBytes, true)));
                last_ = chunks_.back().get();
            }
            last_[size_ & (kChunk - 1)] = value;
        }
        ++size_;
    }
    T operator[](std::size_t index) const {
        return index < kChunk ? first_[index]
                              : chunks_[(index >> kChunkBits) - 1][index & (kChunk - 1)];
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

  private:
    std::vector<T> first_;
    std::vector<std::unique_ptr<T[], ChunkFree>> chunks_;
    T* last_ = nullptr;
    std::size_t size_ = 0;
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
        std::size_t from = 0;               // the first of the marks
        std::size_t segmentBegin = 0;       // where the text after the last pair starts
        History history;                    // the pieces before segmentBegin
        std::vector<std::uint64_t> before;  // marks in [from, from + 512 k)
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
