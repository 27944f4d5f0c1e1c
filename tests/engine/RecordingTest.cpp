// Timecodes against a recording: positions written as timecodes, the
// timecode under a place of the text, and timecodes past the recording's end.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tavrik/engine.h"
#include "tavrik/recording.h"
#include "tavrik/textplace.h"

namespace {

using tavrik::CheckOptions;
using tavrik::Separator;

// The frame rate and the interval threshold stay at their defaults.
CheckOptions optionsOf(Separator separator, bool frames) {
    CheckOptions options;
    options.separator = separator;
    options.frameNumbers = frames;
    return options;
}

TEST(Recording, PositionWrittenAsTimecode) {
    struct Case {
        std::int64_t milliseconds;
        Separator separator;
        bool frames;
        std::string expected;
    };
    // Parts of a second are cut off, not rounded: 3'723'999 ms is 01:02:03, and its 0.999 s is
    // frame 24 at 25 a second (24.975). A negative position is written as zero, and hours past 99
    // simply take a third digit.
    const Case cases[] = {
        {0, Separator::Colon, false, "00:00:00"},
        {3'723'999, Separator::Colon, false, "01:02:03"},
        {3'723'999, Separator::Dot, false, "01.02.03"},
        {3'723'999, Separator::Hyphen, false, "01-02-03"},
        {3'723'480, Separator::Colon, true, "01:02:03:12"},  // 0.48 s is frame 12 at 25
        {3'723'999, Separator::Hyphen, true, "01-02-03-24"},
        {-500, Separator::Colon, false, "00:00:00"},
        {100 * 3600 * 1000LL, Separator::Colon, false, "100:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tavrik::formatTimecode(c.milliseconds, optionsOf(c.separator, c.frames)),
                  c.expected)
            << c.milliseconds;
    }
    CheckOptions thirty = optionsOf(Separator::Colon, true);
    // The frame follows the rate of the options: half a second at 30 is frame 15.
    thirty.fps = 30;
    EXPECT_EQ(tavrik::formatTimecode(1'500, thirty), "00:00:01:15");
}

// Two groups are minutes and seconds, and one number is seconds, which may pass 59: "90" is 90'000
// ms. In the full form minutes have to stay below 60, and spaces, signs, a fourth group or an
// empty last one give no value.
TEST(Recording, DurationFromCommandLine) {
    EXPECT_EQ(tavrik::parseDuration("01:02:03"), 3'723'000);
    EXPECT_EQ(tavrik::parseDuration("01.02.03"), 3'723'000);
    EXPECT_EQ(tavrik::parseDuration("59:00"), 3'540'000);
    EXPECT_EQ(tavrik::parseDuration("90"), 90'000);
    for (const char* bad : {"", "1:61:00", "1:2:3:4", "abc", "01:02:", "-5", "1 :02"}) {
        EXPECT_EQ(tavrik::parseDuration(bad), std::nullopt) << bad;
    }
}

TEST(Recording, TimecodeUnderThePlace) {
    const std::string text =
        "00:01:00 Первый абзац.\r\n"
        "Без тайм-кода.\r\n"
        "Второй 00:02:30 и 00:03:00 конец.\r\n";
    const auto options = optionsOf(Separator::Colon, false);
    struct Case {
        std::size_t offset;
        std::optional<std::int64_t> milliseconds;
    };
    const std::size_t second = text.find("00:02:30");
    const std::size_t third = text.find("00:03:00");
    // The timecode sought is the last one that starts at or before the offset. One byte before the
    // third timecode therefore still belongs to the second, however close the third is.
    const Case cases[] = {
        {0, 60'000},                 // on the first character
        {8, 60'000},                 // right after it
        {text.find("Без"), 60'000},  // a line without one: the one before
        {second + 3, 150'000},       // inside
        {third - 1, 150'000},        // between two: the earlier
        {third + 8, 180'000},        // right after the later
        {text.size(), 180'000},      // the very end
    };
    for (const auto& c : cases) {
        const auto moment = tavrik::timecodeAt(text, c.offset, options);
        // Asserted, because the next lines read the moment and would have nothing to read if it
        // were empty.
        ASSERT_EQ(moment.has_value(), c.milliseconds.has_value()) << c.offset;
        EXPECT_EQ(moment->milliseconds, *c.milliseconds) << c.offset;
        // begin and end are byte positions in the whole text; cut out, they must give the timecode
        // as it is written there.
        EXPECT_EQ(text.substr(moment->begin, moment->end - moment->begin),
                  tavrik::formatTimecode(*c.milliseconds, options))
            << c.offset;
    }
    EXPECT_EQ(tavrik::timecodeAt("Нет ни одного.", 5, options), std::nullopt);
    // An invalid time is no moment to play.
    EXPECT_EQ(tavrik::timecodeAt("00:61:00 текст", 3, options), std::nullopt);
    // Another separator is not a timecode of this text.
    EXPECT_EQ(tavrik::timecodeAt("00.01.00 текст", 3, options), std::nullopt);
}

TEST(Recording, FramesCountInTheMoment) {
    const auto options = optionsOf(Separator::Colon, true);
    const std::string text = "Начало 00:00:10:05 текст";
    // The offset points into the middle of the timecode, at its seconds, and still the whole
    // timecode is found.
    const auto moment = tavrik::timecodeAt(text, text.find("10:05"), options);
    ASSERT_TRUE(moment);
    // Frame 5 at 25 a second is 200 ms, on top of the 10 seconds. Below, frame 24 gives 960 ms.
    EXPECT_EQ(moment->milliseconds, 10'200);
    const auto moments = tavrik::timecodeMoments("00:00:01:00 а 00:00:02:24 б", options);
    ASSERT_EQ(moments.size(), 2U);
    EXPECT_EQ(moments[1].milliseconds, 2'960);
}

TEST(Recording, TimecodesPastTheEnd) {
    const std::string text = "00:10:00 а.\r\n00:59:59 б.\r\n01:00:01 в.\r\n00:20:00 г.\r\n";
    const auto result = tavrik::runCheck(text, CheckOptions{});
    ASSERT_TRUE(result.completed());
    // The recording ends at 01:00:00, so 00:59:59 is inside it and 01:00:01 is one second past.
    const auto past = tavrik::pastEnd(result, 3'600'000);
    ASSERT_EQ(past.size(), 1U);
    // Entries count from 0 in the order of the text, so the third timecode is entry 2.
    EXPECT_EQ(past[0].entry, 2U);
    EXPECT_EQ(past[0].byteOffset, text.find("01:00:01"));
    EXPECT_EQ(past[0].message, "Тайм-код 01:00:01 позже конца записи (01:00:00)");
    // At the very end is not past it.
    EXPECT_TRUE(tavrik::pastEnd(result, 3'601'000).empty());
    // An end at zero puts all four timecodes past it.
    EXPECT_EQ(tavrik::pastEnd(result, 0).size(), 4U);
}

// The places of extra findings agree with the check's own.
TEST(Recording, PlacesAgreeWithTheCheck) {
    // Letters of two bytes, a double space and several lines make a walk that counts bytes as
    // characters, or misses a break, disagree with the check.
    const std::string text = "00:00:01 «один.\r\nдва (три\r\n00:00:02 ё»  четыре\r\n";
    const auto result = tavrik::runCheck(text, CheckOptions{});
    ASSERT_TRUE(result.completed());
    // One walker serves all the findings, so the places it keeps between calls are tested too.
    tavrik::PlaceWalker walker(text);
    const auto findings = result.findings();
    // Without findings the loop below would compare nothing and still pass.
    ASSERT_FALSE(findings.empty());
    for (const auto& finding : findings) {
        const auto place = walker.at(finding.byteOffset);
        EXPECT_EQ(place.offset, finding.offset) << finding.byteOffset;
        EXPECT_EQ(place.line, finding.line) << finding.byteOffset;
        EXPECT_EQ(place.column, finding.column) << finding.byteOffset;
    }
    // Backwards walks again from the start.
    EXPECT_EQ(walker.at(0).line, 1U);
    EXPECT_EQ(walker.at(text.size()).line, 4U);
}

}  // namespace
