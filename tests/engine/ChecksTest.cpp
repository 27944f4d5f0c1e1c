// The further checks: typo suggestions, speech density, other forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "rules.h"
#include "tavrik/checks.h"
#include "tavrik/engine.h"
#include "tavrik/recording.h"
#include "timecode.h"

namespace {

using tavrik::CheckOptions;
using tavrik::ExtraFinding;
using tavrik::ExtraKind;

// A text of one timecode a line, each followed by a word.
std::string lines(const std::vector<std::string>& timecodes) {
    std::string text;
    for (const auto& t : timecodes) {
        text += t + " слово.\r\n";
    }
    return text;
}

// One text of timecodes and the suggestion wanted for one of its rows. A row is an interval, not a
// line: row r runs from entry r to entry r + 1, so four timecodes give rows 0 to 2.
struct TypoCase {
    const char* name;
    std::vector<std::string> timecodes;
    std::size_t row;
    std::string expected;  // empty: no suggestion
    // The longest interval in seconds that still counts as normal. It stands last so that a case
    // can leave it out and take 60.
    std::int32_t threshold = 60;
};

class TypoTest : public testing::TestWithParam<TypoCase> {};

TEST_P(TypoTest, SuggestsTheOneLikelyChange) {
    const TypoCase& c = GetParam();
    CheckOptions options;
    options.threshold = c.threshold;
    const auto result = tavrik::runCheck(lines(c.timecodes), options);
    // The rows and values read below belong to a check that ran to its end, so the test stops here
    // if it did not.
    ASSERT_TRUE(result.completed());
    const auto suggestion = tavrik::suggestTypo(result, c.row);
    if (c.expected.empty()) {
        // The streamed part runs only when the expectation fails, and then a suggestion exists, so
        // the dereference never meets an empty optional.
        EXPECT_FALSE(suggestion) << suggestion->text;
    } else {
        ASSERT_TRUE(suggestion);
        EXPECT_EQ(suggestion->text, c.expected);
        EXPECT_EQ(tavrik::typoHint(*suggestion), "возможно, " + c.expected);
    }
}

// In "Swapped", row 0 jumps from 01:01:50 to 10:02:03; swapping the first two digits gives
// 01:02:03, 13 s after one neighbour and 7 s before the other. In "DigitMissing", putting 0 back
// at index 2 of 012035 and dropping the last 5 gives 010203. In "DigitDoubled", 010020 loses one
// of its two middle zeros and gains a last digit, where 3 lands exactly midway between 01:02:02
// and 01:02:04. The first field becomes part of the test name, so it must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypoTest,
    testing::Values(
        TypoCase{"Swapped", {"01:01:50", "10:02:03", "01:02:10", "01:02:40"}, 0, "01:02:03"},
        TypoCase{
            "SwappedBackwardRow", {"01:01:50", "10:02:03", "01:02:10", "01:02:40"}, 1, "01:02:03"},
        TypoCase{"OneDigitWrong", {"01:01:50", "01:07:03", "01:02:10", "01:02:40"}, 1, "01:02:03"},
        TypoCase{"DigitMissing", {"01:01:50", "01:20:35", "01:02:10", "01:02:40"}, 0, "01:02:03"},
        TypoCase{"DigitDoubled", {"01:02:02", "01:00:20", "01:02:04", "01:02:30"}, 0, "01:02:03"},
        TypoCase{
            "LaterEntryMistyped", {"01:01:50", "01:02:00", "00:02:10", "01:02:40"}, 1, "01:02:10"},
        // 01:02:03 would leave 13 s before it, above a threshold of 10.
        TypoCase{
            "BreaksAnotherInterval", {"01:01:50", "10:02:03", "01:02:10", "01:02:15"}, 0, "", 10},
        // 01:00:05 and 01:00:15 lie equally far from the middle.
        TypoCase{"TwoEquallyLikely", {"01:00:00", "01:00:55", "01:00:20", "01:00:30"}, 0, ""},
        TypoCase{"FirstEntryHasOneNeighbour", {"11:00:00", "01:00:10", "01:00:20"}, 0, ""},
        TypoCase{"ANormalInterval", {"01:00:00", "01:00:10", "01:00:20"}, 0, "", 60}),
    [](const auto& info) { return std::string(info.param.name); });

