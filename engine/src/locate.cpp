// The unpaired-mark locators: pair removal as PairTracker (scan.h) does it,
// fed the marks in text order by the check's pass.
//
// The reduced text is never built: it is walked as a stream of pieces (text
// segments between pairs, and the single spaces that stand for pairs). A row
// keeps its mark's place and where its snippet starts, the three pieces
// before the current one being enough to find that; the snippet itself is
// built from the text when it is read.
#include <algorithm>
#include <bit>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "scan.h"
#include "utf8.h"

namespace tavrik::detail {

namespace {

constexpr std::size_t kSnippetBefore = 3;

struct Marks {
    std::string_view open;
    std::string_view close;
    RowKind kind;
};

Marks marksOf(MarkKind kind) {
    if (kind == MarkKind::Quote) {
        return {"\xC2\xAB", "\xC2\xBB", RowKind::Quote};
    }
    return {"(", ")", RowKind::Bracket};
}

// A tail's rows are found again through a count of its marks before every
// kStretch bytes, and the marks of a stretch from kMaskBlock bytes at a time.
constexpr std::size_t kStretch = 512;
constexpr std::size_t kMaskBlock = 64;

// Bit i: `mark` (all of it in the text) starts at block + i, for the
// kMaskBlock bytes from block on.
std::uint64_t markMask(std::string_view text, std::size_t block, std::string_view mark) {
    const char* data = text.data();
    const std::size_t size = text.size();
    std::uint64_t mask = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(mark[0]);
    const __m128i second = _mm_set1_epi8(mark.size() > 1 ? mark[1] : mark[0]);
    for (; i < kMaskBlock && block + i + 17 <= size; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + block + i));
        __m128i hits = _mm_cmpeq_epi8(a, first);
        if (mark.size() > 1) {
            const __m128i b =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + block + i + 1));
            hits = _mm_and_si128(hits, _mm_cmpeq_epi8(b, second));
        }
        mask |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(hits))} << i;
    }
#endif
    for (; i < kMaskBlock && block + i < size; ++i) {
        const std::size_t at = block + i;
        if (data[at] == mark[0] && at + mark.size() <= size &&
            (mark.size() == 1 || data[at + 1] == mark[1])) {
            mask |= std::uint64_t{1} << i;
        }
    }
    return mask;
}

// Where the snippet of the mark at `at` starts: three characters of the
// reduced text before it, fewer at the start of the text.
std::size_t snippetStart(std::string_view text, std::size_t at, std::size_t segmentBegin,
                         const History& history) {
    if (at >= segmentBegin + kSnippetBefore &&
        static_cast<signed char>(text[at - 1] | text[at - 2] | text[at - 3]) >= 0) {
        return at - kSnippetBefore;  // three ASCII characters
    }
    std::size_t taken = 0;
    std::size_t cursor = at;
    for (; taken < kSnippetBefore && cursor > segmentBegin; ++taken) {
        // A two-byte character is the common case (Cyrillic, « »).
        const bool twoBytes = cursor >= segmentBegin + 2 &&
                              utf8::isContinuation(text[cursor - 1]) &&
                              utf8::kLead2.holds(static_cast<unsigned char>(text[cursor - 2]));
        cursor = twoBytes ? cursor - 2 : utf8::previousStart(text, cursor);
    }
    for (std::size_t k = 0; taken < kSnippetBefore && k < history.size(); ++k) {
        const Piece& piece = history.back(k);
        if (piece.pair) {
            cursor = piece.begin;
            ++taken;
            continue;
        }
        for (cursor = piece.end; taken < kSnippetBefore && cursor > piece.begin; ++taken) {
            cursor = utf8::previousStart(text, cursor);
        }
    }
    return cursor;
}

// Where the snippet of a listed mark at `at` starts, its segment starting
// at `segmentBegin` after the pieces in `history`.
std::size_t rowStart(std::string_view text, std::size_t at, std::size_t segmentBegin,
                     const History& history) {
    const bool ascii = at >= segmentBegin + kSnippetBefore &&
                       static_cast<signed char>(text[at - 1] | text[at - 2] | text[at - 3]) >= 0;
    return ascii ? at - kSnippetBefore : snippetStart(text, at, segmentBegin, history);
}

}  // namespace

PairTracker::PairTracker(std::string_view text, MarkKind kind, bool capClosing)
    : text_(text),
      kind_(kind),
      closeLength_(marksOf(kind).close.size()),
      closingCap_(capClosing ? text.size() / 16 + 4096 : static_cast<std::size_t>(-1)) {
    closing_ = emptyRows(false);
}

