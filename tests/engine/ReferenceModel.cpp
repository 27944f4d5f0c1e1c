/*
 * Works out a whole check in the plainest way and compares it with what the engine returned. The
 * text is cut into characters, from which scan counts spaces and marks and locate lists the
 * unpaired ones; check finds the timecodes in the bytes, turns them into interval rows and then
 * adds the rows of the other two in a fixed order. compare names the first thing that differs, or
 * returns an empty string when all agrees. The rule for times of day is shared with the engine, so
 * the comparison says nothing about that rule itself.
 */
#include "ReferenceModel.h"

#include <algorithm>

#include "timecode.h"

namespace reference {

namespace {

// An end past the last character is cut short, so callers may ask for a full snippet near the
// text's end.
std::string join(const std::vector<std::string>& chars, std::size_t begin, std::size_t end) {
    std::string text;
    for (std::size_t i = begin; i < end && i < chars.size(); ++i) {
        text += chars[i];
    }
    return text;
}

}  // namespace

// Splits by the lead byte and accepts a longer character only if all its continuation bytes are
// there. Any other byte becomes a character of its own, so broken UTF-8 loses nothing: "\xC2x"
// gives two characters, and joining all of them gives the text back.
std::vector<std::string> characters(std::string_view text) {
    std::vector<std::string> chars;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t need = 1;
        if (b >= 0xC2 && b <= 0xDF) {
            need = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 4;
        }
        // Tested before the loop, which then does not run on a character cut off by the text's end
        // and so never reads past it.
        bool whole = i + need <= text.size();
        for (std::size_t k = 1; whole && k < need; ++k) {
            whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        }
        if (!whole) {
            // Only the lead byte is taken, and the byte that did not fit is looked at again as a
            // possible start.
            need = 1;
        }
        chars.emplace_back(text.substr(i, need));
        i += need;
    }
    return chars;
}

tavrik::ScanCounts scan(std::string_view text, std::vector<tavrik::ExtraRow>& rows) {
    const auto c = characters(text);
    tavrik::ScanCounts counts;
    // A space and a line feed count as end marks too. In an empty line between two CR LF breaks
    // the character two back is the line feed before, so empty lines give no row.
    const std::vector<std::string> endMarks = {" ", "\n", ".", "!", "?", "…", ")"};
    for (std::size_t i = 0; i < c.size(); ++i) {
        // i is 0-based here: "the character at i-2" exists when i >= 2.
        if (c[i] == "\n" && i >= 2 && c[i - 2] == " ") {
            ++counts.spaceBeforeBreak;
        }
        // Counts neighbouring pairs, not runs: three spaces in a row count as two.
        if (c[i] == " " && i + 1 < c.size() && c[i + 1] == " ") {
            ++counts.doubleSpace;
        }
        if (c[i] == "\n" && i >= 2 &&
            std::find(endMarks.begin(), endMarks.end(), c[i - 2]) == endMarks.end()) {
            // Up to six characters, from i-7 to i-2; the one right before the line feed, normally
            // the CR, is left out. At i = 2 only the first character of the text remains.
            rows.push_back({tavrik::RowKind::NoEndMark, join(c, i >= 7 ? i - 7 : 0, i - 1)});
            ++counts.noEndMark;
        }
        counts.openQuote += c[i] == "«";
        counts.closeQuote += c[i] == "»";
        counts.openBracket += c[i] == "(";
        counts.closeBracket += c[i] == ")";
    }
    return counts;
}

