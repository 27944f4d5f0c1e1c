// Corrections: one finder per kind, each walking the text on its own, then
// one merge that puts the proposals in text order and drops those that
// touch text an earlier one changes.
#include "tavrik/fixes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <deque>
#include <iterator>
#include <stdexcept>

#include "tavrik/checks.h"
#include "utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavrik {

namespace {

constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
constexpr std::string_view kEmDash = "\xE2\x80\x94";
constexpr std::string_view kNoBreakSpaceEmDash = "\xC2\xA0\xE2\x80\x94";
constexpr std::string_view kEnDash = "\xE2\x80\x93";
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
constexpr std::string_view kOpenGuillemet = "\xC2\xAB";
constexpr std::string_view kCloseGuillemet = "\xC2\xBB";
constexpr std::string_view kLowQuote = "\xE2\x80\x9E";   // „
constexpr std::string_view kHighQuote = "\xE2\x80\x9C";  // “

struct KindInfo {
    std::string_view name;
    std::string_view caption;
    bool ticked;
};

constexpr std::array<KindInfo, kFixKindCount> kKinds{{
    {"double-space", "Двойные пробелы", true},
    {"space-before-break", "Пробелы в конце абзаца", true},
    {"space-before-mark", "Пробелы у знаков препинания", false},
    {"quotes", "Прямые кавычки", false},
    {"dash", "Дефис вместо тире", false},
    {"timecode-format", "Запись тайм-кодов", false},
    {"typo", "Вероятная опечатка в тайм-коде", false},
}};

bool startsWith(std::string_view text, std::size_t pos, std::string_view what) {
    return text.size() - pos >= what.size() && text.compare(pos, what.size(), what) == 0;
}
bool endsWith(std::string_view text, std::size_t pos, std::string_view what) {
    return pos >= what.size() && text.compare(pos - what.size(), what.size(), what) == 0;
}
bool isLineEnd(char c) {
    return c == '\r' || c == '\n';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool oneOf(char c, std::string_view set) {
    return set.find(c) != std::string_view::npos;
}

// The first `at` from `from` on where text[at] is one of the bytes of
// `first` and text[at + 1] one of `second` (an empty `second`: any byte,
// the last one too); npos when there is none. Most bytes are neither, so
// the search goes sixteen bytes at a time; the sets are fixed at compile
// time so that their comparisons unroll.
template <std::size_t A, std::size_t B>
std::size_t findPair(std::string_view text, std::size_t from, const char (&first)[A],
                     const char (&second)[B]) {
    constexpr std::size_t kFirst = A - 1;  // without the literal's NUL
    constexpr std::size_t kSecond = B - 1;
    const std::size_t n = text.size();
    std::size_t at = from;
#if defined(__SSE2__)
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (; at + 17 <= n; at += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        __m128i hit = _mm_cmpeq_epi8(x, _mm_set1_epi8(first[0]));
        for (std::size_t i = 1; i < kFirst; ++i) {
            hit = _mm_or_si128(hit, _mm_cmpeq_epi8(x, _mm_set1_epi8(first[i])));
        }
        if constexpr (kSecond > 0) {
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + 1));
            __m128i next = _mm_cmpeq_epi8(y, _mm_set1_epi8(second[0]));
            for (std::size_t i = 1; i < kSecond; ++i) {
                next = _mm_or_si128(next, _mm_cmpeq_epi8(y, _mm_set1_epi8(second[i])));
            }
            hit = _mm_and_si128(hit, next);
        }
        if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit)); mask != 0) {
            return at + static_cast<std::size_t>(std::countr_zero(mask));
        }
    }
#endif
    const std::string_view firstSet(first, kFirst);
    const std::string_view secondSet(second, kSecond);
    for (; at < n; ++at) {
        if (oneOf(text[at], firstSet) &&
            (kSecond == 0 || (at + 1 < n && oneOf(text[at + 1], secondSet)))) {
            return at;
        }
    }
    return std::string_view::npos;
}

