// The check's one pass over the text.
//
// The text goes by in blocks of 64 bytes. Each block is classified once
// into bit masks (one bit per byte) by the byte classes of byteclass.h:
// digits, the separator, LF, space, the brackets, the bytes of « and »,
// the one-byte end marks and the bytes of UTF-8 characters. Every stage
// then reads the masks:
//   - the main timecode pattern is a fixed shape of digits and separators,
//     so the starts of its matches are an AND of shifted masks; taking them
//     from the left, each after the end of the previous one, gives the
//     leftmost, non-overlapping matches, and each match's value is read
//     while its bytes are at hand;
//   - spaces, brackets and guillemets are counted by population counts;
//   - each LF (one per line) is looked at for the paragraph tests;
//   - the marks of each pair kind go, in order, to its PairTracker.
// The masks come from SSE2 compares on x86-64, or the table byte by byte
// elsewhere, both from the one table of classes (masks.inl). (AVX2 gained
// 8 % of the time over SSE2 on the 100 MB transcript, AVX-512 too little
// over AVX2: neither was worth a path chosen at run time.) Every character
// the stages compare is ASCII or starts with a lead byte, so byte positions
// are character positions.
//
// A large text is read in two parts at once, the second on a thread of its
// own from a group of 4 KiB near the middle where no timecode stands across.
// All a block needs of the blocks before it is the block just before, read
// again, and the first part's counts, which are added when the parts join;
// only the pair marks must be taken in text order, so the second part logs
// them for the first part's trackers.
#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "platform.h"

#if defined(TAVRIK_X86_64)
#include <immintrin.h>
#endif

#include "byteclass.h"
#include "rules.h"
#include "scan.h"
#include "utf8.h"

namespace tavrik::detail {

namespace {

constexpr std::size_t kBlock = kMaskBlock;

// The pass's masks with each code: every class of the table and the
// separator.
struct PortableMasks {
    TAVRIK_ALWAYS_INLINE static Masks of(const char* p, char separator) {
        return portableMasks<AllClasses, true>(p, separator);
    }
};

struct ScalarMasks {
    TAVRIK_ALWAYS_INLINE static Masks of(const char* p, char separator) {
        return scalarMasks(p, separator);
    }
};

}  // namespace

namespace {

// Bit i of the result is bit i + shift of the 128 bits `high:low`.
inline std::uint64_t ahead(std::uint64_t low, std::uint64_t high, unsigned shift) {
    return shift == 0 ? low : (low >> shift) | (high << (kBlock - shift));
}

// Bit i of the result is bit i - shift of the 128 bits `high:low`.
inline std::uint64_t behind(std::uint64_t high, std::uint64_t low, unsigned shift) {
    return (high << shift) | (low >> (kBlock - shift));
}

template <bool kPopcnt>
inline std::int64_t bitCount(std::uint64_t x) {
    if constexpr (kPopcnt) {
        return std::popcount(x);
    } else {
        // Without the POPCNT instruction std::popcount becomes a library
        // call; the classic bit-parallel count stays inline.
        x = x - ((x >> 1) & 0x5555555555555555ULL);
        x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
        x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
        return static_cast<std::int64_t>((x * 0x0101010101010101ULL) >> 56);
    }
}

// Whether the paragraph's last character, text[start, end), leaves it
// without a row: an end mark, a space (a fault of its own) or a line break
// (an empty paragraph).
bool isEndMark(std::string_view text, std::size_t start, std::size_t end) {
    const std::string_view c = text.substr(start, end - start);
    return c == " " || c == "\n" || rules::isEndMark(c);
}

// A line break whose LF stands at `lf`: the paragraph tests. The character
// before the LF stands for the CR, the one before that is the paragraph's
// last character. (Breaks after two ASCII bytes are decided from the masks.)
template <typename MarkSpace>
void lineBreak(std::string_view text, std::size_t lf, ScanCounts& counts, PlaceList& rows,
               MarkSpace markSpace) {
    if (lf == 0) {
        return;
    }
    const std::size_t cr = utf8::previousStart(text, lf);
    if (cr == 0) {
        return;  // nothing stands before the CR
    }
    const std::size_t last = utf8::previousStart(text, cr);
    if (text[last] == ' ') {
        ++counts.spaceBeforeBreak;
        markSpace(last);
        return;
    }
    if (isEndMark(text, last, cr)) {
        return;
    }
    rows.push_back(last);
    ++counts.noEndMark;
}

// Feeds the marks of one pair kind in a block to its tracker, in order.
// Inside a pair only closing marks matter.
inline void feed(PairTracker& tracker, std::uint64_t opens, std::uint64_t closes,
                 std::size_t base) {
    std::uint64_t marks = opens | closes;
    while (marks != 0) {
        if (tracker.inside()) {
            const std::uint64_t closing = marks & closes;
            if (closing == 0) {
                return;
            }
            const auto i = static_cast<unsigned>(std::countr_zero(closing));
            tracker.close(base + i);
            marks &= ~((std::uint64_t{2} << i) - 1);
            continue;
        }
        const auto i = static_cast<unsigned>(std::countr_zero(marks));
        if ((opens >> i & 1U) != 0) {
            tracker.open(base + i);
        } else {
            tracker.close(base + i);
        }
        marks &= marks - 1;
    }
}

// Where a pass split in two divides the text: at a group of the place
// index (4 KiB), where no match of the main pattern can stand across, found
// by the second part's thread from `from` on; kOff when there is none near,
// and the first part goes on alone.
//
// The start is said once and waited for once, under a mutex: with MinGW's
// run-time library (Windows, run under Wine) the atomic's own wait() never
// returned, and the check of any text large enough to split hung.
class SplitPoint {
  public:
    static constexpr std::size_t kOff = static_cast<std::size_t>(-1);
    std::size_t from = 0;