LocatorRows PairTracker::emptyRows(bool opening) const {
    LocatorRows rows;
    rows.kind = marksOf(kind_).kind;
    rows.opening = opening;
    return rows;
}

void PairTracker::enter(std::size_t at) {
    beforeSegment_ = history_;
    if (at > segmentBegin_) {
        history_.push({segmentBegin_, at, false});
    }
    pairOpen_ = at;
    inside_ = true;
}

void PairTracker::leave(std::size_t at) {
    const std::size_t end = at + closeLength_;
    history_.push({pairOpen_, end, true});
    segmentBegin_ = end;
    inside_ = false;
}

void PairTracker::unpairedClose(std::size_t at) {
    closing_.add(at, rowStart(text_, at, segmentBegin_, history_));
    if (closing_.size() > closingCap_) {
        closing_ = emptyRows(false);
        closingDropped_ = true;
        keepClosing_ = false;
    }
}

std::optional<LocatorRows> PairTracker::closingRows() {
    if (closingDropped_) {
        return std::nullopt;
    }
    LocatorRows rows = std::move(closing_);
    closing_ = emptyRows(false);
    rows.lastClose = lastClose_;
    return rows;
}

LocatorRows PairTracker::openingRows() const {
    LocatorRows rows = emptyRows(true);
    rows.lastClose = lastClose_;
    if (inside_) {
        // No closing mark follows the last pair's opening mark: it and every
        // opening mark after it are unpaired, in a segment that starts where
        // the last closed pair ended.
        auto tail = std::make_shared<LocatorRows::Tail>();
        tail->text = text_;
        tail->mark = marksOf(kind_).open;
        tail->from = pairOpen_;
        tail->segmentBegin = segmentBegin_;
        tail->history = beforeSegment_;
        tail->before.reserve((text_.size() - pairOpen_ + kStretch - 1) / kStretch);
        std::size_t count = 0;
        for (std::size_t at = pairOpen_; at < text_.size(); at += kStretch) {
            tail->before.push_back(count);
            for (std::size_t block = at; block < at + kStretch && block < text_.size();
                 block += kMaskBlock) {
                count +=
                    static_cast<std::size_t>(std::popcount(markMask(text_, block, tail->mark)));
            }
        }
        tail->count = count;
        rows.tail = std::move(tail);
    }
    return rows;
}

std::uint64_t tailPlace(const LocatorRows::Tail& tail, std::size_t index) {
    // The stretch that holds the row, then the block, then the bit. The
    // marks were counted once; should the text no longer hold them (bytes
    // that changed under the check), the search ends at the text's end,
    // which then stands for the place.
    const auto after = std::upper_bound(tail.before.begin(), tail.before.end(), index);
    if (after == tail.before.begin()) {
        return tail.text.size();
    }
    const auto stretch = static_cast<std::size_t>(after - tail.before.begin()) - 1;
    std::size_t left = index - tail.before[stretch];
    for (std::size_t block = tail.from + stretch * kStretch; block < tail.text.size();
         block += kMaskBlock) {
        std::uint64_t marks = markMask(tail.text, block, tail.mark);
        const auto here = static_cast<std::size_t>(std::popcount(marks));
        if (left < here) {
            for (; left > 0; --left) {
                marks &= marks - 1;
            }
            return block + static_cast<std::size_t>(std::countr_zero(marks));
        }
        left -= here;
    }
    return tail.text.size();
}

std::uint64_t tailStart(const LocatorRows::Tail& tail, std::uint64_t place) {
    return rowStart(tail.text, place, tail.segmentBegin, tail.history);
}

LocatorRows locateUnpaired(std::string_view text, MarkKind kind, bool opening) {
    PassOptions options;
    options.timecodes = false;
    RowStore store;
    PassOutput out(text, false);
    runPass(text, options, store, out);
    PairTracker& tracker = kind == MarkKind::Quote ? out.quotes : out.brackets;
    return opening ? tracker.openingRows() : *tracker.closingRows();
}

void locateUnpaired(std::string_view text, MarkKind kind, bool opening,
                    std::vector<ExtraRow>& rows) {
    const LocatorRows found = locateUnpaired(text, kind, opening);
    for (std::size_t i = 0; i < found.size(); ++i) {
        rows.push_back({found.kind, locatorSnippet(text, found, i), found.place(i)});
    }
}

}  // namespace tavrik::detail