// The first ASCII digit from `from` on, or npos.
std::size_t findDigit(std::string_view text, std::size_t from) {
    const std::size_t n = text.size();
    std::size_t at = from;
#if defined(__SSE2__)
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    for (; at + 16 <= n; at += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        const __m128i d = _mm_sub_epi8(x, zero);  // a digit is 0-9 now, all else above
        const __m128i hit = _mm_cmpeq_epi8(_mm_min_epu8(d, nine), d);
        if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit)); mask != 0) {
            return at + static_cast<std::size_t>(std::countr_zero(mask));
        }
    }
#endif
    for (; at < n; ++at) {
        if (isDigit(text[at])) {
            return at;
        }
    }
    return std::string_view::npos;
}

// Length of the space or no-break space at `pos` (0 for anything else).
std::size_t spaceAt(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) {
        return 0;
    }
    if (text[pos] == ' ') {
        return 1;
    }
    return startsWith(text, pos, kNoBreakSpace) ? 2 : 0;
}
// Length of the space or no-break space that ends right before `pos`.
std::size_t spaceBefore(std::string_view text, std::size_t pos) {
    if (pos == 0) {
        return 0;
    }
    if (text[pos - 1] == ' ') {
        return 1;
    }
    return endsWith(text, pos, kNoBreakSpace) ? 2 : 0;
}
// A space, no-break space or tab at `pos`, or the end of the text or a line.
bool blankOrEndAt(std::string_view text, std::size_t pos) {
    return pos >= text.size() || isLineEnd(text[pos]) || text[pos] == '\t' ||
           spaceAt(text, pos) > 0;
}
// The same for the character before `pos` (the start of the text counts).
bool blankOrStartBefore(std::string_view text, std::size_t pos) {
    return pos == 0 || isLineEnd(text[pos - 1]) || text[pos - 1] == '\t' ||
           spaceBefore(text, pos) > 0;
}

// A letter of the Latin or Cyrillic alphabet at `pos`.
bool letterAt(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) {
        return false;
    }
    const auto c = static_cast<unsigned char>(text[pos]);
    if ((c | 0x20U) >= 'a' && (c | 0x20U) <= 'z') {
        return true;
    }
    // U+0400-U+04FF: lead bytes D0-D3.
    return c >= 0xD0U && c <= 0xD3U && utf8::charLength(text, pos) == 2;
}

// A proposal as a finder gives it: small, and moved freely while the
// proposals are put in order. Its replacement is a constant or one of the
// strings the finder made for it.
struct Found {
    std::size_t offset = 0;
    std::size_t length = 0;
    std::string_view replacement;
    FixKind kind = FixKind::DoubleSpace;
};

bool stretchesConflict(std::size_t offsetA, std::size_t lengthA, std::size_t offsetB,
                       std::size_t lengthB) {
    if (lengthA == 0 || lengthB == 0) {
        const std::size_t insertion = lengthA == 0 ? offsetA : offsetB;
        const std::size_t begin = lengthA == 0 ? offsetB : offsetA;
        const std::size_t end = begin + (lengthA == 0 ? lengthB : lengthA);
        return insertion >= begin && insertion <= end;
    }
    return offsetA < offsetB + lengthB && offsetB < offsetA + lengthA;
}

class Finder {
  public:
    Finder(std::string_view text, const FixOptions& options, std::vector<Found>& out)
        : text_(text), options_(options), out_(out) {}

    void doubleSpaces();
    void spacesBeforeBreaks();
    void spacesBeforeMarks();
    void quotes();
    void dashes();
    void timecodes();
    void typos();

  private:
    // `replacement` lives as long as the program: a constant.
    void add(FixKind kind, std::size_t offset, std::size_t length, std::string_view replacement) {
        out_.push_back({offset, length, replacement, kind});
    }
    void addMade(FixKind kind, std::size_t offset, std::size_t length, std::string replacement) {
        add(kind, offset, length, made_.emplace_back(std::move(replacement)));
    }
    // The run of spaces and no-break spaces around the character at `pos`
    // (a space, or the start of one):
    // its bounds, whether it holds a no-break space and how many it holds.
    struct Run {
        std::size_t begin = 0;
        std::size_t end = 0;
        std::size_t count = 0;
        bool noBreak = false;
        bool space = false;  // holds a plain space
    };
    Run runAround(std::size_t pos) const;
    void quotesOfLine(std::size_t begin, std::size_t end);

