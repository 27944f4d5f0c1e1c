// Tavrik check engine.
//
// One pure function, runCheck(), takes the source text (UTF-8, CR LF line
// breaks) and the check options, and returns the whole outcome of a check:
// the timecode list, the rows of the results table, the check counters, the
// scan counts and how the check ended. The window and tavrik-check both run
// their checks through it; nothing here knows about Qt or about widgets.
//
// Text model: a "character" is a Unicode code point. Only U+0020 is a space,
// only ASCII 0-9 are digits. Line breaks are CR LF. Everything the engine
// hands out (timecodes, snippets, messages) is valid UTF-8 when the input is.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tavrik/memory.h"

namespace tavrik {

enum class Separator : std::uint8_t { Colon, Dot, Hyphen };

// The character a separator option stands for in a timecode.
constexpr char separatorChar(Separator separator) {
    switch (separator) {
        case Separator::Dot:
            return '.';
        case Separator::Hyphen:
            return '-';
        case Separator::Colon:
            break;
    }
    return ':';
}

// The frame rates a text's frame numbers may count: frames a second.
inline constexpr std::int32_t kFrameRates[] = {24, 25, 30, 50, 60};
inline constexpr std::int32_t kDefaultFrameRate = 25;

// Whether `fps` is one of kFrameRates.
constexpr bool isFrameRate(std::int32_t fps) {
    for (const std::int32_t rate : kFrameRates) {
        if (rate == fps) {
            return true;
        }
    }
    return false;
}

struct CheckOptions {
    Separator separator = Separator::Colon;
    bool frameNumbers = false;    // timecodes carry a trailing two-digit frame number
    std::int32_t threshold = 60;  // long-interval threshold in whole seconds, may be negative
    // Frames a second (one of kFrameRates): frame numbers run from 0 to fps - 1.
    std::int32_t fps = kDefaultFrameRate;
    // Whether the findings' lines and columns will be asked for
    // (forEachFinding()). The check then counts the lines and characters on
    // its way through the text. A report of counts and cells only does
    // without; a question asked anyway is answered all the same, after a
    // reading of the text of its own.
    bool placesAhead = true;
};

enum class Outcome : std::uint8_t {
    Completed,        // every stage ran; rows, counters and scan counts are filled
    TooFewTimecodes,  // fewer than two timecodes after the main and the fallback search
    FrameNumber,      // a frame number not below the frame rate (any entry, the last one included);
                      // stopText holds the trimmed entry
    InvalidTime,      // a time text was rejected; stopText holds the text handed to the time
                      // rule for the first such entry in list order
};

enum class RowKind : std::uint8_t {
    Interval,   // two consecutive timecodes, their values and the difference
    NoEndMark,  // a paragraph without an end mark: six characters before its CR (fewer at the
                // very start of the text; a CR at the first position is never listed), "Нет знака"
    Bracket,  // an unpaired round bracket: snippet, "Скобка"
    Quote,    // an unpaired guillemet: snippet, "Кавычка"
};

struct ScanCounts {
    std::int64_t spaceBeforeBreak = 0;
    std::int64_t doubleSpace = 0;
    std::int64_t noEndMark = 0;
    std::int64_t openQuote = 0;
    std::int64_t closeQuote = 0;
    std::int64_t openBracket = 0;
    std::int64_t closeBracket = 0;

    friend bool operator==(const ScanCounts&, const ScanCounts&) = default;
};

// A row that follows the interval rows: a paragraph-end row or a locator row.
struct ExtraRow {
    RowKind kind = RowKind::NoEndMark;
    std::string snippet;  // column 0; column 1 is the kind's name, columns 2-4 are empty
    // Byte offset of the row's place in the text: the paragraph's last
    // character, or the unpaired mark.
    std::size_t place = 0;
};

// ---- findings: what a check found, each at its place in the text ----
//
// Every row of the results table that reports a fault is a finding, and so is
// each counted space fault (they have no row) and the entry that stopped a
// check. Interval rows are findings only when they are backward or long; a
// row that is both (a negative threshold) is two findings. The long-interval
// highlight is a matter of the table's colouring only: a long interval is a
// finding whether it is highlighted or not, as the summary counts it either
// way.
enum class FindingKind : std::uint8_t {
    Backward,          // interval with a negative difference; place: the later timecode
    Long,              // interval longer than the threshold; place: the later timecode
    FrameNumber,       // the stop for a frame number above 24; place: that entry
    TimeError,         // the stop for a rejected time; place: that entry
    NoEndMark,         // paragraph without an end mark; place: its last character
    SpaceBeforeBreak,  // place: the space before the line break
    DoubleSpace,       // place: the first of the two spaces
    OpenQuote,         // unpaired «; place: the mark
    CloseQuote,        // unpaired »
    OpenBracket,       // unpaired (
    CloseBracket,      // unpaired )
};

// "backward", "long", "frame-number", "time-error", "no-end-mark",
// "space-before-break", "double-space", "open-quote", "close-quote",
// "open-bracket", "close-bracket".
std::string_view findingKindName(FindingKind kind);

struct Finding {
    FindingKind kind = FindingKind::Backward;
    std::uint64_t offset = 0;        // 0-based, in characters from the start of the text
    std::uint64_t line = 1;          // 1-based; a line ends with its LF
    std::uint64_t column = 1;        // 1-based, in characters from the start of the line
    std::uint64_t byteOffset = 0;    // the same place in bytes of the UTF-8 text
    std::optional<std::size_t> row;  // the results table's row, when the finding has one
};

inline constexpr int kColumnCount = 5;

namespace detail {
struct RowStore;
}

// Entry values in seconds. The check reserves room for as many as the text
// can hold, so the list of a large text is a large buffer.
using EntryValues = std::vector<std::int32_t, LargeAllocator<std::int32_t>>;

struct CheckResult {
    Outcome outcome = Outcome::TooFewTimecodes;