// First builds the text with every pair replaced by one space, then lists the marks left in it.
// Rows are appended, so the order of the calls is the order of the rows.
void locate(std::string_view text, tavrik::RowKind kind, bool opening,
            std::vector<tavrik::ExtraRow>& rows) {
    const bool quote = kind == tavrik::RowKind::Quote;
    const std::string open = quote ? "«" : "(";
    const std::string close = quote ? "»" : ")";
    const auto c = characters(text);
    std::vector<std::string> reduced;
    std::size_t i = 0;
    while (i < c.size()) {
        if (c[i] == open) {
            // The first closing mark after the opening one ends the pair, whatever lies between,
            // line breaks and further opening marks included. "(()))" therefore becomes " ))",
            // with two closing marks left over.
            std::size_t j = i + 1;
            while (j < c.size() && c[j] != close) {
                ++j;
            }
            if (j < c.size()) {
                reduced.emplace_back(" ");
                i = j + 1;
                continue;
            }
        }
        // Reached by ordinary characters, by closing marks outside a pair and by opening marks
        // with no closing one ahead.
        reduced.push_back(c[i]);
        ++i;
    }
    const std::string& listed = opening ? open : close;
    for (std::size_t p = 0; p < reduced.size(); ++p) {
        if (reduced[p] == listed) {
            // Three characters before the mark, or fewer at the start, and ten in all from there:
            // a mark at 5 shows 2 to 11, a mark at 1 shows 0 to 9.
            const std::size_t begin = p >= 3 ? p - 3 : 0;
            rows.push_back({kind, join(reduced, begin, begin + 10)});
        }
    }
}

namespace {

bool digit(char c) {
    return c >= '0' && c <= '9';
}

// Every match of "dd s dd ..." with `groups` groups, trying each start.
void search(std::string_view text, char separator, std::size_t groups,
            std::vector<std::string>& out) {
    // Two digits a group and a separator between groups: 5 bytes for two groups, 8 for three, 11
    // for four.
    const std::size_t length = groups * 3 - 1;
    std::size_t start = 0;
    while (start + length <= text.size()) {
        bool match = true;
        for (std::size_t k = 0; k < length && match; ++k) {
            // Every third byte, at 2, 5 and 8, has to be the separator and the others digits. The
            // bytes around the match are not looked at, so 123:45:678 gives 23:45:67.
            match = k % 3 == 2 ? text[start + k] == separator : digit(text[start + k]);
        }
        if (match) {
            out.emplace_back(text.substr(start, length));
            // Matches do not overlap: the search goes on after the whole match, and only one byte
            // further when there was none.
            start += length;
        } else {
            ++start;
        }
    }
}

// Takes off spaces and control characters, all bytes up to 32. The cast matters where char is
// signed: bytes of UTF-8 letters would be negative and be cut off as well.
std::string trim(const std::string& s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 32) {
        ++b;
    }
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) {
        --e;
    }
    return s.substr(b, e - b);
}

}  // namespace