    std::string_view text_;
    const FixOptions& options_;
    std::vector<Found>& out_;
    std::deque<std::string> made_;  // where its strings stay while it lives
};

Finder::Run Finder::runAround(std::size_t pos) const {
    Run run{pos, pos, 0, false, false};
    while (const std::size_t length = spaceBefore(text_, run.begin)) {
        run.begin -= length;
        run.noBreak = run.noBreak || length == 2;
        run.space = run.space || length == 1;
        ++run.count;
    }
    while (const std::size_t length = spaceAt(text_, run.end)) {
        run.end += length;
        run.noBreak = run.noBreak || length == 2;
        run.space = run.space || length == 1;
        ++run.count;
    }
    return run;
}

// The start of the space or no-break space whose byte is at `pos`.
std::size_t blankStart(std::string_view text, std::size_t pos) {
    return text[pos] == '\xA0' && pos > 0 && text[pos - 1] == '\xC2' ? pos - 1 : pos;
}

void Finder::doubleSpaces() {
    // Every run of two or more with a plain space in it has a space or a
    // no-break space's last byte right before a space, or a space right
    // before a no-break space.
    std::size_t pos = 0;
    while ((pos = findPair(text_, pos, " \xA0", " \xC2")) != std::string_view::npos) {
        const Run run = runAround(blankStart(text_, pos));
        pos = std::max(run.end, pos + 1);
        if (run.count < 2 || !run.space || blankOrStartBefore(text_, run.begin) ||
            blankOrEndAt(text_, run.end)) {
            continue;
        }
        add(FixKind::DoubleSpace, run.begin, run.end - run.begin,
            run.noBreak ? kNoBreakSpace : std::string_view(" "));
    }
}

void Finder::spacesBeforeBreaks() {
    // Blanks run back from a line break (or the end of the text) to the
    // first other character or the line's start.
    auto atEnd = [this](std::size_t lineEnd) {
        std::size_t begin = lineEnd;
        while (begin > 0) {
            if (text_[begin - 1] == '\t' || text_[begin - 1] == ' ') {
                --begin;
            } else if (endsWith(text_, begin, kNoBreakSpace)) {
                begin -= 2;
            } else {
                break;
            }
        }
        if (begin < lineEnd) {
            add(FixKind::SpaceBeforeBreak, begin, lineEnd - begin, {});
        }
    };
    for (std::size_t pos = 0;
         (pos = findPair(text_, pos, " \t\xA0", "\r\n")) != std::string_view::npos; ++pos) {
        if (text_[pos] != '\xA0' || (pos > 0 && text_[pos - 1] == '\xC2')) {
            atEnd(pos + 1);
        }
    }
    atEnd(text_.size());
}

void Finder::spacesBeforeMarks() {
    // A run of spaces between a character and a mark goes.
    std::size_t pos = 0;
    while ((pos = findPair(text_, pos, " \xA0", ",.;:!?)\xE2\xC2")) != std::string_view::npos) {
        const std::size_t at = pos + 1;
        pos = at;
        if (!(startsWith(text_, at, kEllipsis) || startsWith(text_, at, kCloseGuillemet) ||
              oneOf(text_[at], ",.;:!?)")) ||
            spaceBefore(text_, at) == 0) {
            continue;
        }
        const Run run = runAround(blankStart(text_, at - 1));
        if (!blankOrStartBefore(text_, run.begin)) {
            add(FixKind::SpaceBeforeMark, run.begin, run.end - run.begin, {});
        }
    }
    // A letter right after , ; : gets a space before it.
    for (std::size_t at = 0; (at = findPair(text_, at, ",;:", "")) != std::string_view::npos;
         ++at) {
        if (letterAt(text_, at + 1)) {
            add(FixKind::SpaceBeforeMark, at + 1, 0, " ");
        }
    }
}

