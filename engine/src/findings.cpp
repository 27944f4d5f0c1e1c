// Findings: the faults of a check, each at its place in the text.
//
// The check records the byte offset of every row's place as it makes the
// row, and its pass keeps the counts of lines and characters before every
// block of the text (places.h), so a finding's line and column come from its
// block's counts and a count inside the block, with no walk over the text
// before it. The space faults, which the check only counts, are found again
// in the blocks the pass marked as holding one.
#include <algorithm>
#include <bit>
#include <charconv>

#include "places.h"
#include "platform.h"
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
    // Interval row r's difference (settle() keeps row_ below the interval
    // row count, that is below values.size() - 1).
    std::int64_t difference(std::size_t row) const {
        return intervalDifference(result_.values[row], result_.values[row + 1]);
    }
    bool isLong(std::size_t row) const {
        return tavrik::isLong(difference(row), result_.options.threshold);
    }

    // Moves to the first row at or after row_ that is a finding. The bytes
    // of its place are asked for now: its line and column are counted from
    // them when its turn comes.
    void settle() {
        for (; row_ < end_; ++row_) {
            place_.row = row_;
            if (!intervals_) {
                place_.byte = result_.rowPlace(row_);
                place_.kind = kind_;
                prefetch();
                return;
            }
            const bool backward = isBackward(difference(row_));
            if (backward || isLong(row_)) {
                place_.byte = result_.rowPlace(row_);
                place_.kind = backward ? FindingKind::Backward : FindingKind::Long;
                prefetch();
                return;
            }
        }
    }
    void prefetch() const {
        const std::string_view text = result_.text();
        if (place_.byte < text.size()) {
            TAVRIK_PREFETCH(text.data() + place_.byte / 64 * 64);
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

// The space faults of a checked text in text order, found again in the
// blocks the check marked as holding one: a space before a line break (the
// character after the space is followed by an LF) and the first space of
// two.
class SpaceFaults {
  public:
    SpaceFaults(std::string_view text, const detail::PlaceIndex* index)
        : text_(text), index_(index) {
        if (index_ != nullptr) {
            for (std::size_t k = 0; k < kAhead; ++k) {
                prefetchNext();
            }
            nextBlock(0);
        }
    }

    const Place* current() const { return done_ ? nullptr : &place_; }
    void advance() {
        if (place_.kind == FindingKind::SpaceBeforeBreak && doubleSpace(place_.byte)) {
            place_.kind = FindingKind::DoubleSpace;
            return;
        }
        spaces_ &= spaces_ - 1;
        settle();
    }

  private:
    bool doubleSpace(std::size_t at) const { return at + 1 < text_.size() && text_[at + 1] == ' '; }
    bool spaceBeforeBreak(std::size_t at) const {
        const std::size_t size = text_.size();
        if (at + 1 >= size) {
            return false;
        }
        const std::size_t after = at + 1 + utf8::charLength(text_, at + 1);
        return after < size && text_[after] == '\n';
    }

    // The blocks are far apart in a text the check read long ago: the bytes
    // of the marked blocks a few ahead are asked for early, so that they are
    // at hand when their turn comes.
    static constexpr std::size_t kAhead = 8;
    void prefetchNext() {
        ahead_ = index_->nextSpaceBlock(ahead_ + 1);
        if (ahead_ < index_->blockCount()) {
            const char* bytes = text_.data() + ahead_ * detail::PlaceIndex::kBlock;
            TAVRIK_PREFETCH(bytes);
            TAVRIK_PREFETCH(bytes + 63);
        }
    }

    void nextBlock(std::size_t from) {
        prefetchNext();
        block_ = index_->nextSpaceBlock(from);
        if (block_ >= index_->blockCount()) {
            done_ = true;
            return;
        }
        spaces_ = detail::blockSpaces(text_, block_ * detail::PlaceIndex::kBlock);
        settle();
    }

    // Moves to the first space at or after the current one that is a fault.
    void settle() {
        for (; spaces_ != 0; spaces_ &= spaces_ - 1) {
            const std::size_t at = block_ * detail::PlaceIndex::kBlock +
                                   static_cast<std::size_t>(std::countr_zero(spaces_));
            if (spaceBeforeBreak(at)) {
                place_ = {at, FindingKind::SpaceBeforeBreak, std::nullopt};
                return;
            }
            if (doubleSpace(at)) {
                place_ = {at, FindingKind::DoubleSpace, std::nullopt};
                return;
            }
        }
        nextBlock(block_ + 1);
    }

    std::string_view text_;
    const detail::PlaceIndex* index_;
    std::size_t block_ = 0;
    std::size_t ahead_ = static_cast<std::size_t>(-1);  // the last block prefetched
    std::uint64_t spaces_ = 0;
    bool done_ = false;
    Place place_;
};

}  // namespace

void CheckResult::forEachFinding(const std::function<void(const Finding&)>& visit) const {
    if (!rows_) {
        return;
    }
    const std::string_view text = text_;
    const detail::PlaceIndex* index = rows_->placeIndex(text);
    detail::PlaceIndex::Cache cache;
    Finding finding;
    const auto emit = [&](const Place& place) {
        finding.kind = place.kind;
        finding.byteOffset = place.byte;
        finding.row = place.row;
        if (index != nullptr) {
            const detail::Position at = index->at(text, place.byte, cache);
            finding.offset = at.offset;
            finding.line = at.line;
            finding.column = at.column;
        }
        visit(finding);
    };

    std::vector<RowSource> sources;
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
    } else {
        if (stopEntry && *stopEntry < timecodeCount() && !rows_->handBuilt) {
            emit({rows_->timecodePlaces[*stopEntry],
                  outcome == Outcome::FrameNumber ? FindingKind::FrameNumber
                                                  : FindingKind::TimeError,
                  std::nullopt});
        }
        return;
    }

    // The findings of the rows and the space faults merged in text order; at
    // one place the rows' come first.
    SpaceFaults faults(text, rows_->handBuilt ? nullptr : index);
    for (;;) {
        RowSource* best = nullptr;
        for (RowSource& source : sources) {
            if (!source.done() &&
                (best == nullptr || placeBefore(source.current(), best->current()))) {
                best = &source;
            }
        }
        const Place* fault = faults.current();
        if (best != nullptr && (fault == nullptr || best->current().byte <= fault->byte)) {
            emit(best->current());
            best->advance();
        } else if (fault != nullptr) {
            emit(*fault);
            faults.advance();
        } else {
            return;
        }
    }
}