    void say(std::size_t start) {
        {
            const std::lock_guard lock(mutex_);
            at_ = start;
            said_ = true;
        }
        told_.notify_one();
    }
    std::size_t await() {
        std::unique_lock lock(mutex_);
        told_.wait(lock, [this] { return said_; });
        return at_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable told_;
    std::size_t at_ = kOff;
    bool said_ = false;
};

constexpr std::size_t kGroupBytes = kBlock << PlaceIndex::kGroupBits;
constexpr std::size_t kNowhere = static_cast<std::size_t>(-1);

// The marks of the pair kinds in the second part of a split pass: the
// trackers take marks in text order, so they get them after the first part.
struct MarkLog {
    static constexpr std::uint64_t kBrackets = 1;
    static constexpr std::uint64_t kQuotes = 2;
    // Per block with marks: its first byte with the kinds it holds in the
    // low bits, then the bits of "(" and ")", then those of « and », each
    // pair only for a kind it holds.
    ChunkedVector<std::uint64_t> words;

    void add(std::size_t base, std::uint64_t open, std::uint64_t close, std::uint64_t quoteOpen,
             std::uint64_t quoteClose) {
        const std::uint64_t kinds =
            ((open | close) != 0 ? kBrackets : 0) | ((quoteOpen | quoteClose) != 0 ? kQuotes : 0);
        if (kinds == 0) {
            return;
        }
        words.push_back(base | kinds);
        if ((kinds & kBrackets) != 0) {
            words.push_back(open);
            words.push_back(close);
        }
        if ((kinds & kQuotes) != 0) {
            words.push_back(quoteOpen);
            words.push_back(quoteClose);
        }
    }
};

struct LateSplit;

struct Pass {
    std::string_view text;
    const PassOptions& options;
    RowStore& rows;
    PassOutput& out;
    // Of a main-pattern match.
    std::size_t length = static_cast<std::size_t>(options.groups) * 3 - 1;
    std::size_t nextStart = 0;  // where the next match may start
    // The part of the text this pass reads: from `begin` to the split (or
    // the end).
    std::size_t begin = 0;
    std::size_t stopFrom = kNowhere;  // where to look for the split
    SplitPoint* split = nullptr;
    // A text still arriving: what splits the rest once it is all there.
    LateSplit* late = nullptr;
    PlaceIndex::Counter* counter = nullptr;
    // The second part's marks, and whether a space fault stands before it.
    MarkLog* marks = nullptr;
    bool spaceFaultBefore = false;
    // options.timecodes, and whether the pattern has a frame number, kept
    // here: read through the options they would be loaded again each block.
    bool timecodes = options.timecodes;
    bool frames = options.groups == 4;
    std::uint64_t previousLastSpace = 0;
    // Of the block before: its non-ASCII bytes, spaces, and the bytes that
    // end a paragraph (space, LF and the one-byte end marks).
    std::uint64_t previousHigh = 0;
    std::uint64_t previousSpace = 0;
    std::uint64_t previousEnds = 0;
    Continued previousLeads{};

