// Findings: the faults of a check, each at its place in the text.
//
// The check records the byte offset of every row's place as it makes the
// row. Characters and lines are counted here, in one forward walk over the
// text that also finds the space faults again (the check only counts them),
// so a check that nobody asks for its findings pays nothing for them. The
// walk goes 64 bytes at a time through blocks that hold no finding, no
// candidate for a space fault and only well-formed characters: there the
// characters are the bytes that are not continuation bytes, and the lines
// the LFs; only the other blocks are walked character by character.
#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "rows.h"
#include "tavrik/engine.h"
#include "utf8.h"

namespace tavrik {

std::string_view findingKindName(FindingKind kind) {
    switch (kind) {
        case FindingKind::Backward:
            return "backward";
        case FindingKind::Long:
            return "long";
        case FindingKind::FrameNumber:
            return "frame-number";
        case FindingKind::TimeError:
            return "time-error";
        case FindingKind::NoEndMark:
            return "no-end-mark";
        case FindingKind::SpaceBeforeBreak:
            return "space-before-break";
        case FindingKind::DoubleSpace:
            return "double-space";
        case FindingKind::OpenQuote:
            return "open-quote";
        case FindingKind::CloseQuote:
            return "close-quote";
        case FindingKind::OpenBracket:
            return "open-bracket";
        case FindingKind::CloseBracket:
            return "close-bracket";
    }
    return {};
}

namespace {

// A finding whose byte offset is known but whose line and column are not.
struct Place {
    std::uint64_t byte = 0;
    FindingKind kind = FindingKind::Backward;
    std::optional<std::size_t> row;
};

bool placeBefore(const Place& a, const Place& b) {
    return a.byte != b.byte ? a.byte < b.byte : a.kind < b.kind;
}

// The rows of one kind of row finding in order: interval rows (one or two
// findings each), paragraph-end rows or one locator's rows. Each list is in
// text order by itself: interval row r stands at entry r + 1, and entries
// from the second on are in text order (a main-search entry out of order is
// always the first).
class RowSource {
  public:
    RowSource(const CheckResult& result, std::size_t begin, std::size_t end, bool intervals,
              FindingKind kind)
        : result_(result), row_(begin), end_(end), intervals_(intervals), kind_(kind) {
        settle();
    }

    bool done() const { return row_ >= end_; }
    const Place& current() const { return place_; }
    void advance() {
        if (intervals_ && place_.kind == FindingKind::Backward && isLong(row_)) {
            place_.kind = FindingKind::Long;
            return;
        }
        ++row_;
        settle();
    }

  private:
    bool isLong(std::size_t row) const {
        return tavrik::isLong(*result_.difference(row), result_.options.threshold);
    }

    // Moves to the first row at or after row_ that is a finding.
    void settle() {
        for (; row_ < end_; ++row_) {
            place_.row = row_;
            if (!intervals_) {
                place_.byte = result_.rowPlace(row_);
                place_.kind = kind_;
                return;
            }
            const bool backward = isBackward(*result_.difference(row_));
            if (backward || isLong(row_)) {
                place_.byte = result_.rowPlace(row_);
                place_.kind = backward ? FindingKind::Backward : FindingKind::Long;
                return;
            }
        }
    }

    const CheckResult& result_;
    std::size_t row_;
    std::size_t end_;
    bool intervals_;
    FindingKind kind_;
    Place place_;
};

FindingKind locatorKind(const detail::LocatorRows& rows) {
    if (rows.kind == RowKind::Quote) {
        return rows.opening ? FindingKind::OpenQuote : FindingKind::CloseQuote;
    }
    return rows.opening ? FindingKind::OpenBracket : FindingKind::CloseBracket;
}

FindingKind handKind(const ExtraRow& row) {
    switch (row.kind) {
        case RowKind::Quote:
            return FindingKind::OpenQuote;
        case RowKind::Bracket:
            return FindingKind::OpenBracket;
        case RowKind::NoEndMark:
        case RowKind::Interval:
            break;
    }
    return FindingKind::NoEndMark;
}

}  // namespace

namespace {

// What the walk needs to know of a block of 64 bytes, one bit per byte.
struct WalkMasks {
    std::uint64_t lf = 0;
    std::uint64_t space = 0;
    std::uint64_t continuation = 0;  // 80..BF
    std::uint64_t due = 0;           // continuation bytes the block's lead bytes announce
    std::uint64_t carry = 0;         // the same past the block's end, from bit 0 on
};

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

WalkMasks walkMasks(const char* p) {
    std::uint64_t lead2 = 0;
    std::uint64_t lead3 = 0;
    std::uint64_t lead4 = 0;
    WalkMasks m;
#if defined(__SSE2__)
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const auto mask = [&](__m128i equal) {
            return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(equal))} << (16 * k);
        };
        const auto within = [&](unsigned char low, unsigned char span) {
            const __m128i t = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(low)));
            return mask(_mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(static_cast<char>(span))), t));
        };
        m.lf |= mask(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
        m.space |= mask(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
        m.continuation |= within(0x80, 0x3F);
        lead2 |= within(0xC2, 0xDF - 0xC2);
        lead3 |= within(0xE0, 0x0F);
        lead4 |= within(0xF0, 0x04);
    }
#else
    for (int i = 0; i < 64; ++i) {
        const auto b = static_cast<unsigned char>(p[i]);
        const std::uint64_t bit = std::uint64_t{1} << i;
        m.lf |= b == '\n' ? bit : 0;
        m.space |= b == ' ' ? bit : 0;
        m.continuation |= (b & 0xC0U) == 0x80U ? bit : 0;
        lead2 |= b >= 0xC2U && b <= 0xDFU ? bit : 0;
        lead3 |= b >= 0xE0U && b <= 0xEFU ? bit : 0;
        lead4 |= b >= 0xF0U && b <= 0xF4U ? bit : 0;
    }
#endif
    const std::uint64_t one = lead2 | lead3 | lead4;
    const std::uint64_t two = lead3 | lead4;
    m.due = one << 1 | two << 2 | lead4 << 3;
    m.carry = one >> 63 | two >> 62 | lead4 >> 61;
    return m;
}

}  // namespace