// Every digit string one slip away from `digits`, listed as the slips are
// defined, one by one: a digit wrong; two neighbours swapped; a digit
// missing at i (the typed ones from i on belong one further, the last
// typed is extra); a digit doubled at i (the ones after it belong one
// nearer, the last intended is lost).
std::vector<std::string> everySlip(const std::string& digits) {
    // Each string in the list is as long as `digits`, which callers rely on when they write a slip
    // back over the typed digits one by one. The list holds repeats and also `digits` itself,
    // since d passes through the digit already there, so callers must cope with both.
    std::vector<std::string> slips;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        for (char d = '0'; d <= '9'; ++d) {
            std::string wrong = digits;
            wrong[i] = d;
            slips.push_back(wrong);
            // A digit put in at i pushes the rest one further and the last one out: 012035 with 0
            // at index 2 becomes 010203.
            slips.push_back(digits.substr(0, i) + d + digits.substr(i, n - i - 1));
            // Only a digit equal to its right neighbour can have been doubled. One of the pair
            // goes, the rest moves up, and the lost last digit is unknown, so all ten are tried:
            // 010020 at index 2 becomes 01020 and then d.
            if (i + 1 < n && digits[i] == digits[i + 1]) {
                slips.push_back(digits.substr(0, i + 1) + digits.substr(i + 2) + d);
            }
        }
        if (i + 1 < n) {
            std::string swapped = digits;
            std::swap(swapped[i], swapped[i + 1]);
            slips.push_back(swapped);
        }
    }
    return slips;
}