    // The starts of main-pattern matches found and not yet taken. Whether
    // a block holds one follows no pattern a branch predictor sees, so the
    // blocks only collect them; they are taken in batches, the leftmost
    // first and each after the end of the one before.
    static constexpr std::size_t kPending = 256;
    std::size_t pending[kPending]{};
    std::size_t pendingCount = 0;

    // How much of the text is there, waiting for at least `end` bytes.
    std::size_t arrive(std::size_t end) const {
        return options.arrival != nullptr ? options.arrival->waitFor(end) : text.size();
    }

    // The whole text has arrived with this pass at the block at `base`: the
    // rest may be split.
    void allArrived(std::size_t base);

    // The first part at a block at or past `stopFrom`: whether the second
    // part starts here. At `from` it waits for the second part to say where
    // it starts, which it says as soon as it has the bytes there.
    bool stopAt(std::size_t base) {
        const std::size_t at = split->await();
        if (at == base) {
            return true;
        }
        stopFrom = at == SplitPoint::kOff ? kNowhere : at;
        return false;
    }

    // A space fault at `byte`, in this part's blocks or (the second part's
    // first block looking back) just before them; nothing when nobody asks
    // for places.
    void markSpace(std::size_t byte) {
        if (options.places == nullptr) {
            return;
        }
        if (byte < begin) {
            spaceFaultBefore = true;
        } else {
            options.places->markSpaceFault(byte);
        }
    }

    // The second part: the state the block before `begin` leaves.
    void resumeAfter(const Masks& before, const Masks& first) {
        previousLastSpace = before[kSpace] >> (kBlock - 1);
        previousHigh = before[kHigh];
        previousSpace = before[kSpace];
        previousEnds = before[kSpace] | before[kLf] | before[kEndByte];
        previousLeads = completeLeads(before.utf8(), first[kContinuation]);
        nextStart = begin;
    }

    void takePending() {
        for (std::size_t k = 0; k < pendingCount; ++k) {
            if (pending[k] >= nextStart) {
                accept(pending[k]);
            }
        }
        pendingCount = 0;
    }

    // A main-pattern match at `start`: its place and its value.
    TAVRIK_ALWAYS_INLINE void accept(std::size_t start) {
        const std::size_t index = rows.timecodePlaces.size();
        rows.timecodePlaces.push_back(start);
        nextStart = start + length;
        const char* p = text.data() + start;
        const auto two = [p](std::size_t at) { return (p[at] - '0') * 10 + (p[at + 1] - '0'); };
        if (options.groups == 4 && two(9) > rules::frameLimit(options.fps) && !out.frameAbove24) {
            out.frameAbove24 = index;
        }
        const int hours = two(0);
        const int minutes = two(3);
        const int seconds = two(6);
        if (!rules::timeInRange(hours, minutes, seconds)) {
            out.general.push_back(index);  // the time rule decides
            out.values.push_back(0);
        } else {
            out.values.push_back(rules::secondsOfDay(hours, minutes, seconds));
        }
    }

