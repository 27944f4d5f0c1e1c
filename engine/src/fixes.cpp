// Corrections: one finder per kind, each walking the text on its own, then
// one merge that puts the proposals in text order and drops those that
// touch text an earlier one changes.
#include "tavrik/fixes.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "utf8.h"

namespace tavrik {

namespace {

constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
constexpr std::string_view kEmDash = "\xE2\x80\x94";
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

class Finder {
  public:
    Finder(std::string_view text, const FixOptions& options, std::vector<Fix>& out)
        : text_(text), options_(options), out_(out) {}

    void doubleSpaces();
    void spacesBeforeBreaks();
    void spacesBeforeMarks();
    void quotes();
    void dashes();
    void timecodes();

  private:
    void add(FixKind kind, std::size_t offset, std::size_t length, std::string_view replacement) {
        Fix fix;
        fix.kind = kind;
        fix.offset = offset;
        fix.length = length;
        fix.replacement = replacement;
        out_.push_back(std::move(fix));
    }
    // The run of spaces and no-break spaces around the space at `pos`:
    // its bounds, whether it holds a no-break space and how many it holds.
    struct Run {
        std::size_t begin = 0;
        std::size_t end = 0;
        std::size_t count = 0;
        bool noBreak = false;
    };
    Run runAround(std::size_t pos) const;
    void quotesOfLine(std::size_t begin, std::size_t end);

    std::string_view text_;
    const FixOptions& options_;
    std::vector<Fix>& out_;
};

Finder::Run Finder::runAround(std::size_t pos) const {
    Run run{pos, pos, 0, false};
    while (const std::size_t length = spaceBefore(text_, run.begin)) {
        run.begin -= length;
        run.noBreak = run.noBreak || length == 2;
        ++run.count;
    }
    while (const std::size_t length = spaceAt(text_, run.end)) {
        run.end += length;
        run.noBreak = run.noBreak || length == 2;
        ++run.count;
    }
    return run;
}

void Finder::doubleSpaces() {
    std::size_t pos = 0;
    while ((pos = text_.find(' ', pos)) != std::string_view::npos) {
        const Run run = runAround(pos);
        pos = run.end;
        if (run.count < 2 || blankOrStartBefore(text_, run.begin) || blankOrEndAt(text_, run.end)) {
            continue;
        }
        add(FixKind::DoubleSpace, run.begin, run.end - run.begin,
            run.noBreak ? kNoBreakSpace : std::string_view(" "));
    }
}

void Finder::spacesBeforeBreaks() {
    std::size_t lineBegin = 0;
    while (lineBegin <= text_.size()) {
        std::size_t next = text_.find('\n', lineBegin);
        std::size_t lineEnd = next == std::string_view::npos ? text_.size() : next;
        if (lineEnd > lineBegin && text_[lineEnd - 1] == '\r') {
            --lineEnd;
        }
        std::size_t begin = lineEnd;
        while (begin > lineBegin) {
            if (text_[begin - 1] == '\t' || text_[begin - 1] == ' ') {
                --begin;
            } else if (begin - lineBegin >= 2 && endsWith(text_, begin, kNoBreakSpace)) {
                begin -= 2;
            } else {
                break;
            }
        }
        if (begin < lineEnd) {
            add(FixKind::SpaceBeforeBreak, begin, lineEnd - begin, {});
        }
        if (next == std::string_view::npos) {
            break;
        }
        lineBegin = next + 1;
    }
}

void Finder::spacesBeforeMarks() {
    // A run of spaces between a character and a mark goes.
    std::size_t pos = 0;
    while ((pos = text_.find(' ', pos)) != std::string_view::npos) {
        const Run run = runAround(pos);
        pos = run.end;
        if (blankOrStartBefore(text_, run.begin) || run.end >= text_.size()) {
            continue;
        }
        const char c = text_[run.end];
        if (oneOf(c, ",.;:!?)") || startsWith(text_, run.end, kEllipsis) ||
            startsWith(text_, run.end, kCloseGuillemet)) {
            add(FixKind::SpaceBeforeMark, run.begin, run.end - run.begin, {});
        }
    }
    // A letter right after , ; : gets a space before it.
    for (std::size_t at = 0; at < text_.size(); ++at) {
        const char c = text_[at];
        if ((c == ',' || c == ';' || c == ':') && letterAt(text_, at + 1)) {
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
            add(FixKind::Dash, begin, at - begin + length,
                std::string(kNoBreakSpace) + std::string(kEmDash));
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
    while (at < text_.size()) {
        if (!isDigit(text_[at])) {
            ++at;
            continue;
        }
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
        std::string canonical;
        if (run - start == 1) {
            canonical += '0';
        }
        canonical.append(text_.substr(start, run - start));
        std::size_t pos = run;
        bool valid = true;
        for (int group = 1; group < groups && valid; ++group) {
            if (pos >= text_.size() || !isSeparator(text_[pos]) || !twoDigits(pos + 1)) {
                valid = false;
                break;
            }
            // Minutes and seconds are below 60; frames are what they are.
            if (group <= 2 && text_[pos + 1] > '5') {
                valid = false;
                break;
            }
            canonical += chosen;
            canonical.append(text_.substr(pos + 1, 2));
            pos += 3;
        }
        if (!valid || (pos < text_.size() && isDigit(text_[pos])) ||
            (pos + 1 < text_.size() && isSeparator(text_[pos]) && isDigit(text_[pos + 1]))) {
            continue;
        }
        at = pos;
        if (text_.compare(start, pos - start, canonical) != 0) {
            add(FixKind::TimecodeFormat, start, pos - start, canonical);
        }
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
    if (a.length == 0 || b.length == 0) {
        const Fix& insertion = a.length == 0 ? a : b;
        const Fix& other = a.length == 0 ? b : a;
        return insertion.offset >= other.offset && insertion.offset <= other.end();
    }
    return a.offset < b.end() && b.offset < a.end();
}

std::vector<Fix> proposeFixes(std::string_view text, const FixOptions& options) {
    std::vector<Fix> all;
    Finder finder(text, options, all);
    using Find = void (Finder::*)();
    constexpr std::array<Find, kFixKindCount> kFinders{
        &Finder::doubleSpaces,
        &Finder::spacesBeforeBreaks,
        &Finder::spacesBeforeMarks,
        &Finder::quotes,
        &Finder::dashes,
        &Finder::timecodes,
    };
    for (std::size_t i = 0; i < kFinders.size(); ++i) {
        if (options.kinds.test(i)) {
            (finder.*kFinders[i])();
        }
    }
    // In text order; at one place the earlier kind first. Then each proposal
    // that touches one kept before it goes: which ones stay depends on the
    // text and the kinds asked for, never on the order they are applied in.
    std::stable_sort(all.begin(), all.end(), [](const Fix& a, const Fix& b) {
        return a.offset != b.offset ? a.offset < b.offset : a.kind < b.kind;
    });
    std::vector<Fix> kept;
    kept.reserve(all.size());
    for (Fix& fix : all) {
        if (kept.empty() || !fixesConflict(kept.back(), fix)) {
            kept.push_back(std::move(fix));
        }
    }
    if (options.places) {
        fillPlaces(text, kept);
    }
    return kept;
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
