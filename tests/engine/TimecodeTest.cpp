// Timecode values: the time-of-day rule, entry values and the frame-number check.
// The tables run through the very function a check converts its entries with
// (quick path first, the time-of-day rule for the rest), and every case also
// shows that the quick path, where it answers, agrees with the rule.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "tavrik/engine.h"
#include "timecode.h"

namespace {

using tavrik::CheckOptions;
using tavrik::Outcome;
using tavrik::Separator;

// The entry value as a check computes it, and the text the rule rejected.
struct Converted {
    // Seconds since midnight, or empty when the time-of-day rule rejected the entry.
    std::optional<std::int32_t> seconds;
    std::string rejected;
};

Converted convert(std::string_view entry, const CheckOptions& options) {
    // rejected is a view and owns no bytes, so its text is copied into a string on return, before
    // storage goes away with this function.
    std::string storage;
    std::string_view rejected;
    const auto seconds = tavrik::detail::entrySeconds(entry, options, storage, rejected);
    // The quick path, where it answers, gives what the general rule gives.
    if (const auto quick = tavrik::detail::quickEntrySeconds(entry, options)) {
        std::string general;
        EXPECT_EQ(quick,
                  tavrik::detail::parseTimeOfDay(tavrik::detail::ruleText(entry, options, general)))
            << "quick and general paths differ on " << entry;
    }
    // The rejected text is taken only on failure; on success the field stays empty, which the
    // tables expect as "".
    return {seconds, seconds ? std::string() : std::string(rejected)};
}

struct TimeCase {
    std::string text;
    std::optional<std::int32_t> seconds;  // nullopt: rejected
    std::string reported;                 // the text in the error message
};

void PrintTo(const TimeCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

// The time-of-day rule as the default options (colon, no frame numbers) use it.
class TimeRule : public testing::TestWithParam<TimeCase> {};

TEST_P(TimeRule, ConvertsOrRejects) {
    const TimeCase& c = GetParam();
    const Converted converted = convert(c.text, {});
    // Both fields need comparing: the empty text is rejected with an empty report, so the report
    // alone would look like success.
    EXPECT_EQ(converted.seconds, c.seconds) << c.text;
    EXPECT_EQ(converted.rejected, c.reported) << c.text;
}

// The five-character texts here are read with "00:" in front: "59:59" becomes 59 minutes 59
// seconds, 3599, and "1:2:3" becomes four groups and fails. Shorter "12:3" gets no such prefix and
// means hours and minutes: 43200 + 180 = 43380. Spaces around a group are accepted, a tab is not.
// Extra leading zeros do no harm, but a number too large for the result is rejected, not wrapped.
// The report shows the text after the prefix was added.
INSTANTIATE_TEST_SUITE_P(
    Bounds, TimeRule,
    testing::Values(TimeCase{"00:00:00", 0, ""}, TimeCase{"23:59:59", 86399, ""},
                    TimeCase{"24:00:00", std::nullopt, "24:00:00"},
                    TimeCase{"12:60:00", std::nullopt, "12:60:00"},
                    TimeCase{"00:00:60", std::nullopt, "00:00:60"}, TimeCase{"59:59", 3599, ""},
                    TimeCase{"60:00", std::nullopt, "00:60:00"},
                    TimeCase{"12:75", std::nullopt, "00:12:75"}, TimeCase{"12", 43200, ""},
                    TimeCase{"1:2:03", 3723, ""}, TimeCase{"1:2:3", std::nullopt, "00:1:2:3"},
                    TimeCase{"12:3", 43380, ""}, TimeCase{" 12 : 30 : 15  ", 45015, ""},
                    TimeCase{"007:000:009", 7 * 3600 + 9, ""}, TimeCase{"12:", std::nullopt, "12:"},
                    TimeCase{"12:30:", std::nullopt, "12:30:"},
                    TimeCase{"12:30:15:10", std::nullopt, "12:30:15:10"},
                    TimeCase{"12:30:15x", std::nullopt, "12:30:15x"},
                    TimeCase{"", std::nullopt, ""}, TimeCase{":30", std::nullopt, ":30"},
                    TimeCase{"99999999999:00:00", std::nullopt, "99999999999:00:00"},
                    TimeCase{"12\t:30:00", std::nullopt, "12\t:30:00"}));

// entry is written with the option's own separator, while reported holds the text the rule saw:
// "00.12.75" is reported as "00:12:75".
struct EntryCase {
    std::string entry;
    Separator separator;
    // With frame numbers on, the last three characters are cut before the time is read.
    bool frames;
    std::optional<std::int32_t> seconds;
    std::string reported;
};

void PrintTo(const EntryCase& c, std::ostream* os) {
    *os << '"' << c.entry << "\" separator " << std::string(1, tavrik::separatorChar(c.separator))
        << (c.frames ? " with frame numbers" : "");
}

class EntryValue : public testing::TestWithParam<EntryCase> {};

TEST_P(EntryValue, FollowsTheOptions) {
    const EntryCase& c = GetParam();
    CheckOptions options;
    options.separator = c.separator;
    options.frameNumbers = c.frames;
    const Converted converted = convert(c.entry, options);
    EXPECT_EQ(converted.seconds, c.seconds) << c.entry;
    EXPECT_EQ(converted.rejected, c.reported) << c.entry;
}

// With frames on, "12:20" loses ":20" and the remaining "12" is read as hours, 43200; with frames
// off, "12:34" is minutes and seconds, 12 * 60 + 34 = 754. A frame of 99 does not matter in this
// conversion: the limit of 24 is tested separately, over a whole check. The report has the frame
// already removed, as in "25:00:00".
INSTANTIATE_TEST_SUITE_P(
    Table, EntryValue,
    testing::Values(EntryCase{"12:34:56", Separator::Colon, false, 45296, ""},
                    EntryCase{"12:34", Separator::Colon, false, 754, ""},
                    EntryCase{"01.02.03", Separator::Dot, false, 3723, ""},
                    EntryCase{"01.02", Separator::Dot, false, 62, ""},
                    EntryCase{"01.02.03.04", Separator::Dot, true, 3723, ""},
                    EntryCase{"00-00-40-05", Separator::Hyphen, true, 40, ""},
                    EntryCase{"10:00:05:99", Separator::Colon, true, 36005, ""},
                    EntryCase{"12:20", Separator::Colon, true, 43200, ""},
                    EntryCase{"25:00:00:10", Separator::Colon, true, std::nullopt, "25:00:00"},
                    EntryCase{"00.12.75", Separator::Dot, false, std::nullopt, "00:12:75"},
                    EntryCase{"12-75", Separator::Hyphen, false, std::nullopt, "00:12:75"},
                    EntryCase{"56:78", Separator::Colon, false, std::nullopt, "00:56:78"},
                    // The colon is always the time separator, whatever the option.
                    EntryCase{"01.02:03", Separator::Hyphen, false, std::nullopt, "01.02:03"}));

// Characters are counted, not bytes: "«ab»cd" loses "»cd", which is four bytes of UTF-8. White
// space at the ends goes first, so " 12:30 \r\n" becomes "12:30" and then "12". Three characters
// or fewer leave an empty text.
TEST(StripFrameNumber, DropsTheLastThreeCharactersOfTheTrimmedText) {
    using tavrik::detail::withoutFrameNumber;
    EXPECT_EQ(withoutFrameNumber("01:02:03:04"), "01:02:03");
    EXPECT_EQ(withoutFrameNumber(" 12:30 \r\n"), "12");
    EXPECT_EQ(withoutFrameNumber("«ab»cd"), "«ab");
    EXPECT_EQ(withoutFrameNumber("abc"), "");
    EXPECT_EQ(withoutFrameNumber(""), "");
}

// ---- the frame-number check inside a whole check ----

struct FrameCase {
    const char* name;
    std::string text;
    Separator separator;
    Outcome outcome;
    // The offending entry as it stands in the text, or empty when the check completes.
    std::string stopText;
};

// Test names instead of raw bytes in the listings.
void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << c.name;
}

class FrameCheck : public testing::TestWithParam<FrameCase> {};

TEST_P(FrameCheck, StopsOnAFrameNumberAbove24) {
    const FrameCase& c = GetParam();
    CheckOptions options;
    options.separator = c.separator;
    options.frameNumbers = true;
    const auto result = tavrik::runCheck(c.text, options);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.stopText, c.stopText);
    // A frame stop leaves neither rows nor values, because it comes before any entry is converted.
    if (c.outcome == Outcome::FrameNumber) {
        EXPECT_EQ(tavrik::stopMessage(result),
                  "Номер кадра не может быть более 24 [" + c.stopText + "]");
        EXPECT_EQ(result.rowCount(), 0U);
        EXPECT_TRUE(result.values.empty());
    }
}