// Straight quotes pair within a paragraph: one after the start, a space or an
// opening mark opens, one before the end, a space or a mark closes. A
// paragraph whose quotes do not pair that way keeps them all; quotes inside
// a tag (<...>) are left alone.
void Finder::quotesOfLine(std::size_t begin, std::size_t end) {
    struct Quote {
        std::size_t at;
        bool opening;
        int depth;  // guillemets and quotes already open around it
    };
    std::vector<Quote> quotes;
    int guillemets = 0;
    int open = 0;
    bool inTag = false;
    for (std::size_t at = begin; at < end; at += utf8::charLength(text_, at)) {
        const char c = text_[at];
        if (inTag) {
            inTag = c != '>';
            continue;
        }
        if (c == '<') {
            inTag = true;
        } else if (startsWith(text_, at, kOpenGuillemet)) {
            ++guillemets;
        } else if (startsWith(text_, at, kCloseGuillemet)) {
            guillemets = std::max(0, guillemets - 1);
        } else if (c == '"') {
            const bool before = at == begin || blankOrStartBefore(text_, at) ||
                                oneOf(text_[at - 1], "([{>") ||
                                endsWith(text_, at, kOpenGuillemet) ||
                                endsWith(text_, at, kLowQuote) || endsWith(text_, at, kEmDash);
            const bool after = at + 1 >= end || blankOrEndAt(text_, at + 1) ||
                               oneOf(text_[at + 1], ",.;:!?)]}<") ||
                               startsWith(text_, at + 1, kEllipsis) ||
                               startsWith(text_, at + 1, kCloseGuillemet);
            if (before == after) {
                return;  // a quote that neither opens nor closes, or both
            }
            if (before) {
                quotes.push_back({at, true, guillemets + open});
                ++open;
            } else {
                if (open == 0) {
                    return;
                }
                --open;
                quotes.push_back({at, false, guillemets + open});
            }
        }
    }
    if (open != 0 || inTag) {
        return;
    }
    for (const Quote& quote : quotes) {
        const bool inner = quote.depth > 0;
        add(FixKind::Quotes, quote.at, 1,
            quote.opening ? (inner ? kLowQuote : kOpenGuillemet)
                          : (inner ? kHighQuote : kCloseGuillemet));
    }
}

void Finder::quotes() {
    std::size_t pos = 0;
    while ((pos = text_.find('"', pos)) != std::string_view::npos) {
        const std::size_t previous = text_.rfind('\n', pos);
        const std::size_t lineBegin = previous == std::string_view::npos ? 0 : previous + 1;
        std::size_t lineEnd = text_.find('\n', pos);
        if (lineEnd == std::string_view::npos) {
            lineEnd = text_.size();
        }
        quotesOfLine(lineBegin, lineEnd);
        pos = lineEnd;
    }
}

void Finder::dashes() {
    // The spaces before the dash become one no-break space.
    auto consider = [this](std::size_t at, std::size_t length) {
        std::size_t begin = at;
        while (const std::size_t space = spaceBefore(text_, begin)) {
            begin -= space;
        }
        if (begin == at || spaceAt(text_, at + length) == 0 || blankOrStartBefore(text_, begin)) {
            return;
        }
        if (text_.substr(begin, at - begin) == kNoBreakSpace) {
            add(FixKind::Dash, at, length, kEmDash);
        } else {
            add(FixKind::Dash, begin, at - begin + length, kNoBreakSpaceEmDash);
        }
    };
    for (std::size_t at = 0; (at = text_.find('-', at)) != std::string_view::npos; ++at) {
        consider(at, 1);
    }
    for (std::size_t at = 0; (at = text_.find(kEnDash, at)) != std::string_view::npos;
         at += kEnDash.size()) {
        consider(at, kEnDash.size());
    }
}