// The suggestion for a bad row worked out the long way: every slip of each
// of the row's two timecodes read as the check reads an entry.
std::optional<std::string> suggestionTheLongWay(const tavrik::CheckResult& result,
                                                std::size_t row) {
    // Seconds, one value for each entry. The bad row lies between values[row] and values[row + 1].
    const auto& values = result.values;
    const auto& options = result.options;
    struct Found {
        std::string text;
        double distance;
    };
    std::vector<Found> found;
    // A bad interval does not tell which of its ends is mistyped, so both are tried and their
    // candidates compete in one list.
    for (const std::size_t entry : {row, row + 1}) {
        // A candidate is judged by the intervals on both sides of it, so the first and the last
        // entry, with one neighbour each, cannot be corrected. The test also keeps the two reads
        // below inside the values.
        if (entry == 0 || entry + 1 >= values.size()) {
            continue;
        }
        const std::int32_t before = values[entry - 1];
        const std::int32_t after = values[entry + 1];
        // If the neighbours themselves run backward, no value between them makes both intervals
        // run forward. In "Swapped", this rules out changing 01:02:10 for row 1, since 10:02:03
        // stands before it and 01:02:40 after.
        if (tavrik::isBackward(tavrik::intervalDifference(before, after))) {
            continue;
        }
        const std::string typed(result.timecode(entry));
        std::string digits;
        for (const char c : typed) {
            if (c >= '0' && c <= '9') {
                digits += c;
            }
        }
        // Texts already accepted for this entry. Different slips can meet in one text: putting 0
        // into 010020 at index 2 or at index 3 gives 010002 both times. Without this list such a
        // text would tie with itself and no suggestion would come out.
        std::vector<std::string> texts;
        for (const std::string& slip : everySlip(digits)) {
            // Starting from the typed text keeps its separators; only the digits are replaced, in
            // order, by those of the slip.
            std::string text = typed;
            std::size_t k = 0;
            for (char& c : text) {
                if (c >= '0' && c <= '9') {
                    c = slip[k++];
                }
            }
            std::string storage;
            std::string_view rejected;
            const auto seconds = tavrik::detail::entrySeconds(text, options, storage, rejected);
            // Dropped here are the unchanged text, a text that does not read as a time, and one
            // whose frame number is too high for the rate. The last needs its own test, which
            // applies only when the options turn frame numbers on.
            if (slip == digits || !seconds ||
                (options.frameNumbers && tavrik::detail::rules::frameNumberTooHigh(
                                             tavrik::detail::trimmed(text), options.fps))) {
                continue;
            }
            // Both intervals around the candidate must be normal, not just the one asked about;
            // otherwise the change would only move the problem to the next row.
            const auto first = tavrik::intervalDifference(before, *seconds);
            const auto second = tavrik::intervalDifference(*seconds, after);
            if (tavrik::isBackward(first) || tavrik::isBackward(second) ||
                tavrik::isLong(first, options.threshold) ||
                tavrik::isLong(second, options.threshold) ||
                std::find(texts.begin(), texts.end(), text) != texts.end()) {
                continue;
            }
            texts.push_back(text);
            // The halves are kept by computing in double: between 10 and 15 the middle is 12.5,
            // and 12 and 13 are equally far from it.
            const double middle = (static_cast<double>(before) + static_cast<double>(after)) / 2;
            found.push_back({text, std::abs(*seconds - middle)});
        }
    }
    // The candidate nearest the middle of its neighbours comes first, so the decision below needs
    // to look at the first two only.
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.distance < b.distance; });
    // A lone candidate wins. Otherwise the nearest must be at most half as far from its middle as
    // the runner-up: 3 against 6 is accepted, 3 against 5 is not. The strict comparison matters
    // when both distances are 0, where twice 0 is still no more than 0 and the tie would pass.
    if (found.empty() || (found.size() > 1 && !(found[0].distance * 2.0 <= found[1].distance &&
                                                found[0].distance < found[1].distance))) {
        return std::nullopt;
    }
    return found[0].text;
}

