// The unpaired-mark locators.
//
// Pair removal reads the text from the left: the first opening mark that has
// a closing mark somewhere after it starts a pair, the first closing mark
// after it ends the pair, and the whole pair becomes one space; the search
// goes on right after that closing mark. This is what replacing every match
// of the lazy pair pattern ("«.*?»", "\(.*?\)" with "." matching line
// breaks) by a space gives, done as a direct scan.
//
// The reduced text is never built: it is walked as a stream of pieces (text
// segments between pairs, and the single spaces that stand for pairs). A row
// keeps its mark's place and where its snippet starts, the three pieces
// before the current one being enough to find that; the snippet itself is
// built from the text when it is read.
#include <bit>
#include <cstring>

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

// First occurrence of `mark` at or after `from`; npos when none. Marks start
// with an ASCII or lead byte, so every byte match is a character match.
std::size_t findMark(std::string_view text, std::size_t from, std::string_view mark) {
    const char* data = text.data();
    const std::size_t size = text.size();
    if (mark.size() == 1) {
        const void* hit = from < size ? std::memchr(data + from, mark[0], size - from) : nullptr;
        return hit == nullptr ? std::string_view::npos
                              : static_cast<std::size_t>(static_cast<const char*>(hit) - data);
    }
#if defined(__SSE2__)
    // Both bytes of the mark at once: a text full of the other guillemet
    // shares the lead byte at every second position.
    const __m128i lead = _mm_set1_epi8(mark[0]);
    const __m128i second = _mm_set1_epi8(mark[1]);
    for (; from + 17 <= size; from += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from + 1));
        const auto hits = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, lead), _mm_cmpeq_epi8(b, second))));
        if (hits != 0) {
            return from + static_cast<std::size_t>(std::countr_zero(hits));
        }
    }
#endif
    for (; from + 1 < size; ++from) {
        if (data[from] == mark[0] && data[from + 1] == mark[1]) {
            return from;
        }
    }
    return std::string_view::npos;
}

// Last occurrence of `mark`; npos when none.
std::size_t lastMark(std::string_view text, std::string_view mark) {
    if (mark.size() == 1) {
        return text.rfind(mark[0]);
    }
    for (std::size_t at = text.size(); at >= 2; --at) {
        if (text[at - 1] == mark[1] && text[at - 2] == mark[0]) {
            return at - 2;
        }
    }
    return std::string_view::npos;
}

// Calls found(at) for every occurrence of `mark` in [begin, end), in order.
template <typename Found>
void forEachMark(std::string_view text, std::size_t begin, std::size_t end, std::string_view mark,
                 Found found) {
    const char* data = text.data();
    const char first = mark[0];
    std::size_t at = begin;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(first);
    for (; at + 16 <= end; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)));
        for (; hits != 0; hits &= hits - 1) {
            const std::size_t hit = at + static_cast<std::size_t>(std::countr_zero(hits));
            if (hit + mark.size() <= end && (mark.size() == 1 || data[hit + 1] == mark[1])) {
                found(hit);
            }
        }
    }
#endif
    for (; at < end; ++at) {
        if (data[at] == first && at + mark.size() <= end &&
            (mark.size() == 1 || data[at + 1] == mark[1])) {
            found(at);
        }
    }
}

// A piece of the reduced text: a segment of the text between pairs, or a
// pair, which reads as one space. Never empty.
struct Piece {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool pair = false;
};

// The last three pieces before the current segment: enough for the three
// characters a snippet takes before its mark.
class History {
  public:
    void push(const Piece& piece) {
        pieces_[count_ % kSize] = piece;
        ++count_;
    }
    std::size_t size() const { return count_ < kSize ? count_ : kSize; }
    // back(0) is the latest piece.
    const Piece& back(std::size_t k) const { return pieces_[(count_ - 1 - k) % kSize]; }

  private:
    static constexpr std::size_t kSize = kSnippetBefore;
    Piece pieces_[kSize];
    std::size_t count_ = 0;
};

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
                              static_cast<unsigned char>(text[cursor - 2]) >= 0xC2U &&
                              static_cast<unsigned char>(text[cursor - 2]) <= 0xDFU;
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

}  // namespace

LocatorRows locateUnpaired(std::string_view text, MarkKind kind, bool opening) {
    const Marks marks = marksOf(kind);
    LocatorRows rows;
    rows.kind = marks.kind;
    rows.opening = opening;
    rows.lastClose = lastMark(text, marks.close);
    const std::string_view listed = opening ? marks.open : marks.close;
    const std::size_t size = text.size();
    History history;
    bool tail = false;  // no closing mark follows any later opening mark
    for (std::size_t pos = 0; pos < size;) {
        std::size_t segmentEnd = size;
        std::size_t next = size;
        if (!tail) {
            const std::size_t open = findMark(text, pos, marks.open);
            const std::size_t close = open == std::string_view::npos
                                          ? open
                                          : findMark(text, open + marks.open.size(), marks.close);
            if (close == std::string_view::npos) {
                tail = true;
            } else {
                segmentEnd = open;
                next = close + marks.close.size();
            }
        }
        if (segmentEnd > pos) {
            const std::size_t segmentBegin = pos;
            forEachMark(text, pos, segmentEnd, listed, [&](std::size_t at) {
                const bool ascii =
                    at >= segmentBegin + kSnippetBefore &&
                    static_cast<signed char>(text[at - 1] | text[at - 2] | text[at - 3]) >= 0;
                rows.add(at, ascii ? at - kSnippetBefore
                                   : snippetStart(text, at, segmentBegin, history));
            });
            history.push({pos, segmentEnd, false});
        }
        if (segmentEnd < size) {
            history.push({segmentEnd, next, true});
        }
        pos = next;
    }
    return rows;
}

void locateUnpaired(std::string_view text, MarkKind kind, bool opening,
                    std::vector<ExtraRow>& rows) {
    const LocatorRows found = locateUnpaired(text, kind, opening);
    for (std::size_t i = 0; i < found.size(); ++i) {
        rows.push_back({found.kind, locatorSnippet(text, found, i), found.place(i)});
    }
}

}  // namespace tavrik::detail
