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
// segments between pairs, and the single spaces that stand for pairs), with a
// window of pieces around the current one that is just wide enough for the
// ten-character snippets. Memory stays constant whatever the text.
#include <cstring>
#include <deque>

#include "scan.h"
#include "utf8.h"

namespace tavrik::detail {

namespace {

constexpr std::size_t kSnippetLength = 10;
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
    while (from < size) {
        const void* hit = std::memchr(data + from, mark[0], size - from);
        if (hit == nullptr) {
            return std::string_view::npos;
        }
        const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
        if (text.compare(at, mark.size(), mark) == 0) {
            return at;
        }
        from = at + 1;
    }
    return std::string_view::npos;
}

// A non-empty piece of the reduced text.
struct Piece {
    std::string_view bytes;
};

constexpr std::string_view kPairSpace = " ";

class ReducedStream {
  public:
    ReducedStream(std::string_view text, const Marks& marks) : text_(text), marks_(marks) {}

    bool next(Piece& piece) {
        while (true) {
            if (pendingSpace_) {
                pendingSpace_ = false;
                piece.bytes = kPairSpace;
                return true;
            }
            if (pos_ >= text_.size()) {
                return false;
            }
            std::size_t segmentEnd = text_.size();
            if (!tail_) {
                const std::size_t open = findMark(text_, pos_, marks_.open);
                const std::size_t close =
                    open == std::string_view::npos
                        ? open
                        : findMark(text_, open + marks_.open.size(), marks_.close);
                if (close == std::string_view::npos) {
                    tail_ = true;  // no closing mark follows any later opening mark
                } else {
                    segmentEnd = open;
                    pendingSpace_ = true;
                    const std::size_t begin = pos_;
                    pos_ = close + marks_.close.size();
                    if (segmentEnd > begin) {
                        piece.bytes = text_.substr(begin, segmentEnd - begin);
                        return true;
                    }
                    continue;
                }
            }
            piece.bytes = text_.substr(pos_);
            pos_ = text_.size();
            return true;
        }
    }

  private:
    std::string_view text_;
    Marks marks_;
    std::size_t pos_ = 0;
    bool pendingSpace_ = false;
    bool tail_ = false;
};

// The pieces of the reduced text, by index, kept in a sliding window.
class PieceWindow {
  public:
    explicit PieceWindow(ReducedStream& stream) : stream_(stream) {}

    const Piece* at(std::size_t index) {
        if (index < base_) {
            return nullptr;
        }
        while (index >= base_ + pieces_.size()) {
            Piece piece;
            if (!stream_.next(piece)) {
                return nullptr;
            }
            pieces_.push_back(piece);
        }
        return &pieces_[index - base_];
    }

    // Forgets the pieces before `index`.
    void dropBefore(std::size_t index) {
        while (base_ < index && !pieces_.empty()) {
            pieces_.pop_front();
            ++base_;
        }
    }

  private:
    ReducedStream& stream_;
    std::deque<Piece> pieces_;
    std::size_t base_ = 0;
};

// Up to ten characters of the reduced text from three characters before the
// mark at `pos` of piece `index` (from the start of the reduced text when
// fewer than three precede it).
std::string snippetAt(PieceWindow& window, std::size_t index, std::size_t pos) {
    std::string_view before[kSnippetBefore];
    std::size_t beforeCount = 0;
    std::size_t taken = 0;
    std::size_t current = index;
    std::size_t cursor = pos;
    std::size_t end = pos;
    while (true) {
        const std::string_view bytes = window.at(current)->bytes;
        while (taken < kSnippetBefore && cursor > 0) {
            cursor = utf8::previousStart(bytes, cursor);
            ++taken;
        }
        if (cursor < end) {
            before[beforeCount++] = bytes.substr(cursor, end - cursor);
        }
        if (taken == kSnippetBefore || current == 0) {
            break;
        }
        --current;
        cursor = end = window.at(current)->bytes.size();
    }
    std::string snippet;
    for (std::size_t i = beforeCount; i > 0; --i) {
        snippet.append(before[i - 1]);
    }
    current = index;
    cursor = pos;
    for (const Piece* piece = window.at(current); piece != nullptr && taken < kSnippetLength;
         piece = window.at(++current), cursor = 0) {
        const std::string_view bytes = piece->bytes;
        const std::size_t begin = cursor;
        while (taken < kSnippetLength && cursor < bytes.size()) {
            cursor += utf8::charLength(bytes, cursor);
            ++taken;
        }
        snippet.append(bytes.substr(begin, cursor - begin));
    }
    return snippet;
}

}  // namespace

void locateUnpaired(std::string_view text, MarkKind kind, bool opening,
                    std::vector<ExtraRow>& rows) {
    const Marks marks = marksOf(kind);
    const std::string_view listed = opening ? marks.open : marks.close;
    ReducedStream stream(text, marks);
    PieceWindow window(stream);
    for (std::size_t index = 0; const Piece* piece = window.at(index); ++index) {
        const std::string_view bytes = piece->bytes;
        // Every piece holds at least one character, so three pieces back
        // always cover the three characters before a mark.
        window.dropBefore(index > kSnippetBefore ? index - kSnippetBefore : 0);
        if (bytes.data() == kPairSpace.data()) {
            continue;
        }
        for (std::size_t at = findMark(bytes, 0, listed); at != std::string_view::npos;
             at = findMark(bytes, at + listed.size(), listed)) {
            const auto place = static_cast<std::size_t>(bytes.data() - text.data()) + at;
            rows.push_back(ExtraRow{marks.kind, snippetAt(window, index, at), place});
        }
    }
}

}  // namespace tavrik::detail