    // The options the check ran with.
    CheckOptions options;

    // Completed checks only: the entry value of every timecode, in seconds.
    // Interval row r pairs entry r with entry r + 1.
    EntryValues values;

    // Check counters (completed checks only; 0 after any stop: a stopped check
    // leaves no rows, no values and no counts behind).
    std::int64_t backwardCount = 0;  // intervals with a negative difference
    std::int64_t longCount = 0;      // intervals longer than the threshold

    // Scan counts; meaningful for completed checks only (the scan runs last).
    ScanCounts scan;

    // FrameNumber: the trimmed entry whose frame number is above 24.
    // InvalidTime: the very text handed to the time-of-day rule.
    std::string stopText;
    // FrameNumber and InvalidTime: index of the entry that stopped the check.
    std::optional<std::size_t> stopEntry;

    bool completed() const { return outcome == Outcome::Completed; }

    // The timecode list as extracted (main search, then the fallback when the
    // main search found at most one), whatever the outcome. An entry is its
    // match as it stands in the text.
    std::size_t timecodeCount() const;
    std::string_view timecode(std::size_t index) const;
    // Timecodes `first`, `first` + 1, ... as timecode() gives each, `count`
    // of them (all in the list), into `out`: a long text's million read in
    // order at a fraction of the cost of asking for each.
    void timecodes(std::size_t first, std::size_t count, std::string_view* out) const;
    std::vector<std::string> timecodeList() const;  // all of them, copied

    // The rows of the results table: interval rows, then paragraph-end rows,
    // then the locators' rows in the order the balance comparisons ran them.
    // Rows are kept as places in the text; their cells are built when read.
    std::size_t intervalRowCount() const;
    std::size_t rowCount() const;
    RowKind rowKind(std::size_t row) const;
    // Text of one cell, column 0..4, exactly as the results table shows it.
    std::string cell(std::size_t row, int column) const;
    // Column 4 as a number: set for interval rows only.
    std::optional<std::int64_t> difference(std::size_t row) const;
    // Byte offset of the row's place in the text (see FindingKind); for an
    // interval row its later timecode. Hand-built rows: ExtraRow::place, or 0.
    std::uint64_t rowPlace(std::size_t row) const;

    // Every finding in text order (by place; findings at one place in the
    // order of FindingKind). A stopped check has at most one finding, its
    // stop; a check stopped for too few timecodes has none. Lines and
    // columns come from counts the check kept for every 64 bytes of the text
    // and a count inside the finding's 64 bytes, never from a walk over the
    // text before it; forEachFinding() hands the findings over one by one
    // without gathering them.
    void forEachFinding(const std::function<void(const Finding&)>& visit) const;
    std::vector<Finding> findings() const;
    // The finding's message in Russian, as the window puts it: for an
    // interval the two timecodes and the difference, for a row with a
    // snippet the snippet (line breaks in it shown as "↵").
    std::string findingMessage(const Finding& finding) const;
    // The same, appended to `message`: a writer of many findings keeps one
    // buffer for all of them.
    void appendFindingMessage(const Finding& finding, std::string& message) const;

    // The text the check ran on (see runCheck()); empty for a hand-built result.
    std::string_view text() const { return text_; }

    // A completed result made from given rows instead of a text, for tests
    // and tools: entry texts with their values, and the rows after the
    // interval rows. The counters are left for the caller to set.
    static CheckResult fromRows(std::vector<std::pair<std::string, std::int32_t>> entries,
                                std::vector<ExtraRow> rows = {});

    // Internal: set by the check.
    void setText(std::string_view text, std::shared_ptr<const std::string> owner);
    void setRows(std::shared_ptr<const detail::RowStore> rows);

