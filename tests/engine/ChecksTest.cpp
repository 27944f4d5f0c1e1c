// The further checks: typo suggestions, speech density, other forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tavrik/checks.h"
#include "tavrik/engine.h"
#include "tavrik/recording.h"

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

struct TypoCase {
    const char* name;
    std::vector<std::string> timecodes;
    std::size_t row;
    std::string expected;  // empty: no suggestion
    std::int32_t threshold = 60;
};

class TypoTest : public testing::TestWithParam<TypoCase> {};

TEST_P(TypoTest, SuggestsTheOneLikelyChange) {
    const TypoCase& c = GetParam();
    CheckOptions options;
    options.threshold = c.threshold;
    const auto result = tavrik::runCheck(lines(c.timecodes), options);
    ASSERT_TRUE(result.completed());
    const auto suggestion = tavrik::suggestTypo(result, c.row);
    if (c.expected.empty()) {
        EXPECT_FALSE(suggestion) << suggestion->text;
    } else {
        ASSERT_TRUE(suggestion);
        EXPECT_EQ(suggestion->text, c.expected);
        EXPECT_EQ(tavrik::typoHint(*suggestion), "возможно, " + c.expected);
    }
}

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

tavrik::ExtraFindings extras(const std::string& text, tavrik::ExtraOptions extra,
                             CheckOptions options = {}) {
    const auto result = tavrik::runCheck(text, options);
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
        EXPECT_EQ(f.byteOffset, 0U);
        EXPECT_EQ(f.line, 1U);
        messages.push_back(f.message);
    }
    EXPECT_EQ(messages, c.messages);
}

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
    extra.limits.maxCps = 0;
    CheckOptions options;
    options.threshold = 100000;
    const auto found = extras(text, extra, options);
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
    EXPECT_EQ(series[0].begin, 8U);
    EXPECT_EQ(series[0].end, text.find("00:00:01"));
    EXPECT_EQ(series[0].characters, 26);
    EXPECT_EQ(series[0].mark, tavrik::DensityMark::Dense);
    EXPECT_EQ(series[1].seconds, 30);
    EXPECT_EQ(series[1].mark, tavrik::DensityMark::Gap);
    EXPECT_EQ(series[2].row, 3U);
    EXPECT_EQ(series[2].mark, tavrik::DensityMark::None);
    tavrik::ExtraOptions extra;
    extra.density = true;
    const auto found = tavrik::extraFindings(result, extra);
    ASSERT_EQ(found.size(), 2U);
    EXPECT_EQ(found[0].byteOffset, series[0].entry);
    EXPECT_EQ(found[1].byteOffset, series[1].entry);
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
        messages.push_back(std::to_string(f.line) + ":" + std::to_string(f.column) + " " +
                           f.message);
    }
    EXPECT_EQ(messages, c.messages);
}

const std::string kBase = "00:00:01 а.\r\n00:00:02 б.\r\n";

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
        EXPECT_FALSE(found.empty()) << tavrik::extraKindName(kind);
        apart.insert(apart.end(), found.begin(), found.end());
    }
    std::stable_sort(apart.begin(), apart.end(), [](const ExtraFinding& a, const ExtraFinding& b) {
        return a.byteOffset != b.byteOffset ? a.byteOffset < b.byteOffset : a.kind < b.kind;
    });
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
    const auto frame = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    const std::string last = frame(fps - 1);
    const std::string over = frame(fps);
    for (const std::string& prefix : {std::string("00:00:01:"), std::string("12:")}) {
        const std::string ok = prefix + "00 а.\r\n" + prefix + last + " б.\r\n";
        EXPECT_TRUE(tavrik::runCheck(ok, options).completed()) << ok;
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
    EXPECT_GT(moment->milliseconds, 1000 + (fps - 2) * 1000 / fps);
    EXPECT_EQ(tavrik::formatTimecode(moment->milliseconds, options), lastFrame);
}

INSTANTIATE_TEST_SUITE_P(Rates, FrameRateTest, testing::ValuesIn(tavrik::kFrameRates));

}  // namespace