void Finder::timecodes() {
    const char chosen = separatorChar(options_.separator);
    const int groups = options_.frameNumbers ? 4 : 3;
    auto isSeparator = [](char c) { return c == ':' || c == '.' || c == '-'; };
    auto twoDigits = [this](std::size_t at) {
        return at + 1 < text_.size() && isDigit(text_[at]) && isDigit(text_[at + 1]);
    };
    std::size_t at = 0;
    while ((at = findDigit(text_, at)) != std::string_view::npos) {
        std::size_t run = at;
        while (run < text_.size() && isDigit(text_[run])) {
            ++run;
        }
        const std::size_t start = at;
        at = run;
        // A timecode starts a run of digits that does not continue another
        // group ("12.03" of "2024.12.03").
        if (run - start > 2 ||
            (start >= 2 && isSeparator(text_[start - 1]) && isDigit(text_[start - 2]))) {
            continue;
        }
        std::size_t pos = run;
        bool valid = true;
        bool chosenForm = run - start == 2;
        for (int group = 1; group < groups; ++group) {
            // Minutes and seconds are below 60; frames are what they are.
            if (pos >= text_.size() || !isSeparator(text_[pos]) || !twoDigits(pos + 1) ||
                (group <= 2 && text_[pos + 1] > '5')) {
                valid = false;
                break;
            }
            chosenForm = chosenForm && text_[pos] == chosen;
            pos += 3;
        }
        if (!valid || (pos < text_.size() && isDigit(text_[pos])) ||
            (pos + 1 < text_.size() && isSeparator(text_[pos]) && isDigit(text_[pos + 1]))) {
            continue;
        }
        at = pos;
        if (chosenForm) {
            continue;
        }
        std::string canonical(run - start == 1 ? "0" : "");
        canonical.append(text_.substr(start, run - start));
        for (std::size_t group = run; group < pos; group += 3) {
            canonical += chosen;
            canonical.append(text_.substr(group + 1, 2));
        }
        addMade(FixKind::TimecodeFormat, start, pos - start, std::move(canonical));
    }
}

void Finder::typos() {
    const CheckResult* check = options_.check;
    if (check == nullptr || !check->completed() || check->text() != text_) {
        return;
    }
    std::optional<std::size_t> last;
    for (std::size_t row = 0; row < check->intervalRowCount(); ++row) {
        const auto suggestion = suggestTypo(*check, row);
        if (!suggestion || suggestion->entry == last) {
            continue;  // one timecode shared by two bad intervals is one proposal
        }
        last = suggestion->entry;
        // From the first digit to the last: the spaces an entry may hold
        // around it stay for the other kinds.
        const std::string_view typed = check->timecode(suggestion->entry);
        const std::size_t first = typed.find_first_of("0123456789");
        const std::size_t lastDigit = typed.find_last_of("0123456789");
        if (first == std::string_view::npos || suggestion->text.size() != typed.size()) {
            continue;
        }
        const auto at = static_cast<std::size_t>(typed.data() - check->text().data());
        addMade(FixKind::Typo, at + first, lastDigit + 1 - first,
                suggestion->text.substr(first, lastDigit + 1 - first));
    }
}

// The proposals' lines, columns and character offsets, in one walk over the
// text up to the last of them (they are in text order).
void fillPlaces(std::string_view text, std::vector<Fix>& fixes) {
    std::size_t pos = 0;
    std::uint64_t chars = 0;
    std::uint64_t line = 1;
    std::uint64_t lineStart = 0;  // characters before the line
    for (Fix& fix : fixes) {
        while (pos < fix.offset) {
            const auto c = static_cast<unsigned char>(text[pos]);
            if (c < 0x80U) {
                ++pos;
                if (c == '\n') {
                    ++line;
                    lineStart = chars + 1;
                }
            } else {
                pos += utf8::charLength(text, pos);
            }
            ++chars;
        }
        fix.charOffset = chars;
        fix.line = line;
        fix.column = chars - lineStart + 1;
    }
}

}  // namespace

std::string_view fixKindName(FixKind kind) {
    return kKinds.at(static_cast<std::size_t>(kind)).name;
}

std::optional<FixKind> fixKindFromName(std::string_view name) {
    for (std::size_t i = 0; i < kKinds.size(); ++i) {
        if (kKinds[i].name == name) {
            return static_cast<FixKind>(i);
        }
    }
    return std::nullopt;
}