Check check(std::string_view text, const tavrik::CheckOptions& options) {
    Check result;
    const char separator = options.separator == tavrik::Separator::Dot      ? '.'
                           : options.separator == tavrik::Separator::Hyphen ? '-'
                                                                            : ':';
    search(text, separator, options.frameNumbers ? 4 : 3, result.timecodes);
    if (result.timecodes.size() <= 1) {
        // The short matches are added to the list, which may already hold one full timecode. A
        // text with just 00:01:02 thus gives two entries, 00:01:02 and the 00:01 at its start.
        search(text, separator, 2, result.timecodes);
    }
    if (result.timecodes.size() < 2) {
        return result;
    }
    if (options.frameNumbers) {
        // All frame numbers are checked before any time is read, so a bad frame in the last entry
        // stops the check ahead of an invalid time in the first. Frame 24 passes and 25 stops,
        // whatever rate the options give.
        for (const std::string& entry : result.timecodes) {
            const std::string t = trim(entry);
            if (t.size() >= 2 && digit(t[t.size() - 2]) && digit(t.back()) &&
                std::stoi(t.substr(t.size() - 2)) > 24) {
                result.outcome = tavrik::Outcome::FrameNumber;
                result.stopText = t;
                return result;
            }
        }
    }
    std::vector<std::int32_t> values;
    // The general time-of-day rule only, never the check's quick path.
    std::string storage;
    for (const std::string& entry : result.timecodes) {
        const std::string_view ruleText = tavrik::detail::ruleText(entry, options, storage);
        const auto seconds = tavrik::detail::parseTimeOfDay(ruleText);
        if (!seconds) {
            result.outcome = tavrik::Outcome::InvalidTime;
            // Copied, because the view may look into storage, which ends with this call.
            result.stopText = std::string(ruleText);
            return result;
        }
        values.push_back(*seconds);
    }
    // At least two values are there by now, so n timecodes give n-1 rows. An equal pair has
    // difference 0, which is not backwards.
    for (std::size_t r = 0; r + 1 < values.size(); ++r) {
        const std::int64_t difference = std::int64_t{values[r + 1]} - values[r];
        result.rows.push_back({trim(result.timecodes[r]), trim(result.timecodes[r + 1]),
                               std::to_string(values[r]), std::to_string(values[r + 1]),
                               std::to_string(difference)});
        result.backwardCount += difference < 0;
        result.longCount += difference > options.threshold;
    }
    std::vector<tavrik::ExtraRow> extra;
    result.scan = scan(text, extra);
    const tavrik::ScanCounts& s = result.scan;
    // A surplus on either side lists only that side, and equal counts list nothing, even for ")(".
    // Closing marks go before opening ones and brackets before quotes, and the engine's rows have
    // to come in this same order.
    if (s.openBracket < s.closeBracket) {
        locate(text, tavrik::RowKind::Bracket, false, extra);
    }
    if (s.openQuote < s.closeQuote) {
        locate(text, tavrik::RowKind::Quote, false, extra);
    }
    if (s.openBracket > s.closeBracket) {
        locate(text, tavrik::RowKind::Bracket, true, extra);
    }
    if (s.openQuote > s.closeQuote) {
        locate(text, tavrik::RowKind::Quote, true, extra);
    }
    for (const tavrik::ExtraRow& row : extra) {
        const char* name = row.kind == tavrik::RowKind::NoEndMark ? "Нет знака"
                           : row.kind == tavrik::RowKind::Bracket ? "Скобка"
                                                                  : "Кавычка";
        // The snippet and the finding's name fill the first two columns; the other three are
        // empty, but have to be there for the comparison cell by cell.
        result.rows.push_back({row.snippet, name, "", "", ""});
    }
    result.outcome = tavrik::Outcome::Completed;
    return result;
}

std::string compare(std::string_view text, const tavrik::CheckOptions& options) {
    return compare(text, options, tavrik::runCheck(text, options));
}

// Goes from the coarse to the fine, so the answer names the earliest step at which the two part.
std::string compare(std::string_view text, const tavrik::CheckOptions& options,
                    const tavrik::CheckResult& actual) {
    const Check expected = check(text, options);
    if (actual.outcome != expected.outcome) {
        return "outcome";
    }
    if (actual.timecodeList() != expected.timecodes) {
        return "timecode list";
    }
    // A stopped check has no rows or counters to compare, only the text it stopped at.
    if (!actual.completed()) {
        return actual.stopText == expected.stopText ? "" : "stop text";
    }
    if (actual.backwardCount != expected.backwardCount || actual.longCount != expected.longCount) {
        return "check counters";
    }
    if (!(actual.scan == expected.scan)) {
        return "scan counts";
    }
    // Equal row counts come first, because the loop below asks the engine for a cell of every
    // expected row.
    if (actual.rowCount() != expected.rows.size()) {
        return "row count";
    }
    for (std::size_t row = 0; row < expected.rows.size(); ++row) {
        for (int column = 0; column < tavrik::kColumnCount; ++column) {
            if (actual.cell(row, column) != expected.rows[row][static_cast<std::size_t>(column)]) {
                return "row " + std::to_string(row) + " column " + std::to_string(column);
            }
        }
    }
    return {};
}

}  // namespace reference