    template <bool kPopcnt>
    TAVRIK_ALWAYS_INLINE void block(const Masks& m, const Masks& next, std::size_t base) {
        // Without a branch on whether the block holds a separator: about
        // every other block of a transcript does.
        if (timecodes) {
            const auto d = [&](unsigned k) { return ahead(m[kDigit], next[kDigit], k); };
            const auto s = [&](unsigned k) { return ahead(m.separator, next.separator, k); };
            std::uint64_t starts = d(0) & d(1) & s(2) & d(3) & d(4) & s(5) & d(6) & d(7);
            if (frames) {
                starts &= s(8) & d(9) & d(10);
            }
            // The first two starts without a branch (a slot past the count
            // is written and not counted); more in one block are rare.
            pending[pendingCount] = base + static_cast<std::size_t>(std::countr_zero(starts));
            pendingCount += starts != 0 ? 1 : 0;
            starts &= starts - 1;
            pending[pendingCount] = base + static_cast<std::size_t>(std::countr_zero(starts));
            pendingCount += starts != 0 ? 1 : 0;
            starts &= starts - 1;
            while (starts != 0)
                [[unlikely]] {
                    pending[pendingCount++] =
                        base + static_cast<std::size_t>(std::countr_zero(starts));
                    starts &= starts - 1;
                }
            if (pendingCount > kPending - kBlock) {
                takePending();
            }
        }

        PlaceIndex* const places = options.places;
        if (places != nullptr) {
            const Continued leads = completeLeads(m.utf8(), next[kContinuation]);
            const std::uint64_t continued = continuedBytes(leads, previousLeads);
            places->addBlock(*counter, base / kBlock, m[kLf], ~continued,
                             continued == m[kContinuation],
                             [](std::uint64_t x) { return bitCount<kPopcnt>(x); });
            previousLeads = leads;
        }

        ScanCounts& counts = out.counts;
        // A space directly followed by a space, also across two blocks.
        const std::uint64_t doubleSpaces = m[kSpace] & (m[kSpace] >> 1);
        const std::uint64_t doubleAcross = previousLastSpace & m[kSpace] & 1U;
        previousLastSpace = m[kSpace] >> (kBlock - 1);
        // A break after two ASCII bytes: the one before the LF stands for
        // the CR, the paragraph's last character is the one before that.
        std::uint64_t quick =
            m[kLf] & ~behind(m[kHigh], previousHigh, 1) & ~behind(m[kHigh], previousHigh, 2);
        if (base == 0) {
            quick &= ~std::uint64_t{3};  // nothing, or only the CR, before the LF
        }
        const std::uint64_t lastSpace = behind(m[kSpace], previousSpace, 2);
        const std::uint64_t spaceBeforeBreak = quick & lastSpace;
        if ((doubleSpaces | doubleAcross | spaceBeforeBreak) != 0) {  // in few blocks
            counts.doubleSpace +=
                bitCount<kPopcnt>(doubleSpaces) + static_cast<std::int64_t>(doubleAcross);
            counts.spaceBeforeBreak += bitCount<kPopcnt>(spaceBeforeBreak);
            if (places != nullptr) {
                // The faults' own blocks: a space before a break found at
                // bit 0 or 1 stands in the block before, as may the first of
                // two spaces.
                if ((doubleSpaces | (spaceBeforeBreak & ~std::uint64_t{3})) != 0) {
                    places->markSpaceFault(base);
                }
                if ((doubleAcross | (spaceBeforeBreak & 3U)) != 0) {
                    markSpace(base - 1);
                }
            }
        }
        const std::uint64_t ends = m[kSpace] | m[kLf] | m[kEndByte];
        const std::uint64_t endMark = behind(ends, previousEnds, 2);
        // The rows in text order: the quick breaks without an end mark, and
        // the other breaks, decided one by one.
        const std::uint64_t slow = m[kLf] & ~quick;
        const std::uint64_t quickRows = quick & ~endMark;
        if (slow == 0) {
            rows.noEndMarkPlaces.pushBits(quickRows, base - 2);
            counts.noEndMark += bitCount<kPopcnt>(quickRows);
        } else {
            for (std::uint64_t lf = quickRows | slow; lf != 0; lf &= lf - 1) {
                const auto i = static_cast<unsigned>(std::countr_zero(lf));
                if ((slow >> i & 1U) != 0) {
                    lineBreak(text, base + i, counts, rows.noEndMarkPlaces,
                              [this](std::size_t byte) { markSpace(byte); });
                } else {
                    rows.noEndMarkPlaces.push_back(base + i - 2);
                    ++counts.noEndMark;
                }
            }
        }
        // Brackets and guillemets, in few blocks.
        if ((m[kOpenBracket] | m[kCloseBracket] | m[kQuoteLead]) != 0) {
            const std::uint64_t quoteOpen =
                m[kQuoteLead] & ahead(m[kOpenQuoteTail], next[kOpenQuoteTail], 1);
            const std::uint64_t quoteClose =
                m[kQuoteLead] & ahead(m[kCloseQuoteTail], next[kCloseQuoteTail], 1);
            counts.openBracket += bitCount<kPopcnt>(m[kOpenBracket]);
            counts.closeBracket += bitCount<kPopcnt>(m[kCloseBracket]);
            counts.openQuote += bitCount<kPopcnt>(quoteOpen);
            counts.closeQuote += bitCount<kPopcnt>(quoteClose);
            if (marks != nullptr) {
                marks->add(base, m[kOpenBracket], m[kCloseBracket], quoteOpen, quoteClose);
            } else {
                if ((m[kOpenBracket] | m[kCloseBracket]) != 0) {
                    feed(out.brackets, m[kOpenBracket], m[kCloseBracket], base);
                }
                if ((quoteOpen | quoteClose) != 0) {
                    feed(out.quotes, quoteOpen, quoteClose, base);
                }
            }
        }
        previousHigh = m[kHigh];
        previousSpace = m[kSpace];
        previousEnds = ends;
    }
};

// The loop over the blocks of the pass's part, each block's masks made one
// block ahead (the stages look a few bytes past a block's end). The last,
// shorter block is copied into zeros, which are in no class. A macro rather
// than a template, so that the mask functions inline into a loop compiled
// for their instruction set.
#define TAVRIK_PASS_LOOP(pass, Build, popcnt)                                                \
    do {                                                                                     \
        const std::string_view text = (pass).text;                                           \
        const char separator = (pass).options.separator;                                     \
        const std::size_t size = text.size();                                                \
        const std::size_t full = size / kBlock * kBlock;                                     \
        const std::size_t begin = (pass).begin;                                              \
        char padded[kBlock] = {};                                                            \
        /* The last block is copied when it is reached: the text may still */                \
        /* be arriving. */                                                                   \
        const auto pad = [&]() -> const char* {                                              \
            std::memcpy(padded, text.data() + full, size - full);                            \
            return padded;                                                                   \
        };                                                                                   \
        std::size_t ready = (pass).arrive(std::min(size, begin + kBlock));                   \
        if (ready == size && (pass).late != nullptr) {                                       \
            (pass).allArrived(begin);                                                        \
        }                                                                                    \
        Masks current = begin >= size  ? Masks{}                                             \
                        : begin < full ? Build::of(text.data() + begin, separator)           \
                                       : Build::of(pad(), separator);                        \
        if (begin != 0) {                                                                    \
            /* A second part starts at a whole block after whole blocks. */                  \
            (pass).resumeAfter(Build::of(text.data() + begin - kBlock, separator), current); \
        }                                                                                    \
        for (std::size_t base = begin; base < size; base += kBlock) {                        \
            if (base >= (pass).stopFrom && (pass).stopAt(base)) [[unlikely]] {               \
                break;                                                                       \
            }                                                                                \
            const std::size_t after = base + kBlock;                                         \
            const std::size_t needed = std::min(size, after + kBlock);                       \
            if (needed > ready) [[unlikely]] {                                               \
                ready = (pass).arrive(needed);                                               \
                if (ready == size && (pass).late != nullptr) {                               \
                    (pass).allArrived(base);                                                 \
                }                                                                            \
            }                                                                                \
            const Masks next = after < full   ? Build::of(text.data() + after, separator)    \
                               : after < size ? Build::of(pad(), separator)                  \
                                              : Masks{};                                     \
            (pass).block<popcnt>(current, next, base);                                       \
            current = next;                                                                  \
        }                                                                                    \
        (pass).takePending();                                                                \
    } while (false)

void passPortable(Pass& pass) {
#if defined(__POPCNT__)
    TAVRIK_PASS_LOOP(pass, PortableMasks, true);
#else
    TAVRIK_PASS_LOOP(pass, PortableMasks, false);
#endif
}

void passScalar(Pass& pass) {
    TAVRIK_PASS_LOOP(pass, ScalarMasks, false);
}

}  // namespace

#undef TAVRIK_PASS_LOOP

namespace {

PassCode chosenCode = PassCode::Portable;
std::size_t splitFrom = std::size_t{2} << 20;

using PassCodeFunction = void (*)(Pass&);

PassCodeFunction chosenFunction() {
    return chosenCode == PassCode::Scalar ? passScalar : passPortable;
}

// Whether a match of the main pattern may hold this byte.
bool inMatch(char c, char separator) {
    return (c >= '0' && c <= '9') || c == separator;
}

// The second part of a split pass, on a thread of its own: it finds where
// to start, claims the split there, and reads from there to the end into
// lists of its own.
struct Tail {
    Tail(std::string_view text, const PassOptions& options)
        : out(text), pass{.text = text, .options = options, .rows = rows, .out = out} {}