void CheckResult::forEachFinding(const std::function<void(const Finding&)>& visit) const {
    if (!rows_) {
        return;
    }
    const std::string_view text = text_;
    Finding finding;
    std::uint64_t offset = 0;
    std::uint64_t line = 1;
    std::uint64_t lineStart = 0;  // character offset of the current line's first character
    const auto emit = [&](std::uint64_t byte, FindingKind kind, std::optional<std::size_t> row) {
        finding.kind = kind;
        finding.offset = offset;
        finding.line = line;
        finding.column = offset - lineStart + 1;
        finding.byteOffset = byte;
        finding.row = row;
        visit(finding);
    };

    std::vector<RowSource> sources;
    std::optional<Place> stop;
    if (completed()) {
        const std::size_t intervals = intervalRowCount();
        sources.emplace_back(*this, 0, intervals, true, FindingKind::Backward);
        std::size_t row = intervals;
        if (rows_->handBuilt) {
            for (const ExtraRow& extra : rows_->handRows) {
                sources.emplace_back(*this, row, row + 1, false, handKind(extra));
                ++row;
            }
        } else {
            const std::size_t noEndMarks = rows_->noEndMarkPlaces.size();
            sources.emplace_back(*this, row, row + noEndMarks, false, FindingKind::NoEndMark);
            row += noEndMarks;
            for (const detail::LocatorRows& locator : rows_->locators) {
                sources.emplace_back(*this, row, row + locator.size(), false, locatorKind(locator));
                row += locator.size();
            }
        }
    } else if (stopEntry && *stopEntry < timecodeCount() && !rows_->handBuilt) {
        stop = Place{
            rows_->timecodePlaces[*stopEntry],
            outcome == Outcome::FrameNumber ? FindingKind::FrameNumber : FindingKind::TimeError,
            std::nullopt};
    }
    // The next row finding of all sources, in text order.
    const auto nextPlace = [&]() -> std::optional<Place> {
        if (stop) {
            return stop;
        }
        RowSource* best = nullptr;
        for (RowSource& source : sources) {
            if (!source.done() &&
                (best == nullptr || placeBefore(source.current(), best->current()))) {
                best = &source;
            }
        }
        if (best == nullptr) {
            return std::nullopt;
        }
        return best->current();
    };
    const auto takePlace = [&]() {
        if (stop) {
            stop.reset();
            return;
        }
        RowSource* best = nullptr;
        for (RowSource& source : sources) {
            if (!source.done() &&
                (best == nullptr || placeBefore(source.current(), best->current()))) {
                best = &source;
            }
        }
        best->advance();
    };

    const bool spaces = completed() && !rows_->handBuilt;
    const std::size_t size = text.size();
    std::optional<Place> next = nextPlace();
    WalkMasks m;
    std::size_t maskedBlock = static_cast<std::size_t>(-1);
    std::uint64_t spaceFaults = 0;
    bool carried = false;
    for (std::size_t pos = 0; pos < size;) {
        while (next && next->byte <= pos) {
            emit(next->byte, next->kind, next->row);
            takePlace();
            next = nextPlace();
        }
        // Up to the next finding or space fault in one step when the rest of
        // the block holds only well-formed characters.
        const std::size_t block = pos / 64 * 64;
        if (block + 64 + 5 <= size) {
            if (block != maskedBlock) {
                m = walkMasks(text.data() + block);
                maskedBlock = block;
                // A double space, or a space that a break may follow after
                // one character, also across the block's end.
                std::uint64_t lfAfter = 0;  // LFs in the five bytes after the block
                for (std::size_t k = 0; k < 5; ++k) {
                    lfAfter |= std::uint64_t{text[block + 64 + k] == '\n'} << k;
                }
                const auto ahead = [](std::uint64_t low, std::uint64_t high, unsigned shift) {
                    return low >> shift | high << (64 - shift);
                };
                spaceFaults =
                    !spaces ? 0
                            : m.space & (ahead(m.space, std::uint64_t{text[block + 64] == ' '}, 1) |
                                         ahead(m.lf, lfAfter, 2) | ahead(m.lf, lfAfter, 3) |
                                         ahead(m.lf, lfAfter, 4) | ahead(m.lf, lfAfter, 5));
                // Every continuation byte announced past the block's end there.
                carried = true;
                for (std::uint64_t c = m.carry; carried && c != 0; c &= c - 1) {
                    carried = utf8::isContinuation(static_cast<unsigned char>(
                        text[block + 64 + static_cast<std::size_t>(std::countr_zero(c))]));
                }
            }
            const std::uint64_t rest = ~std::uint64_t{0} << (pos - block);
            // Well-formed: the continuation bytes are exactly those announced.
            if ((m.continuation & rest) == (m.due & rest)) {
                std::size_t target = block + 64;
                if (next && next->byte < target) {
                    target = next->byte;
                }
                if ((spaceFaults & rest) != 0) {
                    target = std::min(target, block + static_cast<std::size_t>(
                                                          std::countr_zero(spaceFaults & rest)));
                }
                if (target > pos && (target < block + 64 || carried)) {
                    const std::uint64_t part =
                        target - block == 64 ? rest
                                             : rest & ~(~std::uint64_t{0} << (target - block));
                    const std::uint64_t starts = ~m.continuation & part;
                    if ((m.lf & part) != 0) {
                        const auto last = static_cast<unsigned>(63 - std::countl_zero(m.lf & part));
                        line += bitCount(m.lf & part);
                        lineStart = offset + bitCount(starts & (~std::uint64_t{0} >> (63 - last)));
                    }
                    offset += bitCount(starts);
                    pos = target == block + 64 ? target + bitCount(m.carry) : target;
                    continue;
                }
            }
        }
        const char c = text[pos];
        if (c == ' ' && spaces && pos + 1 < size) {
            const std::size_t after = pos + 1 + utf8::charLength(text, pos + 1);
            if (after < size && text[after] == '\n') {
                emit(pos, FindingKind::SpaceBeforeBreak, std::nullopt);
            }
            if (text[pos + 1] == ' ') {
                emit(pos, FindingKind::DoubleSpace, std::nullopt);
            }
        }
        const std::size_t length =
            static_cast<unsigned char>(c) < 0x80U ? 1 : utf8::charLength(text, pos);
        pos += length;
        ++offset;
        if (c == '\n') {
            ++line;
            lineStart = offset;
        }
    }
    // Places at or past the end (a hand-built result has no text).
    for (; next; next = nextPlace()) {
        emit(next->byte, next->kind, next->row);
        takePlace();
    }
}