  private:
    std::shared_ptr<const std::string> textOwner_;
    std::string_view text_;
    std::shared_ptr<const detail::RowStore> rows_;
};

// ---- the rules of an interval and of a clean check ----

// An interval's difference: the later entry value minus the earlier one.
constexpr std::int64_t intervalDifference(std::int32_t earlier, std::int32_t later) {
    return std::int64_t{later} - std::int64_t{earlier};
}
// An interval whose timecode goes backwards: a negative difference.
constexpr bool isBackward(std::int64_t difference) {
    return difference < 0;
}
// An interval longer than the threshold.
constexpr bool isLong(std::int64_t difference, std::int32_t threshold) {
    return difference > threshold;
}

// How an interval row is marked in the results table: a long interval (when
// long intervals are highlighted) shows as long even when it also goes
// backwards; other rows and ordinary intervals are not marked.
enum class IntervalMark : std::uint8_t { None, Backward, Long };
constexpr IntervalMark intervalMark(std::int64_t difference, std::int32_t threshold,
                                    bool highlightLong) {
    if (highlightLong && isLong(difference, threshold)) {
        return IntervalMark::Long;
    }
    return isBackward(difference) ? IntervalMark::Backward : IntervalMark::None;
}

// Called with 20 (before the main search), 20 again (before the fallback
// search), 40 (after a successful extraction), 60 (after the frame-number
// check), 80 (after the interval stage) and 90 (after the paragraph scan).
using ProgressCallback = std::function<void(int percent)>;

// Runs a whole check. Never throws for any input text. The result reads its
// findings from the text: this form keeps a copy of it.
CheckResult runCheck(std::string_view text, const CheckOptions& options,
                     const ProgressCallback& progress = {});
// The same, sharing the caller's text instead of copying it.
CheckResult runCheck(std::shared_ptr<const std::string> text, const CheckOptions& options,
                     const ProgressCallback& progress = {});
// The same, with a view of the caller's text and no copy: the caller keeps
// the text alive and unchanged for as long as it reads the result.
CheckResult runCheckOnView(std::string_view text, const CheckOptions& options,
                           const ProgressCallback& progress = {});

// A text still arriving, as tavrik-check reads a large file while it checks
// it: the check reads a byte of the text only once waitFor() has said that
// the byte is there, and it reads the text from the front.
class TextArrival {
  public:
    virtual ~TextArrival() = default;
    // Waits until at least the first `end` bytes of the text are there
    // (`end` is never more than its size) and returns how many are. It may
    // throw to give the check up: the exception leaves runCheckOnView().
    virtual std::size_t waitFor(std::size_t end) = 0;
};

// runCheckOnView() on a text that is still arriving; `text` is the whole
// text's place and size.
CheckResult runCheckOnView(std::string_view text, const CheckOptions& options,
                           const ProgressCallback& progress, TextArrival& arrival);

// "секунды" for numbers ending in 1 but not in 11, "секунд" otherwise;
// empty for a text that is not a decimal integer.
std::string secondsWord(std::string_view number);

// ---- texts shown to the user ----

inline constexpr std::string_view kNoTimecodesMessage =
    "Не обнаружено ни одного подходящего тайм-кода. Проверьте настройки и текст.";
// "Номер кадра не может быть более 24 [entry]", 24 being the highest frame
// number at the rate.
std::string frameNumberMessage(std::string_view entry, std::int32_t fps = kDefaultFrameRate);
std::string timeErrorMessage(std::string_view text);  // "'text' is not a valid time"
// The message a stop shows; empty for a completed check.
std::string stopMessage(const CheckResult& result);
// The window's message for a rejected time, in Russian, with the time in the
// separator the text is written in: "«00-61-00» — недопустимое время".
std::string invalidTimeMessage(const CheckResult& result);

inline constexpr std::string_view kNoEndMarkName = "Нет знака";
inline constexpr std::string_view kBracketName = "Скобка";
inline constexpr std::string_view kQuoteName = "Кавычка";

// ---- summary panel ----

struct SummaryRow {
    std::string caption;  // may hold "\r\n" line breaks
    std::string number;   // decimal text
    bool red = false;     // something found
};

enum SummaryRowIndex : std::size_t {
    kSummaryBackward,     // LblTime / LblTime1
    kSummaryLong,         // LblTimeover / LblTimeover1
    kSummarySpaceAtEnd,   // Lblprobelfin / Lblprobelfin1
    kSummaryDoubleSpace,  // Lbldoubleprobel / Lbldoubleprobel1
    kSummaryQuotes,       // Lblkav / Lblkav1
    kSummaryBrackets,     // Lblskob / Lblskob1
    kSummaryNoEndMark,    // bezznak / bezznak1
    kSummaryRowCount
};

// The caption a summary row shows before any check, and whenever its count
// finds nothing (a balance row: when the counts are equal).
std::string_view startCaption(std::size_t row);

// The seven rows of the summary panel for a completed check. Every caption
// is computed afresh from this check alone (the threshold its options held).
std::array<SummaryRow, kSummaryRowCount> summarize(const CheckResult& result);

// A completed check that found nothing at all: no summary row is red.
bool isClean(const CheckResult& result);

}  // namespace tavrik
