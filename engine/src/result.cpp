// CheckResult: the results table as rows and cells, built from the places
// the check kept.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <stdexcept>

#include "rows.h"
#include "tavrik/engine.h"
#include "utf8.h"

namespace tavrik {

namespace detail {

// Turns the places a check kept into table rows and cells when they are asked for, cutting the
// texts out of the checked text. Row numbers run through the interval rows first, then the
// paragraph-end rows, then the locators' rows; rowKind, cell and rowPlace subtract the interval
// count and let findExtra resolve the remainder. A result from fromRows carries its own texts
// instead, so the accessors look at handBuilt before they touch a place list. For a checked text,
// setText and setRows have to be given data that belong together, since the places are byte
// offsets into exactly that text.
void* allocateChunk(std::size_t bytes) {
    return bytes >= kHugePage ? allocateLarge(bytes) : ::operator new(bytes);
}

// The size kept in the deleter repeats the choice allocateChunk made, so it must be the size that
// was asked for there; another one could hand heap memory to freeLarge.
void ChunkFree::operator()(void* chunk) const {
    if (bytes >= kHugePage) {
        freeLarge(chunk, bytes);
    } else {
        ::operator delete(chunk);
    }
}

void LocatorRows::addWide(std::uint64_t place, std::uint64_t start) {
    // Read before the push below, packed.size() is this row's own index. Rows are only appended,
    // so `wide` stays sorted by index, which the binary search in wideRow needs.
    wide.push_back({packed.size(), place, start});
    packed.push_back(kWide);
}

namespace {

// Call only for a row whose packed value is kWide: the entry is then sure to exist, and the search
// result is used without a test for the end.
const LocatorRows::Wide& wideRow(const LocatorRows& rows, std::size_t index) {
    const auto it =
        std::lower_bound(rows.wide.begin(), rows.wide.end(), index,
                         [](const LocatorRows::Wide& w, std::size_t i) { return w.index < i; });
    return *it;
}

}  // namespace

std::uint64_t LocatorRows::place(std::size_t index) const {
    if (tail) {
        return tailPlace(*tail, index);
    }
    // No packed row can equal kWide by chance: add() packs only distances below kDeltaLimit, so
    // the low 24 bits of a packed row are never all ones.
    const std::uint64_t value = packed[index];
    return value == kWide ? wideRow(*this, index).place : value >> kDeltaBits;
}

std::uint64_t LocatorRows::start(std::size_t index) const {
    if (tail) {
        return tailStart(*tail, tailPlace(*tail, index));
    }
    // A mark at 1000 with its snippet from 990 is packed as 1000 << 24 | 10; the shift gives back
    // 1000, the mask 10, and the difference 990.
    const std::uint64_t value = packed[index];
    return value == kWide ? wideRow(*this, index).start
                          : (value >> kDeltaBits) - (value & kDeltaLimit);
}

std::string noEndMarkSnippet(std::string_view text, std::uint64_t last) {
    constexpr int kBefore = 6;
    // `last` is where the last character begins, so its length is added to reach the byte after
    // it. That character is then the first of the six stepped back over. A text that begins sooner
    // gives a shorter snippet: "abc" before the CR yields just "abc".
    const std::size_t cr = last + utf8::charLength(text, last);
    std::size_t begin = cr;
    for (int i = 0; i < kBefore && begin > 0; ++i) {
        begin = utf8::previousStart(text, begin);
    }
    return std::string(text.substr(begin, cr - begin));
}

std::string locatorSnippet(std::string_view text, const LocatorRows& rows, std::size_t index) {
    constexpr int kLength = 10;
    const bool quote = rows.kind == RowKind::Quote;
    const std::string_view open = quote ? "\xC2\xAB" : "(";
    const std::string_view close = quote ? "\xC2\xBB" : ")";
    std::string snippet;
    std::size_t pos = rows.start(index);
    // From the snippet's start on, outside every pair: an opening mark with a
    // closing mark anywhere after it starts a pair, which reads as one space.
    for (int taken = 0; taken < kLength && pos < text.size(); ++taken) {
        // Being before lastClose guarantees that the find below succeeds, so `end` is never npos.
        // It also spares an unpaired mark a search through the rest of the text.
        if (rows.lastClose != std::string_view::npos && pos < rows.lastClose &&
            text.compare(pos, open.size(), open) == 0) {
            // The nearest closing mark ends the pair, whatever was opened in between: "(a(b)c)"
            // read from 0 gives " c)". The whole pair counts as one of the ten characters.
            const std::size_t end = text.find(close, pos + open.size());
            snippet += ' ';
            pos = end + close.size();
            continue;
        }
        const std::size_t length = utf8::charLength(text, pos);
        snippet.append(text.substr(pos, length));
        pos += length;
    }
    return snippet;
}

}  // namespace detail

namespace {

std::string_view kindName(RowKind kind) {
    switch (kind) {
        case RowKind::NoEndMark:
            return kNoEndMarkName;
        case RowKind::Bracket:
            return kBracketName;
        case RowKind::Quote:
            return kQuoteName;
        // Interval rows have no kind name and get the empty view; cell asks for a name only past
        // the interval rows.
        case RowKind::Interval:
            break;
    }
    return {};
}

// Where row `extra` (counted after the interval rows) is kept: the
// paragraph-end rows (locator -1) or one locator's rows.
struct ExtraIndex {
    int locator = -1;
    std::size_t index = 0;
};

// Takes each list's size off `extra` until the remainder falls inside a list. With 3 paragraph-end
// rows and locators of 2 and 4 rows, extra 6 becomes 3, then 1: locator 1, index 1. Callers check
// against rowCount first and so dereference the result directly.
std::optional<ExtraIndex> findExtra(const detail::RowStore& rows, std::size_t extra) {
    if (extra < rows.noEndMarkPlaces.size()) {
        return ExtraIndex{-1, extra};
    }
    extra -= rows.noEndMarkPlaces.size();
    for (std::size_t l = 0; l < rows.locators.size(); ++l) {
        if (extra < rows.locators[l].size()) {
            return ExtraIndex{static_cast<int>(l), extra};
        }
        extra -= rows.locators[l].size();
    }
    return std::nullopt;
}

// Has to count the same lists that findExtra walks, or a row below rowCount would have no place.
std::size_t extraCount(const detail::RowStore& rows) {
    if (rows.handBuilt) {
        return rows.handRows.size();
    }
    std::size_t count = rows.noEndMarkPlaces.size();
    for (const detail::LocatorRows& l : rows.locators) {
        count += l.size();
    }
    return count;
}

}  // namespace

// The text is kept as a view, and `owner` is what holds its bytes alive; with a null owner, the
// caller must keep them for as long as cells or timecodes are read.
void CheckResult::setText(std::string_view text, std::shared_ptr<const std::string> owner) {
    textOwner_ = std::move(owner);
    text_ = text;
}

void CheckResult::setRows(std::shared_ptr<const detail::RowStore> rows) {
    rows_ = std::move(rows);
}

CheckResult CheckResult::fromRows(std::vector<std::pair<std::string, std::int32_t>> entries,
                                  std::vector<ExtraRow> rows) {
    auto store = std::make_shared<detail::RowStore>();
    store->handBuilt = true;
    CheckResult result;
    // Without a completed outcome, rowCount would leave the hand-made extra rows out.
    result.outcome = Outcome::Completed;
    for (auto& [text, value] : entries) {
        store->handTimecodes.push_back(std::move(text));
        result.values.push_back(value);
    }
    store->handRows = std::move(rows);
    result.rows_ = std::move(store);
    return result;
}

std::size_t CheckResult::timecodeCount() const {
    // Before any rows are set the count is 0, so timecode throws and timecodes accepts only an
    // empty range, both before rows_ is dereferenced.
    if (!rows_) {
        return 0;
    }
    return rows_->handBuilt ? rows_->handTimecodes.size() : rows_->timecodePlaces.size();
}

std::string_view CheckResult::timecode(std::size_t index) const {
    if (index >= timecodeCount()) {
        throw std::out_of_range("CheckResult::timecode: no entry " + std::to_string(index));
    }
    if (rows_->handBuilt) {
        return rows_->handTimecodes[index];
    }
    // Main-pattern entries come first in the list. With mainCount 2 and mainLength 8, entry 1 is
    // eight bytes long and entry 2 is five.
    const std::size_t length = index < rows_->mainCount ? rows_->mainLength : 5;
    return text_.substr(rows_->timecodePlaces[index], length);
}

void CheckResult::timecodes(std::size_t first, std::size_t count, std::string_view* out) const {
    // Comparing with what is left after `first` avoids a sum that could overflow. Of 10 entries,
    // first 4 and count 7 fail because 7 > 6.
    if (first > timecodeCount() || count > timecodeCount() - first) {
        throw std::out_of_range("CheckResult::timecodes: no entries " + std::to_string(first) +
                                " to " + std::to_string(first + count));
    }
    if (count == 0) {
        return;
    }
    if (rows_->handBuilt) {
        std::copy_n(rows_->handTimecodes.begin() + static_cast<std::ptrdiff_t>(first), count, out);
        return;
    }
    // One group's worth of offsets is decoded at a time, on the stack, which saves looking up the
    // group again for every entry.
    std::uint64_t places[detail::PlaceList::kGroup];
    while (count > 0) {
        const std::size_t n = std::min(count, std::size(places));
        rows_->timecodePlaces.read(first, n, places);
        for (std::size_t k = 0; k < n; ++k) {
            // Chosen per entry, since a batch can straddle mainCount.
            const std::size_t length = first + k < rows_->mainCount ? rows_->mainLength : 5;
            out[k] = text_.substr(places[k], length);
        }
        first += n;
        out += n;
        count -= n;
    }
}

// Copies the views into strings, so the list may outlive the result and its text.
std::vector<std::string> CheckResult::timecodeList() const {
    std::vector<std::string> list;
    list.reserve(timecodeCount());
    for (std::size_t i = 0; i < timecodeCount(); ++i) {
        list.emplace_back(timecode(i));
    }
    return list;
}

// Four values make three rows. The size is tested first because 0 - 1 would wrap around in an
// unsigned type.
std::size_t CheckResult::intervalRowCount() const {
    // Values exist only for a check that got through the interval stage, and
    // then there is one per timecode.
    return values.size() >= 2 ? values.size() - 1 : 0;
}

std::size_t CheckResult::rowCount() const {
    return intervalRowCount() + (rows_ && completed() ? extraCount(*rows_) : 0);
}

RowKind CheckResult::rowKind(std::size_t row) const {
    const std::size_t intervals = intervalRowCount();
    if (row < intervals) {
        return RowKind::Interval;
    }
    if (row < rowCount()) {
        const std::size_t extra = row - intervals;
        if (rows_->handBuilt) {
            return rows_->handRows[extra].kind;
        }
        // row < rowCount() ensures that findExtra finds a list here.
        const ExtraIndex at = *findExtra(*rows_, extra);
        return at.locator < 0 ? RowKind::NoEndMark
                              : rows_->locators[static_cast<std::size_t>(at.locator)].kind;
    }
    throw std::out_of_range("CheckResult::rowKind: no row " + std::to_string(row));
}

std::string CheckResult::cell(std::size_t row, int column) const {
    const std::size_t intervals = intervalRowCount();
    if (row < intervals) {
        switch (column) {
            case 0:
                return std::string(timecode(row));
            case 1:
                return std::string(timecode(row + 1));
            case 2:
                return std::to_string(values[row]);
            case 3:
                return std::to_string(values[row + 1]);
            case 4:
                return std::to_string(*difference(row));
            default:
                return {};
        }
    }
    // Unlike rowKind and rowPlace, a cell outside the table is an empty string, not an exception.
    // Extra rows fill only columns 0 and 1, interval rows five.
    if (row >= rowCount() || (column != 0 && column != 1)) {
        return {};
    }
    const std::size_t extra = row - intervals;
    if (column == 1) {
        return std::string(kindName(rowKind(row)));
    }
    if (rows_->handBuilt) {
        return rows_->handRows[extra].snippet;
    }
    const ExtraIndex at = *findExtra(*rows_, extra);
    if (at.locator < 0) {
        return detail::noEndMarkSnippet(text_, rows_->noEndMarkPlaces[at.index]);
    }
    return detail::locatorSnippet(text_, rows_->locators[static_cast<std::size_t>(at.locator)],
                                  at.index);
}

// Rows after the intervals have no difference and give nullopt, as do rows past the end.
std::optional<std::int64_t> CheckResult::difference(std::size_t row) const {
    if (row >= intervalRowCount()) {
        return std::nullopt;
    }
    return intervalDifference(values[row], values[row + 1]);
}

std::uint64_t CheckResult::rowPlace(std::size_t row) const {
    const std::size_t intervals = intervalRowCount();
    if (row >= rowCount()) {
        throw std::out_of_range("CheckResult::rowPlace: no row " + std::to_string(row));
    }
    if (rows_->handBuilt) {
        // Hand-built timecodes have no offsets, so their interval rows report 0.
        return row < intervals ? 0 : rows_->handRows[row - intervals].place;
    }
    if (row < intervals) {
        // An interval row is placed at its second timecode, the one that closes the interval.
        return rows_->timecodePlaces[row + 1];
    }
    const ExtraIndex at = *findExtra(*rows_, row - intervals);
    if (at.locator < 0) {
        return rows_->noEndMarkPlaces[at.index];
    }
    return rows_->locators[static_cast<std::size_t>(at.locator)].place(at.index);
}

}  // namespace tavrik