// Random runs of timecodes with one of them mistyped by a random slip, in
// each separator, with and without frame numbers, at random thresholds:
// every bad row's suggestion is the one the long way finds.
TEST(TypoSlips, AgreesWithTryingEverySlip) {
    // The fixed seed gives the generator the same sequence on each run, so a failing case can be
    // met again.
    std::mt19937 random(2718);
    // Indexed by the same number that is cast to tavrik::Separator below, so the order here must
    // follow the order of that enum.
    const char separators[] = {':', '.', '-'};
    int suggested = 0;
    for (int iteration = 0; iteration < 3000; ++iteration) {
        CheckOptions options;
        const int kind = static_cast<int>(random() % 3);
        options.separator = static_cast<tavrik::Separator>(kind);
        options.frameNumbers = random() % 4 == 0;
        // From 5 to 304 s, so that the steps below fall on both sides of it.
        options.threshold = 5 + static_cast<std::int32_t>(random() % 300);
        const char separator = separators[kind];
        std::int32_t seconds = static_cast<std::int32_t>(random() % 86000);
        std::vector<std::string> timecodes;
        // From 3 to 6 entries; with fewer than 3 no entry would have a neighbour on each side.
        const std::size_t count = 3 + random() % 4;
        for (std::size_t i = 0; i < count; ++i) {
            // Steps are below 30 s or below 900 s, which mixes normal and long intervals even
            // before the slip. The cap at 86399, 23:59:59, keeps the hour below 24; runs that
            // reach it repeat that time.
            seconds = std::min<std::int32_t>(
                86399, seconds + static_cast<std::int32_t>(random() % (random() % 2 ? 30 : 900)));
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "%02d%c%02d%c%02d", seconds / 3600, separator,
                          seconds / 60 % 60, separator, seconds % 60);
            std::string timecode = buffer;
            if (options.frameNumbers) {
                timecode += separator;
                // From 10 to 23, so the frame number has two digits without padding.
                timecode += std::to_string(10 + random() % 14);
            }
            timecodes.push_back(timecode);
        }
        // One of them mistyped.
        std::string& typo = timecodes[random() % count];
        std::string digits;
        for (const char c : typo) {
            if (c >= '0' && c <= '9') {
                digits += c;
            }
        }
        const std::vector<std::string> slips = everySlip(digits);
        const std::string& slip = slips[random() % slips.size()];
        std::size_t k = 0;
        for (char& c : typo) {
            if (c >= '0' && c <= '9') {
                c = slip[k++];
            }
        }
        const auto result = tavrik::runCheck(lines(timecodes), options);
        // A random slip can leave a text on which the check stops early; such a run has no full
        // set of rows to compare.
        if (!result.completed()) {
            continue;
        }
        for (std::size_t row = 0; row < result.intervalRowCount(); ++row) {
            const auto difference =
                tavrik::intervalDifference(result.values[row], result.values[row + 1]);
            // Only backward and long rows are compared. The long way does not look at whether the
            // row itself is bad, so on a normal row it could offer a change where none is wanted.
            if (!tavrik::isBackward(difference) && !tavrik::isLong(difference, options.threshold)) {
                continue;
            }
            const auto suggestion = tavrik::suggestTypo(result, row);
            const auto expected = suggestionTheLongWay(result, row);
            // Comparing optionals makes "no suggestion" a result of its own: both sides must be
            // empty together or hold the same text.
            ASSERT_EQ(suggestion ? std::optional<std::string>(suggestion->text) : std::nullopt,
                      expected)
                << lines(timecodes) << "row " << row << ", threshold " << options.threshold;
            suggested += expected ? 1 : 0;
        }
    }
    EXPECT_GT(suggested, 300);  // the cases reach suggestions, not only their absence
}

tavrik::ExtraFindings extras(const std::string& text, tavrik::ExtraOptions extra,
                             CheckOptions options = {}) {
    const auto result = tavrik::runCheck(text, options);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // has one to return.
    EXPECT_TRUE(result.completed());
    return tavrik::extraFindings(result, extra);
}

struct DensityCase {
    const char* name;
    std::string text;
    std::vector<std::string> messages;
};

class DensityTest : public testing::TestWithParam<DensityCase> {};

// The stretch between two timecodes: a space, `n` letters, CR LF.
std::string stretch(const char* from, const char* to, int n) {
    // The space counts as a character, so n - 1 letters make n in all, while the line end is not
    // counted: n = 25 over one second is exactly 25 a second. n must be at least 1, or the cast
    // would turn a negative number into a huge length.
    return std::string(from) + " " + std::string(static_cast<std::size_t>(n - 1), 'a') + "\r\n" +
           to + " конец.\r\n";
}

TEST_P(DensityTest, ReportsAtTheThresholds) {
    const DensityCase& c = GetParam();
    tavrik::ExtraOptions extra;
    extra.density = true;
    const auto found = extras(c.text, extra);
    std::vector<std::string> messages;
    for (const auto& f : found) {
        EXPECT_EQ(f.kind, ExtraKind::Density);
        // A finding is placed at the timecode that opens its stretch, which in each of these cases
        // is the start of the text.
        EXPECT_EQ(f.byteOffset, 0U);
        EXPECT_EQ(f.line, 1U);
        messages.push_back(f.message);
    }
    EXPECT_EQ(messages, c.messages);
}