std::string_view fixKindCaption(FixKind kind) {
    return kKinds.at(static_cast<std::size_t>(kind)).caption;
}

FixKinds defaultFixKinds() {
    FixKinds kinds;
    for (std::size_t i = 0; i < kKinds.size(); ++i) {
        kinds.set(i, kKinds[i].ticked);
    }
    return kinds;
}

FixKinds allFixKinds() {
    return FixKinds{}.set();
}

bool fixesConflict(const Fix& a, const Fix& b) {
    return stretchesConflict(a.offset, a.length, b.offset, b.length);
}

std::vector<Fix> proposeFixes(std::string_view text, const FixOptions& options) {
    std::vector<Found> all;
    Finder finder(text, options, all);
    using Find = void (Finder::*)();
    constexpr std::array<Find, kFixKindCount> kFinders{
        &Finder::doubleSpaces,
        &Finder::spacesBeforeBreaks,
        &Finder::spacesBeforeMarks,
        &Finder::quotes,
        &Finder::dashes,
        &Finder::timecodes,
        &Finder::typos,
    };
    // In text order; at one place the earlier kind first. Each kind's
    // proposals, mostly found in text order already, are merged into those
    // of the kinds before it: a merge moves each proposal once, a sort of
    // them all many times.
    const auto inOrder = [](const Found& a, const Found& b) {
        return a.offset != b.offset ? a.offset < b.offset : a.kind < b.kind;
    };
    for (std::size_t i = 0; i < kFinders.size(); ++i) {
        if (options.kinds.test(i)) {
            const auto found = static_cast<std::ptrdiff_t>(all.size());
            (finder.*kFinders[i])();
            const auto middle = all.begin() + found;
            if (!std::is_sorted(middle, all.end(), inOrder)) {
                std::stable_sort(middle, all.end(), inOrder);
            }
            std::inplace_merge(all.begin(), middle, all.end(), inOrder);
        }
    }
    // Then each proposal that touches one kept before it goes: which ones
    // stay depends on the text and the kinds asked for, never on the order
    // they are applied in.
    auto kept = all.begin();
    for (auto found = all.begin(); found != all.end(); ++found) {
        if (kept == all.begin() ||
            !stretchesConflict(std::prev(kept)->offset, std::prev(kept)->length, found->offset,
                               found->length)) {
            *kept++ = *found;
        }
    }
    // Made into Fix once, at their final count: a Fix is large, and a
    // vector of them grown one by one takes twice the fresh memory.
    std::vector<Fix> fixes;
    fixes.reserve(static_cast<std::size_t>(kept - all.begin()));
    for (auto found = all.begin(); found != kept; ++found) {
        fixes.push_back(
            {found->kind, found->offset, found->length, std::string(found->replacement)});
    }
    if (options.places) {
        fillPlaces(text, fixes);
    }
    return fixes;
}

std::string applyFixes(std::string_view text, std::vector<Fix> fixes) {
    std::sort(fixes.begin(), fixes.end(), [](const Fix& a, const Fix& b) {
        return a.offset != b.offset ? a.offset < b.offset : a.length < b.length;
    });
    std::size_t grow = 0;
    for (std::size_t i = 0; i < fixes.size(); ++i) {
        if (fixes[i].offset > text.size() || fixes[i].length > text.size() - fixes[i].offset) {
            throw std::invalid_argument("a correction lies outside the text");
        }
        if (i > 0 && fixesConflict(fixes[i - 1], fixes[i])) {
            throw std::invalid_argument("two corrections touch the same text");
        }
        grow += fixes[i].replacement.size();
    }
    std::string out;
    out.reserve(text.size() + grow);
    std::size_t pos = 0;
    for (const Fix& fix : fixes) {
        out.append(text.substr(pos, fix.offset - pos));
        out.append(fix.replacement);
        pos = fix.end();
    }
    out.append(text.substr(pos));
    return out;
}

}  // namespace tavrik