std::vector<Finding> CheckResult::findings() const {
    std::vector<Finding> all;
    forEachFinding([&all](const Finding& finding) { all.push_back(finding); });
    return all;
}

namespace {

// A snippet on one line: each line break (CR LF, a lone CR or LF) as "↵".
void appendOneLine(std::string& line, std::string_view snippet) {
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
}

void appendNumber(std::string& text, std::int64_t number) {
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
    static_cast<void>(error);  // 24 characters hold every 64-bit number
    text.append(digits, end);
}

}  // namespace

std::string CheckResult::findingMessage(const Finding& finding) const {
    std::string message;
    appendFindingMessage(finding, message);
    return message;
}

void CheckResult::appendFindingMessage(const Finding& finding, std::string& message) const {
    const bool hasRow = finding.row && *finding.row < rowCount();
    const auto snippet = [&](std::string_view caption) {
        message += caption;
        if (hasRow) {
            appendOneLine(message, cell(*finding.row, 0));
        }
    };
    // The two timecodes and the difference; empty cells without a row.
    const auto interval = [&]() {
        const std::size_t row = hasRow ? *finding.row : 0;
        if (!hasRow || row >= intervalRowCount()) {
            message += hasRow ? cell(row, 0) + " → " + cell(row, 1) + ", разница " + cell(row, 4)
                              : std::string(" → , разница ");
            return;
        }
        message += timecode(row);
        message += " → ";
        message += timecode(row + 1);
        message += ", разница ";
        appendNumber(message, intervalDifference(values[row], values[row + 1]));
    };
    switch (finding.kind) {
        case FindingKind::Backward:
            message += "Ошибочный тайм-код: ";
            interval();
            return;
        case FindingKind::Long: {
            const std::size_t start = message.size();
            message += "Интервал более ";
            appendNumber(message, options.threshold);
            const std::string n =
                message.substr(start + std::string_view("Интервал более ").size());
            message += ' ';
            message += secondsWord(n);
            message += ": ";
            interval();
            return;
        }
        case FindingKind::FrameNumber:
        case FindingKind::TimeError:
            message += stopMessage(*this);
            return;
        case FindingKind::NoEndMark:
            message += kNoEndMarkName;
            snippet(": ");
            return;
        case FindingKind::SpaceBeforeBreak:
            message += "Лишний пробел в конце абзаца";
            return;
        case FindingKind::DoubleSpace:
            message += "Лишний двойной пробел";
            return;
        case FindingKind::OpenQuote:
            snippet("Открывающая кавычка без пары: ");
            return;
        case FindingKind::CloseQuote:
            snippet("Закрывающая кавычка без пары: ");
            return;
        case FindingKind::OpenBracket:
            snippet("Открывающая скобка без пары: ");
            return;
        case FindingKind::CloseBracket:
            snippet("Закрывающая скобка без пары: ");
            return;
    }
}

}  // namespace tavrik