    void run(SplitPoint& split, PassCodeFunction code) {
        const std::string_view text = pass.text;
        const char separator = pass.options.separator;
        // The first group boundary (of the next few) that no match can stand
        // across.
        std::size_t start = SplitPoint::kOff;
        for (std::size_t at = split.from;
             at + kGroupBytes <= text.size() && at < split.from + 16 * kGroupBytes;
             at += kGroupBytes) {
            if (!inMatch(text[at - 1], separator) || !inMatch(text[at], separator)) {
                start = at;
                break;
            }
        }
        if (start != SplitPoint::kOff) {
            begun = true;
            pass.begin = start;
            pass.counter = &counter;
            pass.marks = &marks;
        }
        split.say(start);
        if (!begun) {
            return;  // the first part goes on alone
        }
        try {
            if (pass.options.timecodes) {
                out.values.reserve((text.size() - start) / pass.length + 1);
            }
            code(pass);
        } catch (...) {
            failure = std::current_exception();
        }
    }

    RowStore rows;
    PassOutput out;
    PlaceIndex::Counter counter;
    MarkLog marks;
    Pass pass;
    bool begun = false;
    std::exception_ptr failure;
};

// The second part's findings after the first part's.
void join(Tail& tail, RowStore& rows, PassOutput& out, const PassOptions& options) {
    if (tail.failure) {
        std::rethrow_exception(tail.failure);
    }
    const std::size_t before = rows.timecodePlaces.size();
    if (!out.frameAbove24 && tail.out.frameAbove24) {
        out.frameAbove24 = before + *tail.out.frameAbove24;
    }
    for (const std::size_t index : tail.out.general) {
        out.general.push_back(before + index);
    }
    rows.timecodePlaces.append(std::move(tail.rows.timecodePlaces));
    out.values.insert(out.values.end(), tail.out.values.begin(), tail.out.values.end());
    rows.noEndMarkPlaces.append(std::move(tail.rows.noEndMarkPlaces));

    ScanCounts& counts = out.counts;
    const ScanCounts& more = tail.out.counts;
    counts.spaceBeforeBreak += more.spaceBeforeBreak;
    counts.doubleSpace += more.doubleSpace;
    counts.noEndMark += more.noEndMark;
    counts.openQuote += more.openQuote;
    counts.closeQuote += more.closeQuote;
    counts.openBracket += more.openBracket;
    counts.closeBracket += more.closeBracket;

    const ChunkedVector<std::uint64_t>& words = tail.marks.words;
    for (std::size_t i = 0; i < words.size();) {
        const std::uint64_t head = words[i++];
        const std::size_t base = head & ~(kBlock - 1);
        if ((head & MarkLog::kBrackets) != 0) {
            feed(out.brackets, words[i], words[i + 1], base);
            i += 2;
        }
        if ((head & MarkLog::kQuotes) != 0) {
            feed(out.quotes, words[i], words[i + 1], base);
            i += 2;
        }
    }

    if (options.places != nullptr) {
        options.places->joinTail(tail.pass.begin / kBlock, tail.counter);
        if (tail.pass.spaceFaultBefore) {
            options.places->markSpaceFault(tail.pass.begin - 1);
        }
    }
}

// A text still arriving is read in one part: the thread that brings it in
// keeps the other processor busy, and two parts from the start measured
// slower. Once the whole text is there, often with most of it still to
// read, what is left is split in two as a text that was all there would be.
struct LateSplit {
    LateSplit(const PassOptions& given, PassCodeFunction code) : options(given), code(code) {
        options.arrival = nullptr;
    }

