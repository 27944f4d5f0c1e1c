// Timecode extraction: the pattern table, the matching rules and the fallback,
// as a check extracts (runCheck keeps its timecode list whatever the outcome).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tavrik/engine.h"

namespace {

using tavrik::CheckOptions;
using tavrik::Separator;
using Strings = std::vector<std::string>;

// Feeds short texts through runCheck and compares the timecode list it keeps with a written-out
// one. The table rows reach one parameterised test through opts, which builds their options; two
// plain tests then check that the list survives a stopped check and what a text with no timecodes
// reports.
struct ExtractCase {
    const char* name;
    std::string text;
    CheckOptions options;
    // In list order, not text order: the fallback's matches come after a lone main match, even
    // when they start at the same byte.
    Strings expected;
};

// Test names instead of raw bytes in the listings.
void PrintTo(const ExtractCase& c, std::ostream* os) {
    *os << c.name;
}

// Fields not set here, such as the threshold, keep their CheckOptions defaults.
CheckOptions opts(Separator separator, bool frames = false) {
    CheckOptions options;
    options.separator = separator;
    options.frameNumbers = frames;
    return options;
}

class ExtractTable : public testing::TestWithParam<ExtractCase> {};

TEST_P(ExtractTable, FindsTheMatchesInOrder) {
    const ExtractCase& c = GetParam();
    // The outcome is not looked at, so rows with one timecode or none are compared like the
    // others. Order and repeats count.
    EXPECT_EQ(tavrik::runCheck(c.text, c.options).timecodeList(), c.expected);
}

// Two main matches suffice; with fewer, a two-group search runs over the text from its start and
// its matches are appended. So 12:34:56:78 gives 12:34:56, then 12:34 and 56:78. With frames on,
// the main pattern needs four groups, so 12:30:00 falls back to 12:30.
const ExtractCase kExtractCases[] = {
    {"MainPatternOnly",
     "[00:00:10] текст [00:01:20] ещё",
     opts(Separator::Colon),
     {"00:00:10", "00:01:20"}},
    {"SingleMainMatchGetsFallbackAppended",
     "Начало 12:34:56 конец",
     opts(Separator::Colon),
     {"12:34:56", "12:34"}},
    {"FallbackOnly", "01:00 и потом 02:30", opts(Separator::Colon), {"01:00", "02:30"}},
    {"MatchInsideLongerDigitRuns", "123:45:678", opts(Separator::Colon), {"23:45:67", "23:45"}},
    {"FourPartsWithFramesOff",
     "12:34:56:78",
     opts(Separator::Colon),
     {"12:34:56", "12:34", "56:78"}},
    {"DateWithDotSeparator", "Дата 01.02.2023 года", opts(Separator::Dot), {"01.02.20", "01.02"}},
    {"AdjacentMatchesDoNotOverlap",
     "12:34:56:12:34:56",
     opts(Separator::Colon),
     {"12:34:56", "12:34:56"}},
    {"NextSearchStartsRightAfterAMatch",
     "1234:5678:9012",
     opts(Separator::Colon),
     {"34:56", "78:90"}},
    {"OtherSeparatorsAreIgnored", "12.34.56 и 12-34-56", opts(Separator::Colon), {}},
    {"HyphenSeparator", "00-00-10 и 00-00-20", opts(Separator::Hyphen), {"00-00-10", "00-00-20"}},
    {"FramesOnColon",
     "10:00:00:24 10:00:05:00",
     opts(Separator::Colon, true),
     {"10:00:00:24", "10:00:05:00"}},
    {"FramesOnHyphen",
     "00-00-10-05 00-00-20-05 00-00-40-05",
     opts(Separator::Hyphen, true),
     {"00-00-10-05", "00-00-20-05", "00-00-40-05"}},
    {"FramesOnFallsBackToTwoGroups",
     "12:30 и 12:20",
     opts(Separator::Colon, true),
     {"12:30", "12:20"}},
    {"FramesOnThreeGroupsAreNotMain",
     "12:30:00 12:40:00",
     opts(Separator::Colon, true),
     {"12:30", "12:40"}},
    {"SingleDigitGroupsDoNotMatch", "1:23:45", opts(Separator::Colon), {"23:45"}},
    {"MatchAtBothEnds", "00:00:01 x 00:00:02", opts(Separator::Colon), {"00:00:01", "00:00:02"}},
    {"TooShortText", "1:", opts(Separator::Colon), {}},
    {"Empty", "", opts(Separator::Colon), {}},
    {"SeparatorAtTextStart", ":12:34", opts(Separator::Colon), {"12:34"}},
    {"MultiByteNeighbours",
     "«00:00:01»—«00:00:02»",
     opts(Separator::Colon),
     {"00:00:01", "00:00:02"}},
};

// The name becomes the test's suffix, so each must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Patterns, ExtractTable, testing::ValuesIn(kExtractCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Extract, RunCheckKeepsTheExtractionWhateverTheOutcome) {
    const auto tooFew = tavrik::runCheck("Только 12:34 здесь", {});
    EXPECT_EQ(tooFew.outcome, tavrik::Outcome::TooFewTimecodes);
    EXPECT_EQ(tooFew.timecodeList(), Strings{"12:34"});

    // Three entries get past the count check, and 56:78 then stops the check because 78 is out of
    // range.
    const auto invalid = tavrik::runCheck("12:34:56:78", {});
    EXPECT_EQ(invalid.outcome, tavrik::Outcome::InvalidTime);
    // The parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(invalid.timecodeList(), (Strings{"12:34:56", "12:34", "56:78"}));
}

TEST(Extract, NoTimecodesGivesTheMessage) {
    // The last text has digits and a colon, but 4:5 lacks the two-digit groups a match needs.
    for (const char* text : {"", "Вставьте сюда текст документа.", "1 2 3 4:5"}) {
        const auto result = tavrik::runCheck(text, {});
        EXPECT_EQ(result.outcome, tavrik::Outcome::TooFewTimecodes) << text;
        EXPECT_EQ(tavrik::stopMessage(result), tavrik::kNoTimecodesMessage);
        EXPECT_EQ(result.rowCount(), 0U);
    }
}

}  // namespace
