// Engine-internal typography stages: the paragraph and spacing scan and the
// unpaired-mark locators, and the one pass over the text that feeds them
// and the timecode extraction.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "places.h"
#include "rows.h"
#include "tavrik/engine.h"

namespace tavrik::detail {

enum class MarkKind { Bracket, Quote };

// Pair removal of one kind of mark, fed the kind's marks in text order.
//
// Read from the left, the first opening mark that has a closing mark
// somewhere after it starts a pair, the first closing mark after it ends the
// pair, and the whole pair becomes one space; the search goes on right after
// that closing mark. Fed mark by mark, that is: outside a pair an opening
// mark opens one and a closing mark is unpaired; inside, an opening mark is
// swallowed and a closing mark ends the pair. A pair still open at the end
// never had a closing mark after it: it and every opening mark after it are
// unpaired. (This is what replacing every match of the lazy pair pattern,
// "«.*?»" or "\(.*?\)" with "." matching line breaks, by a space gives.)
class PairTracker {
  public:
    PairTracker(std::string_view text, MarkKind kind, bool capClosing = true);

    bool inside() const { return inside_; }
    void open(std::size_t at) {
        if (!inside_) {
            enter(at);
        }
    }
    void close(std::size_t at) {
        lastClose_ = at;
        if (inside_) {
            leave(at);
        } else if (keepClosing_) {
            unpairedClose(at);
        }
    }
    // After the last mark: the rows of the unpaired closing marks, or
    // nullopt when they were not kept (see the cap below).
    std::optional<LocatorRows> closingRows();
    // After the last mark: the rows of the unpaired opening marks, found in
    // the part of the text after the last pair.
    LocatorRows openingRows() const;

  private:
    void enter(std::size_t at);
    void leave(std::size_t at);
    void unpairedClose(std::size_t at);
    LocatorRows emptyRows(bool opening) const;

    std::string_view text_;
    MarkKind kind_;
    bool keepClosing_ = true;
    std::size_t closeLength_;
    bool inside_ = false;
    std::size_t pairOpen_ = 0;      // the opening mark of the current pair
    std::size_t segmentBegin_ = 0;  // where the text after the last pair starts
    std::size_t lastClose_ = std::string_view::npos;
    History history_;        // the pieces before segmentBegin_
    History beforeSegment_;  // history_ as it was when the current pair opened
    // Unpaired closing marks cost a row each. A text of them that turns out
    // balanced needs none of them, so (capClosing) they are kept only up to a
    // row per 16 bytes of text; past that the locator runs again if its rows
    // are asked for.
    std::size_t closingCap_;
    bool closingDropped_ = false;
    LocatorRows closing_;
};

// Removes the closed pairs of one kind (each becomes one space) and makes a
// row for every remaining opening mark (opening = true) or closing mark.
LocatorRows locateUnpaired(std::string_view text, MarkKind kind, bool opening);

// Everything the check reads from the text in one pass over it.
struct PassOptions {
    char separator = ':';
    int groups = 3;               // the main pattern: 3 groups, or 4 with a frame number
    int fps = kDefaultFrameRate;  // frames a second: the frame numbers' limit
    bool timecodes = true;
    // Where the pass counts the lines and characters of each block and
    // marks the blocks that hold a space fault; none when nobody asks.
    PlaceIndex* places = nullptr;
    // A text still arriving: the pass reads a byte only once this said it
    // is there. None for a text that is all there.
    TextArrival* arrival = nullptr;
};

struct PassOutput {
    explicit PassOutput(std::string_view text, bool capClosing = true)
        : brackets(text, MarkKind::Bracket, capClosing),
          quotes(text, MarkKind::Quote, capClosing) {}

    // The main pattern's matches: places go to the row store's timecode
    // list, their values here. An entry whose value the time rule has to
    // decide (a field out of range) has value 0 and its index in `general`.
    EntryValues values;
    std::vector<std::size_t> general;
    // The first entry whose frame number (its last two digits) is above the
    // highest one at the frame rate.
    std::optional<std::size_t> frameAbove24;

    ScanCounts counts;
    PairTracker brackets;
    PairTracker quotes;
};

// The pass: the text in blocks of 64 bytes, each block's bytes classified
// once (digits, the separator, LF, space, round brackets, the bytes of « and
// ») into bit masks that every stage reads. Main-pattern timecodes go to
// rows.timecodePlaces and paragraph-end rows to rows.noEndMarkPlaces.
void runPass(std::string_view text, const PassOptions& options, RowStore& rows, PassOutput& out);

// Which code makes the pass's masks: the portable code (SSE2 on x86-64),
// or the byte-by-byte table that the portable code is elsewhere. For
// tests, benchmarks and the fuzz target, which hold each against the
// reference model. Not for use while checks run.
enum class PassCode { Portable, Scalar };
void usePassCode(PassCode code);
// Texts of at least `size` bytes that are all there are read in two parts
// at once (2 MiB unless set); for tests, not for use while checks run.
void splitPassFrom(std::size_t size);

// One pass over the text: the seven scan counts, and a paragraph-end row
// (the place of the paragraph's last character) for every line break whose
// line lacks an end mark.
ScanCounts scanParagraphs(std::string_view text, PlaceList& noEndMarkPlaces);

// The same two stages with the rows' cells built, for tests.
ScanCounts scanParagraphs(std::string_view text, std::vector<ExtraRow>& rows);
void locateUnpaired(std::string_view text, MarkKind kind, bool opening,
                    std::vector<ExtraRow>& rows);

}  // namespace tavrik::detail