    // The first part, at the block at `base`, has all the text: the rest is
    // split near its middle when it is long enough.
    void start(Pass& first, std::size_t base) {
        const std::size_t size = first.text.size();
        const std::size_t middle = (base + (size - base) / 2) / kGroupBytes * kGroupBytes;
        if (size - base < splitFrom || middle <= base + 2 * kBlock) {
            return;
        }
        point.from = middle;
        tail.emplace(first.text, options);
        try {
            second = std::jthread([this] { tail->run(point, code); });
        } catch (const std::system_error&) {
            tail.reset();  // no thread to be had: one part
            return;
        }
        first.split = &point;
        first.stopFrom = middle;
    }

    // After the first part: the second part's findings joined to its own.
    void finish(RowStore& rows, PassOutput& out) {
        if (second.joinable()) {
            second.join();
        }
        if (tail && tail->begun) {
            join(*tail, rows, out, options);
        }
    }

    PassOptions options;  // the given ones, for a text that is all there
    PassCodeFunction code;
    SplitPoint point;
    std::optional<Tail> tail;
    std::jthread second;  // joined before the tail goes
};

void Pass::allArrived(std::size_t base) {
    LateSplit& split = *late;
    late = nullptr;
    split.start(*this, base);
}

}  // namespace

void usePassCode(PassCode code) {
    chosenCode = code;
}

void splitPassFrom(std::size_t size) {
    splitFrom = size;
}

void runPass(std::string_view text, const PassOptions& options, RowStore& rows, PassOutput& out) {
    Pass pass{.text = text, .options = options, .rows = rows, .out = out};
    if (options.places != nullptr) {
        pass.counter = &options.places->counter();
    }
    const PassCodeFunction code = chosenFunction();
    // A large text that is all there is read in two parts at once, the
    // second on a thread of its own, split near its middle; a text still
    // arriving, in two parts from when it is all there (LateSplit).
    if (options.timecodes) {
        // Room for as many values as the text can hold matches: pages that
        // are never written cost no memory, and the list never moves.
        out.values.reserve(text.size() / pass.length + 1);
    }
    if (options.arrival != nullptr) {
        std::optional<LateSplit> late;
        if (text.size() >= splitFrom) {
            pass.late = &late.emplace(options, code);
        }
        code(pass);
        if (late) {
            late->finish(rows, out);
        }
        return;
    }
    const std::size_t middle = text.size() / 2 / kGroupBytes * kGroupBytes;
    if (text.size() < splitFrom || middle == 0) {
        code(pass);
        return;
    }
    SplitPoint split;
    split.from = middle;
    Tail tail(text, options);
    std::jthread second;
    try {
        second = std::jthread([&] { tail.run(split, code); });
        pass.split = &split;
        pass.stopFrom = middle;
    } catch (const std::system_error&) {
        // No thread to be had: one part.
    }
    code(pass);
    if (second.joinable()) {
        second.join();
    }
    if (tail.begun) {
        join(tail, rows, out, options);
    }
}

// The counts of a check that was told nobody would ask for places (a
// checked text without them): a pass of their own over the text, the first
// time they are asked for.
const PlaceIndex* RowStore::placeIndex(std::string_view text) const {
    if (places != nullptr || handBuilt) {
        return places.get();
    }
    std::call_once(countOnce_, [&] {
        auto index = std::make_unique<PlaceIndex>(text.size());
        PassOptions options;
        options.timecodes = false;
        options.places = index.get();
        RowStore scratch;
        PassOutput out(text);
        runPass(text, options, scratch, out);
        countedLater_ = std::move(index);
    });
    return countedLater_.get();
}

ScanCounts scanParagraphs(std::string_view text, PlaceList& noEndMarkPlaces) {
    PassOptions options;
    options.timecodes = false;
    RowStore store;
    PassOutput out(text);
    runPass(text, options, store, out);
    noEndMarkPlaces = std::move(store.noEndMarkPlaces);
    return out.counts;
}

ScanCounts scanParagraphs(std::string_view text, std::vector<ExtraRow>& rows) {
    PlaceList places;
    const ScanCounts counts = scanParagraphs(text, places);
    for (std::size_t i = 0; i < places.size(); ++i) {
        rows.push_back({RowKind::NoEndMark, noEndMarkSnippet(text, places[i]), places[i]});
    }
    return counts;
}

}  // namespace tavrik::detail