// Both limits are themselves allowed: 25 in 1 s and 60 in 30 s pass. The unrounded rate decides,
// so 59 in 30 s, about 1.97, is reported although its message shows 2,0. A low rate counts only
// from 30 s on, which is why 10 characters in 29 s pass.
INSTANTIATE_TEST_SUITE_P(
    Cases, DensityTest,
    testing::Values(DensityCase{"AtMax", stretch("00:00:00", "00:00:01", 25), {}},
                    DensityCase{"AboveMax",
                                stretch("00:00:00", "00:00:01", 26),
                                {"26 симв. за 1 с: 26,0 в секунду, больше 25"}},
                    DensityCase{"AtMin", stretch("00:00:00", "00:00:30", 60), {}},
                    DensityCase{"BelowMinOver30s",
                                stretch("00:00:00", "00:00:30", 59),
                                {"59 симв. за 30 с: 2,0 в секунду, меньше 2"}},
                    DensityCase{"BelowMinUnder30s", stretch("00:00:00", "00:00:29", 10), {}},
                    DensityCase{"Backward", stretch("00:00:10", "00:00:00", 100), {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DensityTest, CountsCharactersNotBytesAndTakesOtherLimits) {
    tavrik::ExtraOptions extra;
    extra.density = true;
    extra.limits.maxCps = 3;
    // "тишина" is 6 characters (12 bytes) plus a space: 7 in 2 s.
    const auto found = extras("x\r\n00:00:00 тишина\r\n00:00:02 а\r\n00:00:03 нет.\r\n", extra);
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0].message, "7 симв. за 2 с: 3,5 в секунду, больше 3");
    EXPECT_EQ(found[0].line, 2U);
    EXPECT_EQ(found[0].column, 1U);
    EXPECT_EQ(found[0].byteOffset, 3U);
}

// The rate is written as printf's "%.1f" writes the quotient, halfway
// tenths included (1/4 is 0,2; 3/20 is 0,1 since the double is below 0,15).
TEST(DensityTest, WritesTheRateAsPrintfRoundsIt) {
    std::string text;
    std::vector<std::pair<int, int>> stretches;
    // Start of the next stretch in seconds. The lengths add up to 187 s and each is used 45 times,
    // so the last start stays below 8415 s, 02:20:15, well before the end mark.
    int at = 0;
    for (const int seconds : {1, 2, 3, 4, 6, 7, 8, 16, 20, 40, 80}) {
        for (int n = 1; n <= 45; ++n) {
            char timecode[16];
            std::snprintf(timecode, sizeof timecode, "%02d:%02d:%02d", at / 3600, at / 60 % 60,
                          at % 60);
            text += std::string(timecode) + " " +
                    std::string(static_cast<std::size_t>(n - 1), 'a') + "\r\n";
            stretches.emplace_back(n, seconds);
            at += seconds;
        }
    }
    text += "23:59:59 конец.\r\n";
    stretches.pop_back();  // the last stretch runs to the end mark, not measured here
    tavrik::ExtraOptions extra;
    extra.density = true;
    // With a limit of 0 each stretch that has a character is reported, so each rate gets written
    // out.
    extra.limits.maxCps = 0;
    CheckOptions options;
    // More than a day, so not even the jump to the end mark counts as a long interval.
    options.threshold = 100000;
    const auto found = extras(text, extra, options);
    // At least and not exactly, because the stretch up to the end mark is reported too. It comes
    // last, so the indexes of the others still match.
    ASSERT_GE(found.size(), stretches.size());
    for (std::size_t i = 0; i < stretches.size(); ++i) {
        const auto [n, seconds] = stretches[i];
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.1f", static_cast<double>(n) / seconds);
        std::replace(rate, rate + sizeof rate, '.', ',');
        const std::string expected = std::to_string(n) + " симв. за " + std::to_string(seconds) +
                                     " с: " + rate + " в секунду, больше 0";
        EXPECT_EQ(found[i].message, expected) << n << " in " << seconds;
    }
}

// The series the density view draws and the findings come from: one point
// per forward interval (a backward one has no rate), its stretch of text
// and its mark, at the limits the findings use.
TEST(DensityTest, SeriesHoldsEachForwardIntervalWithItsStretchAndMark) {
    const std::string text = "00:00:00 " + std::string(25, 'a') + "\r\n" +  // 26 in 1 s
                             "00:00:01 " + std::string(58, 'b') + "\r\n" +  // 59 in 30 s
                             "00:00:31 c\r\n" + "00:00:20 d\r\n" +          // backward
                             "00:00:40 e\r\n";
    const auto result = tavrik::runCheck(text, CheckOptions{});
    ASSERT_TRUE(result.completed());
    const auto series = tavrik::densitySeries(result, tavrik::DensityLimits{});
    ASSERT_EQ(series.size(), 3U);
    EXPECT_EQ(series[0].row, 0U);
    EXPECT_EQ(series[0].entry, 0U);
    // The stretch begins right after the eight bytes of the timecode, with the space, and ends
    // where the next timecode starts.
    EXPECT_EQ(series[0].begin, 8U);
    EXPECT_EQ(series[0].end, text.find("00:00:01"));
    EXPECT_EQ(series[0].characters, 26);
    EXPECT_EQ(series[0].mark, tavrik::DensityMark::Dense);
    EXPECT_EQ(series[1].seconds, 30);
    EXPECT_EQ(series[1].mark, tavrik::DensityMark::Gap);
    // Row 2, from 00:00:31 back to 00:00:20, has no point, so from there on a point's index and
    // its row differ. Code that goes from a point to a row must use the `row` field.
    EXPECT_EQ(series[2].row, 3U);
    // Two characters in 20 s are far below 2 a second, but the interval is shorter than the 30 s a
    // gap needs.
    EXPECT_EQ(series[2].mark, tavrik::DensityMark::None);
    tavrik::ExtraOptions extra;
    extra.density = true;
    const auto found = tavrik::extraFindings(result, extra);
    // Only marked points become findings, and each is placed at the `entry` of its point.
    ASSERT_EQ(found.size(), 2U);
    EXPECT_EQ(found[0].byteOffset, series[0].entry);
    EXPECT_EQ(found[1].byteOffset, series[1].entry);
    // A result built from rows alone brings timecodes and seconds but no text whose characters
    // could be counted, so its series is empty.
    EXPECT_TRUE(
        tavrik::densitySeries(tavrik::CheckResult::fromRows({{"00:00:00", 0}, {"00:00:09", 9}}),
                              tavrik::DensityLimits{})
            .empty());
}

struct FormCase {
    const char* name;
    std::string text;
    tavrik::Separator separator;
    std::vector<std::string> messages;
};

class OtherFormTest : public testing::TestWithParam<FormCase> {};

TEST_P(OtherFormTest, ReportsEachForm) {
    const FormCase& c = GetParam();
    CheckOptions options;
    options.separator = c.separator;
    tavrik::ExtraOptions extra;
    extra.otherForm = true;
    std::vector<std::string> messages;
    for (const auto& f : extras(c.text, extra, options)) {
        EXPECT_EQ(f.kind, ExtraKind::OtherForm);
        // Position and message go into one string, so a case also checks where the form was found.
        messages.push_back(std::to_string(f.line) + ":" + std::to_string(f.column) + " " +
                           f.message);
    }
    EXPECT_EQ(messages, c.messages);
}

const std::string kBase = "00:00:01 а.\r\n00:00:02 б.\r\n";

// Columns count characters, not bytes: "Ещё " is 4 characters, so the timecode after it is at 3:5.
// What counts as another separator depends on the one chosen: a colon is reported in a dot text.
// Several departures in one timecode make one finding that lists them in the order separator,
// hour, milliseconds.
INSTANTIATE_TEST_SUITE_P(
    Cases, OtherFormTest,
    testing::Values(
        FormCase{"OtherSeparator",
                 kBase + "Ещё 00.01.02 тут.\r\n",
                 tavrik::Separator::Colon,
                 {"3:5 тайм-код в другой форме: 00.01.02 (разделитель «.»)"}},
        FormCase{"MixedSeparator",
                 kBase + "00:01-02.",
                 tavrik::Separator::Colon,
                 {"3:1 тайм-код в другой форме: 00:01-02 (разделитель «-»)"}},
        FormCase{"OneDigitHour",
                 kBase + "и 0:01:02.",
                 tavrik::Separator::Colon,
                 {"3:3 тайм-код в другой форме: 0:01:02 (час одной цифрой)"}},
        FormCase{"Milliseconds",
                 kBase + "00:01:02,500 да.",
                 tavrik::Separator::Colon,
                 {"3:1 тайм-код в другой форме: 00:01:02,500 (миллисекунды)"}},
        FormCase{"AllAtOnce",
                 kBase + "1.01.02.250",
                 tavrik::Separator::Colon,
                 {"3:1 тайм-код в другой форме: 1.01.02.250 (разделитель «.», час одной цифрой, "
                  "миллисекунды)"}},
        FormCase{"ColonInADotText",
                 "00.00.01 а.\r\n00.00.02 б. 00:00:03",
                 tavrik::Separator::Dot,
                 {"2:13 тайм-код в другой форме: 00:00:03 (разделитель «:»)"}},
        FormCase{"DatesAndNumbersAreNot",
                 kBase + "01.02.2003 и 12.34.567.8 и 123:45:56 и 10:20",
                 tavrik::Separator::Colon,
                 {}},
        FormCase{"TheChecksOwnTimecodes", kBase + "10:20:30 в.", tavrik::Separator::Colon, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A text of a few megabytes has its density checked on a thread of its own
// beside the other checks: what they find together is what each finds
// alone, merged in text order and placed.
TEST(ExtraFindingsTest, ALongTextFindsWhatEachCheckFindsAlone) {
    std::string text;
    int at = 0;
    for (int i = 0; text.size() < (std::size_t{3} << 20); ++i) {
        char timecode[16];
        // Every 97th timecode mistyped (hours 10 too many), now and then
        // a timecode written with dots, stretches of varying density.
        const int shown = at % 40000 + (i % 97 == 50 ? 36000 : 0);
        std::snprintf(timecode, sizeof timecode, "%02d:%02d:%02d", shown / 3600 % 100,
                      shown / 60 % 60, shown % 60);
        text += timecode;
        text += " ";
        // The short form makes 28 characters with its spaces and the closing word: too dense over
        // 1 s, normal over 2 s. As the steps run from 1 to 5 s, both kinds occur.
        text += std::string(static_cast<std::size_t>(i % 7 == 0 ? 70 : 20), 'a');
        text += i % 13 == 0 ? " 00.01.02 и " : " ";
        text += "слово.\n";
        at += 1 + i % 5;
    }
    const auto result = tavrik::runCheck(text, CheckOptions{});
    ASSERT_TRUE(result.completed());
    tavrik::ExtraOptions all;
    all.typo = all.density = all.otherForm = true;
    const tavrik::ExtraFindings together = tavrik::extraFindings(result, all);

    std::vector<ExtraFinding> apart;
    for (const auto kind : {ExtraKind::Typo, ExtraKind::Density, ExtraKind::OtherForm}) {
        tavrik::ExtraOptions one;
        one.typo = kind == ExtraKind::Typo;
        one.density = kind == ExtraKind::Density;
        one.otherForm = kind == ExtraKind::OtherForm;
        const tavrik::ExtraFindings found = tavrik::extraFindings(result, one);
        // If one check found nothing, the comparison below would hold without testing its part of
        // the merge.
        EXPECT_FALSE(found.empty()) << tavrik::extraKindName(kind);
        apart.insert(apart.end(), found.begin(), found.end());
    }
    // `apart` is grouped by kind, so it is brought into the order expected of the joint run: by
    // place in the text, then by kind where two findings share a place. The stable sort keeps
    // findings equal in both as their own check gave them.
    std::stable_sort(apart.begin(), apart.end(), [](const ExtraFinding& a, const ExtraFinding& b) {
        return a.byteOffset != b.byteOffset ? a.byteOffset < b.byteOffset : a.kind < b.kind;
    });
    // Must stop the test on a difference, since the loop indexes both lists with one counter.
    ASSERT_EQ(together.size(), apart.size());
    for (std::size_t i = 0; i < apart.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(together[i].kind, apart[i].kind);
        EXPECT_EQ(together[i].byteOffset, apart[i].byteOffset);
        EXPECT_EQ(together[i].line, apart[i].line);
        EXPECT_EQ(together[i].column, apart[i].column);
        EXPECT_EQ(together[i].message, apart[i].message);
    }
}

TEST(ExtraKindTest, NamesRoundTrip) {
    for (const auto kind : {ExtraKind::Density, ExtraKind::OtherForm}) {
        EXPECT_EQ(tavrik::extraKindFromName(tavrik::extraKindName(kind)), kind);
    }
    // A name that belongs to no extra kind gives an empty result, not a default kind.
    EXPECT_FALSE(tavrik::extraKindFromName("backward"));
}

}  // namespace

namespace {

class FrameRateTest : public testing::TestWithParam<int> {};

// Frame numbers run from 0 to the rate less one, in the main pattern's
// timecodes and in the fallback's; a recording's positions count frames at
// the same rate.
TEST_P(FrameRateTest, FrameNumbersStayBelowTheRate) {
    const int fps = GetParam();
    CheckOptions options;
    options.frameNumbers = true;
    options.fps = fps;
    // Pads to two digits, as frame numbers are written in a timecode: 5 becomes 05 and 24 stays
    // 24.
    const auto frame = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    const std::string last = frame(fps - 1);
    const std::string over = frame(fps);
    // The same limit is tried on a full timecode with hours, minutes and seconds and on a short
    // one with a single number before the frame.
    for (const std::string& prefix : {std::string("00:00:01:"), std::string("12:")}) {
        const std::string ok = prefix + "00 а.\r\n" + prefix + last + " б.\r\n";
        EXPECT_TRUE(tavrik::runCheck(ok, options).completed()) << ok;
        // At 25 frames a second the second entry ends in 25; the check must stop there, name 24 as
        // the highest number and quote that entry.
        const std::string bad = prefix + "00 а.\r\n" + prefix + over + " б.\r\n";
        const auto result = tavrik::runCheck(bad, options);
        ASSERT_EQ(result.outcome, tavrik::Outcome::FrameNumber) << bad;
        EXPECT_EQ(tavrik::stopMessage(result), "Номер кадра не может быть более " +
                                                   std::to_string(fps - 1) + " [" + prefix + over +
                                                   "]");
    }
    // The last frame of a second read as a moment and written back.
    const std::string lastFrame = "00:00:01:" + last;
    const auto moment = tavrik::timecodeAt(lastFrame, 0, options);
    ASSERT_TRUE(moment);
    // The moment must lie after the start of the frame before. At 25 frames a second that one
    // starts at 1000 + 23 * 1000 / 25 = 1920 ms and the last at 1960 ms.
    EXPECT_GT(moment->milliseconds, 1000 + (fps - 2) * 1000 / fps);
    // Frame starts are not whole milliseconds at each rate: at 30 a second, frame 29 starts at
    // about 1966.67 ms. Cutting that to 1966 and then rounding down again would give frame 28, so
    // reading and writing must round in a way that fits together.
    EXPECT_EQ(tavrik::formatTimecode(moment->milliseconds, options), lastFrame);
}

// Takes the rates from the engine's own list, so a rate added there is tested without a change
// here.
INSTANTIATE_TEST_SUITE_P(Rates, FrameRateTest, testing::ValuesIn(tavrik::kFrameRates));

}  // namespace
