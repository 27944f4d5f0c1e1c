// Whole checks: interval rows, check counters, stops, progress and odd inputs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ReferenceModel.h"
#include "SplitTexts.h"
#include "rows.h"
#include "scan.h"
#include "tavrik/engine.h"

namespace {

using tavrik::CheckOptions;
using tavrik::CheckResult;
using tavrik::Outcome;
using tavrik::RowKind;

std::string lines(const std::vector<std::string>& timecodes) {
    std::string text;
    for (const auto& t : timecodes) {
        text += "[" + t + "] Реплика.\r\n";
    }
    return text;
}

struct CounterCase {
    const char* name;
    std::vector<std::string> timecodes;
    std::int32_t threshold;
    std::vector<std::int64_t> differences;
    std::int64_t backward;
    std::int64_t longCount;
};

// Test names instead of raw bytes in the listings.
void PrintTo(const CounterCase& c, std::ostream* os) {
    *os << c.name;
}

class Counters : public testing::TestWithParam<CounterCase> {};

TEST_P(Counters, CountBackwardAndLongIntervals) {
    const CounterCase& c = GetParam();
    CheckOptions options;
    options.threshold = c.threshold;
    const CheckResult result = tavrik::runCheck(lines(c.timecodes), options);
    ASSERT_EQ(result.outcome, Outcome::Completed);
    ASSERT_EQ(result.intervalRowCount(), c.differences.size());
    for (std::size_t r = 0; r < c.differences.size(); ++r) {
        EXPECT_EQ(result.difference(r), c.differences[r]) << "row " << r;
        EXPECT_EQ(result.cell(r, 4), std::to_string(c.differences[r]));
        EXPECT_EQ(result.rowKind(r), RowKind::Interval);
    }
    EXPECT_EQ(result.backwardCount, c.backward);
    EXPECT_EQ(result.longCount, c.longCount);
}

INSTANTIATE_TEST_SUITE_P(
    Threshold, Counters,
    testing::Values(
        CounterCase{"LongAt60", {"00:00:10", "00:01:20"}, 60, {70}, 0, 1},
        CounterCase{"NotLongAt70", {"00:00:10", "00:01:20"}, 70, {70}, 0, 0},
        CounterCase{"LongAt69", {"00:00:10", "00:01:20"}, 69, {70}, 0, 1},
        CounterCase{"EqualIsNotLong", {"00:00:00", "00:01:00", "00:02:01"}, 60, {60, 61}, 0, 1},
        CounterCase{"Backward", {"00:05:00", "00:04:00"}, 60, {-60}, 1, 0},
        CounterCase{"EqualTimecodes", {"00:05:00", "00:05:00"}, 60, {0}, 0, 0},
        CounterCase{"NegativeThreshold",
                    {"00:00:10", "00:00:10", "00:00:07", "00:00:02", "00:00:03"},
                    -5,
                    {0, -3, -5, 1},
                    2,
                    3},
        CounterCase{"NoWrapAtMidnight", {"23:59:50", "00:00:10"}, 60, {-86380}, 1, 0},
        CounterCase{"MinimumThreshold", {"00:00:00", "23:59:59"}, INT32_MIN, {86399}, 0, 1},
        CounterCase{"MaximumThreshold", {"00:00:00", "23:59:59"}, INT32_MAX, {86399}, 0, 0},
        CounterCase{"ThreeEntriesTwoRows", {"00:00:01", "00:00:05", "00:00:02"}, 2, {4, -3}, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IntervalRows, CellsShowTimecodesValuesAndDifference) {
    const CheckResult result = tavrik::runCheck("[00:00:10] А.\r\n[00:01:20] Б.\r\n", {});
    ASSERT_EQ(result.rowCount(), 1U);
    const std::vector<std::string> row = {result.cell(0, 0), result.cell(0, 1), result.cell(0, 2),
                                          result.cell(0, 3), result.cell(0, 4)};
    EXPECT_EQ(row, (std::vector<std::string>{"00:00:10", "00:01:20", "10", "80", "70"}));
}

TEST(IntervalRows, FallbackAfterASingleMainMatch) {
    const CheckResult result = tavrik::runCheck("Всего один 12:34:56 тайм-код.", {});
    ASSERT_EQ(result.outcome, Outcome::Completed);
    ASSERT_EQ(result.intervalRowCount(), 1U);
    EXPECT_EQ(result.cell(0, 0), "12:34:56");
    EXPECT_EQ(result.cell(0, 1), "12:34");
    EXPECT_EQ(result.cell(0, 2), "45296");
    EXPECT_EQ(result.cell(0, 3), "754");
    EXPECT_EQ(result.cell(0, 4), "-44542");
    EXPECT_EQ(result.backwardCount, 1);
}

TEST(IntervalRows, DotAndHyphenWithFrameNumbers) {
    for (const auto& [separator, text] :
         {std::pair{tavrik::Separator::Dot, "00.00.10.05 00.00.20.05 00.00.40.05"},
          std::pair{tavrik::Separator::Hyphen, "00-00-10-05 00-00-20-05 00-00-40-05"}}) {
        CheckOptions options;
        options.separator = separator;
        options.frameNumbers = true;
        const CheckResult result = tavrik::runCheck(text, options);
        ASSERT_EQ(result.outcome, Outcome::Completed) << text;
        EXPECT_EQ(result.values, (tavrik::EntryValues{10, 20, 40}));
        EXPECT_EQ(result.cell(1, 1), std::string(text).substr(24, 11));
        EXPECT_EQ(result.cell(1, 4), "20");
    }
}

TEST(InvalidTime, LeavesNothingBehind) {
    std::vector<int> progress;
    const CheckResult result = tavrik::runCheck("00:00:10 00:00:20 00:00:05 24:00:00 00:61:00", {},
                                                [&](int percent) { progress.push_back(percent); });
    EXPECT_EQ(result.outcome, Outcome::InvalidTime);
    EXPECT_EQ(result.stopText, "24:00:00");  // the first failing entry in list order
    EXPECT_EQ(tavrik::stopMessage(result), "'24:00:00' is not a valid time");
    EXPECT_EQ(result.timecodeCount(), 5U);
    EXPECT_TRUE(result.values.empty());
    EXPECT_EQ(result.rowCount(), 0U);
    EXPECT_EQ(result.backwardCount, 0);
    EXPECT_EQ(result.longCount, 0);
    EXPECT_EQ(result.rowCount(), 0U);
    EXPECT_EQ(progress, (std::vector<int>{20, 40, 60}));
}

TEST(InvalidTime, FallbackEntryIsReportedWithItsPrefix) {
    const CheckResult result = tavrik::runCheck("Только 12:34:56:78 здесь", {});
    EXPECT_EQ(result.outcome, Outcome::InvalidTime);
    EXPECT_EQ(result.stopText, "00:56:78");
}

struct ProgressCase {
    const char* name;
    std::string text;
    bool frames;
    std::vector<int> expected;
};

// Test names instead of raw bytes in the listings.
void PrintTo(const ProgressCase& c, std::ostream* os) {
    *os << c.name;
}

class Progress : public testing::TestWithParam<ProgressCase> {};

TEST_P(Progress, ReportsTheStagesInOrder) {
    const ProgressCase& c = GetParam();
    CheckOptions options;
    options.frameNumbers = c.frames;
    std::vector<int> seen;
    tavrik::runCheck(c.text, options, [&](int percent) { seen.push_back(percent); });
    EXPECT_EQ(seen, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Stages, Progress,
    testing::Values(
        ProgressCase{"Completed", "00:00:01 00:00:02", false, {20, 40, 60, 80, 90}},
        ProgressCase{"CompletedAfterFallback", "01:00 02:30", false, {20, 20, 40, 60, 80, 90}},
        ProgressCase{"TooFew", "нет", false, {20, 20}},
        ProgressCase{"FrameNumber", "00:00:01:30 00:00:02:00", true, {20, 40}},
        ProgressCase{"FramesPass", "00:00:01:20 00:00:02:00", true, {20, 40, 60, 80, 90}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Rows, OutOfRangeAccessIsHarmless) {
    const CheckResult result = tavrik::runCheck("00:00:01 00:00:02 ab\r\n", {});
    ASSERT_EQ(result.rowCount(), 2U);
    EXPECT_EQ(result.rowKind(1), RowKind::NoEndMark);
    EXPECT_EQ(result.cell(1, 0), ":02 ab");
    EXPECT_EQ(result.cell(1, 1), "Нет знака");
    EXPECT_EQ(result.cell(1, 4), "");
    EXPECT_FALSE(result.difference(1).has_value());
    EXPECT_EQ(result.cell(2, 0), "");
    EXPECT_EQ(result.cell(0, 5), "");
    EXPECT_EQ(result.cell(0, -1), "");
    EXPECT_THROW(result.rowKind(2), std::out_of_range);
}

// Odd inputs never crash a check and never leave a half-filled result.
TEST(OddInput, NeverCrashes) {
    std::vector<std::string> texts = {"",
                                      "\n",
                                      "\r",
                                      "\r\n",
                                      "\n\n\n",
                                      "00:00:01\n00:00:02\n",
                                      "00:00:01 00:00:02 \xC2",
                                      "00:00:01 00:00:02\r\n\xE2\x80",
                                      "\x80\x80\r\n00:00:01 00:00:02(\xF0\x9F\r\n",
                                      "«\n«\n00:00:01 00:00:02 »\xC2",
                                      std::string("00:00:01\0 00:00:02\0\r\n", 22)};
    std::mt19937 random(12345);
    const char alphabet[] = "0123:.-  \r\n()\xC2\xAB\xBB\xE2\x80\xA6\xD0\x96\xFF\x80";
    for (int i = 0; i < 400; ++i) {
        std::string text;
        const std::size_t length = random() % 200;
        for (std::size_t k = 0; k < length; ++k) {
            text += alphabet[random() % (sizeof(alphabet) - 1)];
        }
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        for (const auto separator :
             {tavrik::Separator::Colon, tavrik::Separator::Dot, tavrik::Separator::Hyphen}) {
            for (const bool frames : {false, true}) {
                CheckOptions options{separator, frames, static_cast<std::int32_t>(random())};
                const CheckResult result = tavrik::runCheck(text, options);
                if (!result.completed()) {
                    EXPECT_EQ(result.rowCount(), 0U);
                    EXPECT_FALSE(tavrik::stopMessage(result).empty());
                    continue;
                }
                EXPECT_EQ(result.values.size(), result.timecodeCount());
                // Interval rows have all five cells, the others only two.
                for (std::size_t row = 0; row < result.rowCount(); ++row) {
                    const bool interval = row < result.intervalRowCount();
                    EXPECT_EQ(result.cell(row, 4).empty(), !interval);
                    EXPECT_EQ(result.cell(row, 1).empty(), false);
                }
                const auto rows = tavrik::summarize(result);
                EXPECT_EQ(rows[tavrik::kSummaryBackward].number,
                          std::to_string(result.backwardCount));
                EXPECT_EQ(rows[tavrik::kSummaryNoEndMark].number,
                          std::to_string(result.scan.noEndMark));
            }
        }
    }
}

}  // namespace

namespace {

// The whole check against the literal reference model on random texts made
// of timecode pieces, marks, spaces and line breaks, under every option.
void agreeOnRandomTexts(unsigned seed) {
    const std::vector<std::string> tokens = {
        "00:00:10", "12:34", "23:59:59", "00.00.05", "01-02-03", "24:00:00", ":", ".", "-",
        "7",        "0",     "  ",       " ",        "\r\n",     "\n",       "(", ")", "«",
        "»",        "…",     "а",        "😀",        "\xC2",     "\x80",     "!", "x"};
    std::mt19937 random(seed);
    for (int iteration = 0; iteration < 3000; ++iteration) {
        std::string text;
        const std::size_t count = random() % 40;
        for (std::size_t k = 0; k < count; ++k) {
            text += tokens[random() % tokens.size()];
        }
        const auto separator = static_cast<tavrik::Separator>(random() % 3);
        const CheckOptions options{separator, random() % 4 == 0,
                                   static_cast<std::int32_t>(random() % 200) - 50};
        ASSERT_EQ(reference::compare(text, options), "") << testing::PrintToString(text);
    }
}

TEST(WholeCheck, AgreesWithTheReferenceModel) {
    agreeOnRandomTexts(4242);
}

// A large text is read in two parts at once, split at a group of 4 KiB near
// its middle; here every text of two groups or more is. The second part's
// timecodes, rows, counts and marks must join the first part's as if one
// pass had read the whole text: random texts of 8 to 28 KiB, dense enough
// in timecodes, marks and line breaks that all of them meet the split.
TEST(WholeCheck, TextReadInTwoPartsAgreesWithTheReferenceModel) {
    using tavrik::detail::PassCode;
    struct PortableAfter {
        PortableAfter() = default;
        ~PortableAfter() { tavrik::detail::usePassCode(PassCode::Portable); }
        PortableAfter(const PortableAfter&) = delete;
        PortableAfter& operator=(const PortableAfter&) = delete;
    } portable;
    const splitting::EveryTextSplit split;
    std::mt19937 random(5151);
    for (const PassCode code : {PassCode::Scalar, PassCode::Portable}) {
        tavrik::detail::usePassCode(code);
        for (int iteration = 0; iteration < 60; ++iteration) {
            const std::string text = splitting::denseText(random);
            const auto separator = static_cast<tavrik::Separator>(random() % 3);
            const CheckOptions options{separator, random() % 4 == 0,
                                       static_cast<std::int32_t>(random() % 200) - 50};
            ASSERT_EQ(reference::compare(text, options), "")
                << "code " << static_cast<int>(code) << ": " << testing::PrintToString(text);
        }
    }
}

// The same with each mask code, the portable one and the table byte by
// byte.
TEST(WholeCheck, NarrowerPassesAgreeWithTheReferenceModel) {
    using tavrik::detail::PassCode;
    struct Chosen {
        explicit Chosen(PassCode code) { tavrik::detail::usePassCode(code); }
        ~Chosen() { tavrik::detail::usePassCode(PassCode::Portable); }
        Chosen(const Chosen&) = delete;
        Chosen& operator=(const Chosen&) = delete;
    };
    {
        SCOPED_TRACE("portable pass");
        const Chosen chosen(PassCode::Portable);
        agreeOnRandomTexts(4444);
    }
    {
        SCOPED_TRACE("scalar pass");
        const Chosen chosen(PassCode::Scalar);
        agreeOnRandomTexts(4545);
    }
}

// Texts where matches of the main pattern overlap and follow each other
// closely, many to a block of 64 bytes and hundreds in a row: the leftmost,
// non-overlapping ones must be taken, with every mask code.
TEST(WholeCheck, DenseTimecodesAgreeWithTheReferenceModel) {
    using tavrik::detail::PassCode;
    struct Case {
        std::string_view piece;
        int repeat;
        CheckOptions options;
    };
    const Case cases[] = {
        {"00:00:", 800, {}},
        {"12:34:56", 700, {}},
        {"01:02:03:04:", 500, {}},
        {"01:02:03:04:", 500, {tavrik::Separator::Colon, true, 60}},
        {"9:59:59:5", 600, {}},
        {"12:34:567:", 600, {}},
        {"00:00:000:", 600, {tavrik::Separator::Colon, true, 60}},
        {"10.20.30.40 ", 400, {tavrik::Separator::Dot, true, 60}},
        {"00-00-00-\r\n", 600, {tavrik::Separator::Hyphen, false, 60}},
    };
    for (const PassCode code : {PassCode::Scalar, PassCode::Portable}) {
        tavrik::detail::usePassCode(code);
        for (const Case& c : cases) {
            std::string text;
            for (int k = 0; k < c.repeat; ++k) {
                text += c.piece;
            }
            for (const std::size_t shift : {0, 1, 5, 63}) {
                const std::string shifted = std::string(shift, 'a') + text;
                ASSERT_EQ(reference::compare(shifted, c.options), "")
                    << c.piece << " shifted by " << shift << ", code " << static_cast<int>(code);
            }
        }
    }
    tavrik::detail::usePassCode(PassCode::Portable);
}

}  // namespace

namespace {

// Paragraph-end places are kept in four bytes each, the high bits as the
// indices where they step up: places past 4 GiB, also several steps at
// once, must come back whole.
TEST(Rows, PlaceListKeepsPlacesPast4GiB) {
    const std::uint64_t g = std::uint64_t{1} << 32;
    const std::vector<std::uint64_t> places = {0, 5, g - 1, g, g + 7, 3 * g + 1, 3 * g + 2, 5 * g};
    tavrik::detail::PlaceList list;
    for (const std::uint64_t place : places) {
        list.push_back(place);
    }
    ASSERT_EQ(list.size(), places.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
        EXPECT_EQ(list[i], places[i]) << i;
    }
}

// The places that read() of `list` gives wrong: the whole list at once, and
// runs of several lengths from starts around a group's ends and the middle.
std::size_t wrongReads(const tavrik::detail::PlaceList& list,
                       const std::vector<std::uint64_t>& places) {
    std::size_t wrong = 0;
    std::vector<std::uint64_t> out(places.size());
    list.read(0, places.size(), out.data());
    for (std::size_t i = 0; i < places.size(); ++i) {
        wrong += out[i] == places[i] ? 0 : 1;
    }
    for (const std::size_t start : {std::size_t{1}, std::size_t{63}, std::size_t{64},
                                    std::size_t{65}, std::size_t{130}, places.size() / 2}) {
        for (const std::size_t run : {std::size_t{1}, std::size_t{70}, places.size()}) {
            if (start >= places.size()) {
                continue;
            }
            const std::size_t n = std::min(run, places.size() - start);
            list.read(start, n, out.data());
            for (std::size_t i = 0; i < n; ++i) {
                wrong += out[i] == places[start + i] ? 0 : 1;
            }
        }
    }
    return wrong;
}

// Places in groups of 64, each as its distance from a guess in 0, 1, 2, 4
// or 8 bytes, the guess stepping evenly where the places do: every shape of list must read back
// whole at every length around a group's end, also once the group bytes fill more than a chunk, and
// after the list was moved.
TEST(Rows, PlaceListKeepsEveryShapeOfPlaces) {
    const std::uint64_t g = std::uint64_t{1} << 32;
    struct Shape {
        const char* name;
        std::uint64_t (*place)(std::size_t i, std::mt19937_64& random);
    };
    const Shape shapes[] = {
        {"every 3 bytes", [](std::size_t i, std::mt19937_64&) -> std::uint64_t { return 3 * i; }},
        {"every 10 bytes", [](std::size_t i, std::mt19937_64&) -> std::uint64_t { return 10 * i; }},
        {"every 1000 bytes",
         [](std::size_t i, std::mt19937_64&) -> std::uint64_t { return 1000 * i; }},
        {"every 100 kB",
         [](std::size_t i, std::mt19937_64&) -> std::uint64_t { return 100000 * i; }},
        {"past 4 GiB",
         [](std::size_t i, std::mt19937_64&) -> std::uint64_t { return g + i * 3 * g; }},
        {"gaps of every size",
         [](std::size_t i, std::mt19937_64& random) -> std::uint64_t {
             return i * (g / 8) + random() % (std::uint64_t{1} << (random() % 30));
         }},
        {"every 10 bytes, some a byte late",
         [](std::size_t i, std::mt19937_64&) -> std::uint64_t {
             return 10 * i + (i % 7 == 3 ? 1 : 0);
         }},
        {"every 10 bytes, some a byte early",
         [](std::size_t i, std::mt19937_64&) -> std::uint64_t {
             return 10 * i - (i % 7 == 3 ? 1 : 0);
         }},
        {"in no order",
         [](std::size_t, std::mt19937_64& random) -> std::uint64_t { return random(); }},
        {"one far, then near",
         [](std::size_t i, std::mt19937_64&) -> std::uint64_t { return i == 0 ? 5 * g : 7 * i; }},
    };
    for (const Shape& shape : shapes) {
        for (const std::size_t count :
             {std::size_t{0}, std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65},
              std::size_t{200}, std::size_t{300000}}) {
            std::mt19937_64 random(count);
            std::vector<std::uint64_t> places;
            tavrik::detail::PlaceList list;
            for (std::size_t i = 0; i < count; ++i) {
                places.push_back(shape.place(i, random));
                list.push_back(places.back());
            }
            tavrik::detail::PlaceList moved = std::move(list);
            EXPECT_TRUE(list.empty());  // NOLINT(bugprone-use-after-move): moved from
            ASSERT_EQ(moved.size(), count) << shape.name;
            std::size_t wrong = 0;
            for (std::size_t i = 0; i < count; ++i) {
                wrong += moved[i] == places[i] ? 0 : 1;
            }
            EXPECT_EQ(wrong, 0U) << shape.name << ", " << count << " places";
            EXPECT_EQ(wrongReads(moved, places), 0U) << shape.name << ", " << count << " places";
        }
    }
}

// The pass pushes a block's rows as a bit mask: every set bit, in order,
// whichever group it lands in, also when the mask's first place is below
// the block's start.
TEST(Rows, PlaceListTakesRowsAsBitMasks) {
    const std::uint64_t all = ~std::uint64_t{0};
    const std::pair<std::uint64_t, std::uint64_t> masks[] = {
        {0, 0},     {4, std::uint64_t{0} - 2}, {all, 62}, {0x8000000000000001, 126},
        {all, 190}, {0x5555555555555555, 254}, {1, 1000}, {all, 1062}};
    std::vector<std::uint64_t> places;
    tavrik::detail::PlaceList list;
    for (const auto& [bits, at] : masks) {
        for (int i = 0; i < 64; ++i) {
            if ((bits >> i & 1U) != 0) {
                places.push_back(at + static_cast<std::uint64_t>(i));
            }
        }
        list.pushBits(bits, at);
        list.push_back(places.empty() ? 0 : places.back() + 1);
        places.push_back(places.empty() ? 0 : places.back() + 1);
    }
    ASSERT_EQ(list.size(), places.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
        EXPECT_EQ(list[i], places[i]) << i;
    }
}

// A split pass joins its halves' lists: the joined list must read back
// every place in order, wherever the first list stopped in its group, and
// take further places after the join; the appended list is left empty.
TEST(Rows, AppendedPlaceListsReadBackInOrder) {
    struct Join {
        std::vector<std::size_t> counts;  // of each list, joined in this order
        std::uint64_t gap;                // the largest gap between places
    };
    const Join joins[] = {
        {{0, 0, 5}, 3},        {{1, 0, 0}, 3},
        {{64, 64, 1}, 3},      {{63, 65, 70}, 300},
        {{130, 1, 63, 64}, 3}, {{5, 70000, 3}, 1000},
        {{0, 129, 0, 2}, 3},   {{100000, 300000, 10}, std::uint64_t{1} << 40},
        {{70, 200, 3}, 1},
    };
    for (const Join& join : joins) {
        std::mt19937_64 random(join.counts.size());
        std::vector<std::uint64_t> places;
        std::uint64_t place = 0;
        tavrik::detail::PlaceList joined;
        for (const std::size_t count : join.counts) {
            tavrik::detail::PlaceList part;
            for (std::size_t i = 0; i < count; ++i) {
                place += 1 + random() % join.gap;
                places.push_back(place);
                part.push_back(place);
            }
            joined.append(std::move(part));
            EXPECT_TRUE(part.empty());  // NOLINT(bugprone-use-after-move): appended
        }
        for (int i = 0; i < 70; ++i) {
            place += 1 + random() % join.gap;
            places.push_back(place);
            joined.push_back(place);
        }
        ASSERT_EQ(joined.size(), places.size()) << join.counts.size();
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < places.size(); ++i) {
            wrong += joined[i] == places[i] ? 0 : 1;
        }
        EXPECT_EQ(wrong, 0U) << places.size() << " places";
        EXPECT_EQ(wrongReads(joined, places), 0U) << places.size() << " places";
    }
}

// Lists that are themselves joined (four quarters joined in pairs, then the
// pairs) read back the same.
TEST(Rows, JoinedPlaceListsJoinAgain) {
    std::vector<std::uint64_t> places;
    tavrik::detail::PlaceList pairs[2];
    for (int quarter = 0; quarter < 4; ++quarter) {
        tavrik::detail::PlaceList list;
        for (int i = 0; i < 100 + 37 * quarter; ++i) {
            places.push_back(places.empty() ? 7 : places.back() + 1 + places.size() % 3);
            list.push_back(places.back());
        }
        pairs[quarter / 2].append(std::move(list));
    }
    pairs[0].append(std::move(pairs[1]));
    ASSERT_EQ(pairs[0].size(), places.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
        EXPECT_EQ(pairs[0][i], places[i]) << i;
    }
    EXPECT_EQ(wrongReads(pairs[0], places), 0U);
}

// Rows go into a first chunk that starts small and doubles, then becomes a
// whole chunk, then into further chunks: every row must read back at every
// size around those steps, also after the list was moved.
template <typename T>
void chunkedVectorKeepsRows() {
    using List = tavrik::detail::ChunkedVector<T>;
    const std::size_t first = List::kFirstBytes / sizeof(T);
    const std::size_t small = List::kSmallBytes / sizeof(T);
    const std::size_t chunk = List::kChunk;
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, first, first + 1, small,
                                    small + 1, chunk - 1, chunk, chunk + 1, 2 * chunk + 3}) {
        List list;
        for (std::size_t i = 0; i < count; ++i) {
            list.push_back(static_cast<T>(i * 2654435761U));
        }
        List moved = std::move(list);
        EXPECT_TRUE(list.empty()) << count;  // NOLINT(bugprone-use-after-move): moved from
        ASSERT_EQ(moved.size(), count);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < count; ++i) {
            wrong += moved[i] == static_cast<T>(i * 2654435761U) ? 0 : 1;
        }
        EXPECT_EQ(wrong, 0U) << count;
        list.push_back(7);  // a moved-from list starts afresh
        EXPECT_EQ(list.size(), 1U);
        EXPECT_EQ(list[0], T{7});
    }
}

// Joined lists: the second's rows after the first's, whatever chunk each
// list ends in.
TEST(Rows, AppendedChunkedVectorsKeepEveryRow) {
    using List = tavrik::detail::ChunkedVector<std::uint64_t>;
    const std::size_t small = List::kSmallBytes / sizeof(std::uint64_t);
    const std::size_t chunk = List::kChunk;
    const std::pair<std::size_t, std::size_t> joins[] = {
        {0, 5}, {5, 0}, {3, chunk + 5}, {chunk - 1, chunk + 2}, {small + 1, 2 * chunk}, {chunk, 1}};
    for (const auto& [first, second] : joins) {
        List a;
        List b;
        for (std::size_t i = 0; i < first + second; ++i) {
            (i < first ? a : b).push_back(i * 2654435761U);
        }
        a.append(std::move(b));
        EXPECT_TRUE(b.empty());  // NOLINT(bugprone-use-after-move): appended
        a.push_back(7);
        ASSERT_EQ(a.size(), first + second + 1);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < first + second; ++i) {
            wrong += a[i] == i * 2654435761U ? 0 : 1;
        }
        EXPECT_EQ(wrong, 0U) << first << " + " << second;
        EXPECT_EQ(a[first + second], 7U);
    }
}

TEST(Rows, ChunkedVectorKeepsRowsAcrossItsChunks) {
    chunkedVectorKeepsRows<std::uint32_t>();
    chunkedVectorKeepsRows<std::uint64_t>();
}

// Large buffers start on a huge page and hold every byte asked for.
TEST(Rows, LargeBuffersAreAlignedToHugePages) {
    for (const std::size_t bytes : {std::size_t{1}, tavrik::kHugePage - 1, tavrik::kHugePage,
                                    tavrik::kHugePage + 1, 5 * tavrik::kHugePage + 3}) {
        auto* memory = static_cast<unsigned char*>(tavrik::allocateLarge(bytes));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % tavrik::kHugePage, 0U) << bytes;
        std::memset(memory, 0xA5, bytes);
        EXPECT_EQ(memory[bytes - 1], 0xA5) << bytes;
        tavrik::freeLarge(memory, bytes);
    }
}

}  // namespace