// The limit is inclusive: 24 passes, 25 stops. The frame test goes over the entries before the
// time rule does, so "99:00:00:00 10:00:00:30" stops on the frame 30 and not on the impossible
// hour 99; once the frames pass, "25:00:00:10" stops as an invalid time. In a text with only
// two-group entries the last two digits are taken as the frame, so "12:30" stops and "12:20"
// passes.
INSTANTIATE_TEST_SUITE_P(
    Entries, FrameCheck,
    testing::Values(FrameCase{"TwentyFourPasses", "10:00:00:24\r\n10:00:05:00", Separator::Colon,
                              Outcome::Completed, ""},
                    FrameCase{"TwentyFiveStops", "10:00:00:25\r\n10:00:05:00", Separator::Colon,
                              Outcome::FrameNumber, "10:00:00:25"},
                    FrameCase{"LastEntryIsTestedToo", "10:00:00:00 10:00:01:00 10:00:05:99",
                              Separator::Colon, Outcome::FrameNumber, "10:00:05:99"},
                    FrameCase{"FirstOffenderIsReported", "10:00:00:00 10:00:01:30 10:00:05:99",
                              Separator::Colon, Outcome::FrameNumber, "10:00:01:30"},
                    FrameCase{"DotsAreKeptInTheMessage", "00.00.10.30 00.00.20.00", Separator::Dot,
                              Outcome::FrameNumber, "00.00.10.30"},
                    FrameCase{"FallbackEntryLastDigits", "12:30 и 12:20", Separator::Colon,
                              Outcome::FrameNumber, "12:30"},
                    FrameCase{"FallbackEntriesPass", "12:20 и 12:10", Separator::Colon,
                              Outcome::Completed, ""},
                    FrameCase{"FallbackTwentyFourPasses", "12:24 и 12:10", Separator::Colon,
                              Outcome::Completed, ""},
                    FrameCase{"FallbackTwentyFiveStops", "12:10 и 12:25", Separator::Colon,
                              Outcome::FrameNumber, "12:25"},
                    FrameCase{"RunsBeforeAnyConversion", "99:00:00:00 10:00:00:30",
                              Separator::Colon, Outcome::FrameNumber, "10:00:00:30"},
                    FrameCase{"ThenTheTimeRule", "25:00:00:10 10:00:00:10", Separator::Colon,
                              Outcome::InvalidTime, "25:00:00"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameCheck, FramesOffIgnoresTheLastDigits) {
    const auto result = tavrik::runCheck("10:00:00:99 10:00:05:99", {});
    // Frames off: the main pattern takes the first three groups.
    EXPECT_EQ(result.outcome, Outcome::Completed);
    // 10 * 3600 = 36000, and five seconds more for the second entry; the trailing 99 is in neither
    // value.
    EXPECT_EQ(result.values, (tavrik::EntryValues{36000, 36005}));
}

TEST(FrameCheck, FallbackEntryWithFramesHasHoursOnly) {
    CheckOptions options;
    options.frameNumbers = true;
    const auto result = tavrik::runCheck("12:20 и 12:10", options);
    ASSERT_EQ(result.outcome, Outcome::Completed);
    // Cutting the frame turns "12:20" and "12:10" both into "12", so the two values are the same
    // 12 * 3600 = 43200.
    EXPECT_EQ(result.values, (tavrik::EntryValues{43200, 43200}));
}

}  // namespace