std::vector<Finding> CheckResult::findings() const {
    std::vector<Finding> all;
    forEachFinding([&all](const Finding& finding) { all.push_back(finding); });
    return all;
}

namespace {

// A snippet on one line: each line break (CR LF, a lone CR or LF) as "↵".
std::string oneLine(std::string_view snippet) {
    std::string line;
    for (std::size_t i = 0; i < snippet.size(); ++i) {
        const char c = snippet[i];
        if (c == '\r' || c == '\n') {
            line += "↵";
            if (c == '\r' && i + 1 < snippet.size() && snippet[i + 1] == '\n') {
                ++i;
            }
            continue;
        }
        line += c;
    }
    return line;
}

}  // namespace

std::string CheckResult::findingMessage(const Finding& finding) const {
    const auto cellOf = [&](int column) {
        return finding.row && *finding.row < rowCount() ? cell(*finding.row, column)
                                                        : std::string();
    };
    const auto interval = [&]() {
        return cellOf(0) + " → " + cellOf(1) + ", разница " + cellOf(4);
    };
    switch (finding.kind) {
        case FindingKind::Backward:
            return "Ошибочный тайм-код: " + interval();
        case FindingKind::Long: {
            const std::string n = std::to_string(options.threshold);
            return "Интервал более " + n + " " + secondsWord(n) + ": " + interval();
        }
        case FindingKind::FrameNumber:
        case FindingKind::TimeError:
            return stopMessage(*this);
        case FindingKind::NoEndMark:
            return std::string(kNoEndMarkName) + ": " + oneLine(cellOf(0));
        case FindingKind::SpaceBeforeBreak:
            return "Лишний пробел в конце абзаца";
        case FindingKind::DoubleSpace:
            return "Лишний двойной пробел";
        case FindingKind::OpenQuote:
            return "Открывающая кавычка без пары: " + oneLine(cellOf(0));
        case FindingKind::CloseQuote:
            return "Закрывающая кавычка без пары: " + oneLine(cellOf(0));
        case FindingKind::OpenBracket:
            return "Открывающая скобка без пары: " + oneLine(cellOf(0));
        case FindingKind::CloseBracket:
            return "Закрывающая скобка без пары: " + oneLine(cellOf(0));
    }
    return {};
}

}  // namespace tavrik
