// Corrections: what each kind proposes, what the text reads after them, and
// that the proposals never depend on the order they are applied in.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tavrik/engine.h"
#include "tavrik/fixes.h"

namespace {

using tavrik::Fix;
using tavrik::FixKind;
using tavrik::FixKinds;
using tavrik::FixOptions;

// Macros, not constants, so that they paste between string literals. Escapes are read before
// adjacent literals are joined, so in "\xC2\xA0" "b" the letter b is never taken for one more hex
// digit of the escape.
#define NBSP "\xC2\xA0"
#define EMDASH "\xE2\x80\x94"

// A new FixOptions already has the default kinds switched on, so the set is emptied first;
// otherwise the two space kinds would mix into every single-kind test. The remaining options keep
// their defaults.
FixOptions only(FixKind kind) {
    FixOptions options;
    options.kinds = FixKinds{};
    tavrik::withKind(options.kinds, kind);
    return options;
}

// The same text goes to both calls because a Fix holds byte offsets into the text it was proposed
// for.
std::string applied(const std::string& text, const FixOptions& options) {
    return tavrik::applyFixes(text, tavrik::proposeFixes(text, options));
}

// One text for one kind. Where text and fixed are equal, the case demands that nothing is proposed
// at all, since the test also asks for proposals on fixed and expects none.
struct KindCase {
    const char* name;
    FixKind kind;
    std::string text;
    std::string fixed;  // the text after every proposal of the kind
};

// GoogleTest finds this by argument-dependent lookup, so a failing case is listed by its name and
// not by its raw UTF-8 bytes.
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}

class FixKindTest : public testing::TestWithParam<KindCase> {};

// Three properties are checked for each case: only the asked kind comes back, applying gives the
// expected text, and a second pass finds nothing. In double_with_nbsp, for example, a no-break
// space followed by a plain one becomes a single no-break space: the run keeps the no-break one,
// and the result is no longer a run.
TEST_P(FixKindTest, ProposesAndApplies) {
    const KindCase& c = GetParam();
    const std::vector<Fix> fixes = tavrik::proposeFixes(c.text, only(c.kind));
    for (const Fix& fix : fixes) {
        EXPECT_EQ(fix.kind, c.kind);
    }
    // All the proposals go in with one call, so their offsets refer to the text before any change;
    // applying them one by one would shift the later ones.
    EXPECT_EQ(tavrik::applyFixes(c.text, fixes), c.fixed);
    // Mended text has nothing more of the kind.
    EXPECT_TRUE(tavrik::proposeFixes(c.fixed, only(c.kind)).empty());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Kinds, FixKindTest, testing::Values(
    KindCase{"double_run", FixKind::DoubleSpace, "a  b   c\r\n", "a b c\r\n"},
    KindCase{"double_with_nbsp", FixKind::DoubleSpace, "10" NBSP " кг и " NBSP NBSP "x", "10" NBSP "кг и" NBSP "x"},
    KindCase{"double_nbsp_only_left", FixKind::DoubleSpace, "a" NBSP NBSP "b", "a" NBSP NBSP "b"},
    KindCase{"double_not_at_edges", FixKind::DoubleSpace, "  a\r\nb  \r\n", "  a\r\nb  \r\n"},
    KindCase{"double_next_to_timecode", FixKind::DoubleSpace, "00:01:02  Текст\r\n", "00:01:02 Текст\r\n"},
    KindCase{"break_spaces_tabs", FixKind::SpaceBeforeBreak, "a \t \r\nb" NBSP "\r\nc  ", "a\r\nb\r\nc"},
    KindCase{"break_blank_line", FixKind::SpaceBeforeBreak, "a\r\n   \r\n\r\nb", "a\r\n\r\n\r\nb"},
    KindCase{"break_after_timecode", FixKind::SpaceBeforeBreak, "Текст 00:01:02 \r\n", "Текст 00:01:02\r\n"},
    KindCase{"break_lf_only", FixKind::SpaceBeforeBreak, "a \nb\n", "a\nb\n"},
    KindCase{"mark_before", FixKind::SpaceBeforeMark, "Да , нет ! (так ) «вот » и …\r\n", "Да, нет! (так) «вот» и…\r\n"},
    KindCase{"mark_after", FixKind::SpaceBeforeMark, "раз,два;три:four, 1,5 12:30", "раз, два; три: four, 1,5 12:30"},
    KindCase{"mark_line_start_kept", FixKind::SpaceBeforeMark, "a\r\n , b", "a\r\n , b"},
    KindCase{"mark_after_timecode", FixKind::SpaceBeforeMark, "00:01:02 . 00.01.02 :x", "00:01:02. 00.01.02: x"},
    KindCase{"quotes_pair", FixKind::Quotes, "Он сказал \"да\", и \"нет\".", "Он сказал «да», и «нет»."},
    KindCase{"quotes_nested", FixKind::Quotes, "\"a \"b\" c\" «d \"e\"»", "«a „b“ c» «d „e“»"},
    KindCase{"quotes_unpaired_kept", FixKind::Quotes, "5\" and \"x\r\n\"y\"", "5\" and \"x\r\n«y»"},
    KindCase{"quotes_tag_kept", FixKind::Quotes, "<a href=\"x\">\"y\"</a>", "<a href=\"x\">«y»</a>"},
    KindCase{"quotes_near_timecode", FixKind::Quotes, "00:01:02 \"Текст\" 00:01:03", "00:01:02 «Текст» 00:01:03"},
    KindCase{"dash_hyphen_endash", FixKind::Dash, "Это - то. А \xE2\x80\x93 б" NBSP "- в", "Это" NBSP EMDASH " то. А" NBSP EMDASH " б" NBSP EMDASH " в"},
    KindCase{"dash_kept", FixKind::Dash, "кто-то -\r\n- Реплика 00-01-02", "кто-то -\r\n- Реплика 00-01-02"},
    KindCase{"dash_after_run", FixKind::Dash, "a  " NBSP "- b", "a" NBSP EMDASH " b"},
    KindCase{"dash_between_timecodes", FixKind::Dash, "00:01:02 - 00:01:05", "00:01:02" NBSP EMDASH " 00:01:05"},
    KindCase{"timecode_forms", FixKind::TimecodeFormat, "0:01:02 a 00.01.02 b 00-01:02 c 00:01:02", "00:01:02 a 00:01:02 b 00:01:02 c 00:01:02"},
    KindCase{"timecode_not_dates", FixKind::TimecodeFormat, "12.03.2024 2024.12.03 1:02:03:04 00.71.02 123.01.02", "12.03.2024 2024.12.03 1:02:03:04 00.71.02 123.01.02"}
));
// clang-format on

TEST(Fixes, TimecodeFormatFollowsTheChosenForm) {
    FixOptions options = only(FixKind::TimecodeFormat);
    options.separator = tavrik::Separator::Dot;
    options.frameNumbers = true;
    EXPECT_EQ(applied("1:02:03:04 00:01:02 00.01.02.03", options),
              "01.02.03.04 00:01:02 00.01.02.03");
}

// The likely typo the check found, proposed with the check of the same text.
struct TypoFixCase {
    // A text that is first checked and then corrected from that check's result. Equal text and
    // fixed mean that the check had no single suggestion to offer.
    const char* name;
    std::string text;
    // The kinds asked for together, so that a case can show which one stays when two want the same
    // timecode.
    std::vector<FixKind> kinds;
    std::string fixed;
};

void PrintTo(const TypoFixCase& c, std::ostream* os) {
    *os << c.name;
}

class TypoFixTest : public testing::TestWithParam<TypoFixCase> {};

// In the case "suggested", 10:02:03 stands between 01:01:50 and 01:02:10, so both the interval
// into it and the one out of it are bad. The suggestion 01:02:03 fits between its neighbours and
// must be proposed once, not once per interval.
TEST_P(TypoFixTest, ProposesTheCheckSuggestion) {
    const TypoFixCase& c = GetParam();
    const tavrik::CheckResult check = tavrik::runCheck(c.text, tavrik::CheckOptions{});
    // Suggestions are only looked for in a check that ran to its end, so a stopped one ends the
    // test here.
    ASSERT_TRUE(check.completed());
    FixOptions options;
    options.kinds = FixKinds{};
    for (const FixKind kind : c.kinds) {
        tavrik::withKind(options.kinds, kind);
    }
    // Options hold a pointer to the check, not a copy, so the check has to live at least until
    // proposeFixes returns.
    options.check = &check;
    const std::vector<Fix> fixes = tavrik::proposeFixes(c.text, options);
    EXPECT_EQ(tavrik::applyFixes(c.text, fixes), c.fixed);
    // One proposal for a timecode that two bad intervals share.
    EXPECT_LE(std::count_if(fixes.begin(), fixes.end(),
                            [](const Fix& fix) { return fix.kind == FixKind::Typo; }),
              1);
}

// Lines of one-digit hours: the check falls back to "mm:ss" ("01:50" of
// "0:01:50"), which timecode-format rewrites whole from the line's start.
const std::string kShortHours = "0:01:50 a.\r\n0:20:03 b.\r\n0:02:10 c.\r\n0:02:40 d.\r\n";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, TypoFixTest, testing::Values(
    TypoFixCase{"suggested", "01:01:50 a.\r\n10:02:03 b.\r\n01:02:10 c.\r\n01:02:40 d.\r\n", {FixKind::Typo},
                "01:01:50 a.\r\n01:02:03 b.\r\n01:02:10 c.\r\n01:02:40 d.\r\n"},
    TypoFixCase{"later_entry", "01:01:50 a.\r\n01:02:00 b.\r\n00:02:10 c.\r\n01:02:40 d.\r\n", {FixKind::Typo},
                "01:01:50 a.\r\n01:02:00 b.\r\n01:02:10 c.\r\n01:02:40 d.\r\n"},
    // 01:00:05 and 01:00:15 lie equally far from the middle.
    TypoFixCase{"two_equally_likely", "01:00:00 a.\r\n01:00:55 b.\r\n01:00:20 c.\r\n01:00:30 d.\r\n", {FixKind::Typo},
                "01:00:00 a.\r\n01:00:55 b.\r\n01:00:20 c.\r\n01:00:30 d.\r\n"},
    TypoFixCase{"digits_only", kShortHours, {FixKind::Typo},
                "0:01:50 a.\r\n0:02:00 b.\r\n0:02:10 c.\r\n0:02:40 d.\r\n"},
    TypoFixCase{"format_comes_first", kShortHours, {FixKind::Typo, FixKind::TimecodeFormat},
                "00:01:50 a.\r\n00:20:03 b.\r\n00:02:10 c.\r\n00:02:40 d.\r\n"}
));
// clang-format on

TEST(Fixes, TypoNeedsTheCheckOfThatText) {
    // The same text as the case "suggested", where a typo is found, so an empty answer below comes
    // from the check that is lacking or does not belong, not from a text with nothing to correct.
    const std::string text = "01:01:50 a.\r\n10:02:03 b.\r\n01:02:10 c.\r\n01:02:40 d.\r\n";
    FixOptions options = only(FixKind::Typo);
    EXPECT_TRUE(tavrik::proposeFixes(text, options).empty());
    // The added "e." stands after the last timecode, so every timecode keeps its place and value.
    // Only the text itself tells that this check belongs to another one, and its suggestions must
    // then be ignored.
    const tavrik::CheckResult check = tavrik::runCheck(text + "e.", tavrik::CheckOptions{});
    options.check = &check;
    EXPECT_TRUE(tavrik::proposeFixes(text, options).empty());
    // Typo changes digits on a guess from the neighbouring timecodes, so it has to be asked for by
    // name and is not among the defaults.
    EXPECT_FALSE(tavrik::hasKind(tavrik::defaultFixKinds(), FixKind::Typo));
}

TEST(Fixes, DefaultKindsAreTheTwoSpaceKinds) {
    FixKinds expected;
    tavrik::withKind(expected, FixKind::DoubleSpace);
    tavrik::withKind(expected, FixKind::SpaceBeforeBreak);
    EXPECT_EQ(tavrik::defaultFixKinds(), expected);
    // Casting each index below kFixKindCount relies on the enumerators running from 0 without
    // gaps. A new kind whose name does not read back as itself fails here.
    for (std::size_t i = 0; i < tavrik::kFixKindCount; ++i) {
        const auto kind = static_cast<FixKind>(i);
        EXPECT_EQ(tavrik::fixKindFromName(tavrik::fixKindName(kind)), kind);
    }
    // A word that names no kind gives an empty result and not some nearby kind.
    EXPECT_FALSE(tavrik::fixKindFromName("double"));
}

// Cyrillic letters take two bytes each, which makes byte offsets and character offsets differ, so
// a mix-up of the two shows at once.
TEST(Fixes, PlacesAreLinesAndColumnsInCharacters) {
    const std::string text = "Привет  мир\r\nтам \r\n";
    const std::vector<Fix> fixes = tavrik::proposeFixes(text, FixOptions{});
    // An assertion and not an expectation, because the lines below index both elements.
    ASSERT_EQ(fixes.size(), 2U);
    // "Привет" is six letters of two bytes, so the run of spaces starts at byte 12 but at
    // character 6. Columns count from 1, which gives column 7.
    EXPECT_EQ(fixes[0].offset, 12U);
    EXPECT_EQ(fixes[0].charOffset, 6U);
    EXPECT_EQ(fixes[0].line, 1U);
    EXPECT_EQ(fixes[0].column, 7U);
    EXPECT_EQ(fixes[1].line, 2U);
    EXPECT_EQ(fixes[1].column, 4U);
    // The first line has 6 + 2 + 3 characters plus CR and LF, 13 in all, and "там" adds 3. The
    // break's two characters are counted one by one.
    EXPECT_EQ(fixes[1].charOffset, 16U);
}

// Where kinds meet, the one that starts first (at one place, the earlier
// kind) stays and the other goes, so any subset applies in any order.
TEST(Fixes, OverlappingProposalsAreDropped) {
    FixOptions options;
    options.kinds = tavrik::allFixKinds();
    const std::string text = "Да  , нет  - \"так\"  \r\nи:вот  - 0:01:02 \r\n";
    const std::vector<Fix> fixes = tavrik::proposeFixes(text, options);
    for (std::size_t i = 1; i < fixes.size(); ++i) {
        // Strictly less: in this text no two kept proposals share a starting place.
        EXPECT_LT(fixes[i - 1].offset, fixes[i].offset);
        EXPECT_FALSE(tavrik::fixesConflict(fixes[i - 1], fixes[i]));
    }
    const std::string fixed = tavrik::applyFixes(text, fixes);
    // In "Да  ," the double-space and the space-before-mark proposals start at the same byte; the
    // earlier kind stays, so one space is left before the comma. The hyphen after "нет  " stays a
    // hyphen for the same reason. After "так" the spaces end the line, where double-space proposes
    // nothing, so the break kind removes them.
    EXPECT_EQ(fixed, "Да , нет - «так»\r\nи: вот - 00:01:02\r\n");

    // Every subset, in a shuffled order, gives the text with just those.
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        std::vector<Fix> subset;
        std::string expected;
        std::size_t pos = 0;
        // The expected text is built by hand in text order: pos is the end, in the original text,
        // of the last fix taken, and the bytes from there to the next fix are copied as they are.
        // This needs ascending fixes that do not overlap, else fix.offset - pos would wrap around.
        for (const Fix& fix : fixes) {
            if (random() % 2 == 0) {
                subset.push_back(fix);
                expected += text.substr(pos, fix.offset - pos) + fix.replacement;
                pos = fix.end();
            }
        }
        expected += text.substr(pos);
        // Shuffled only after expected is complete, so applyFixes has to bring the subset into
        // text order by itself.
        std::shuffle(subset.begin(), subset.end(), random);
        EXPECT_EQ(tavrik::applyFixes(text, subset), expected);
    }
}

// With many kinds asked for, the proposals come in text order (at one place
// the earlier kind first), none touching the one before, and each kind's
// own proposal is there unless it touches one that is.
TEST(Fixes, KindsMergeInTextOrder) {
    // A fixed seed: the sequence of mt19937 is set by the standard, so a failing text comes up
    // again on the next run.
    std::mt19937 random(5);
    // Mostly spaces, breaks and marks, so that proposals of different kinds often start at one
    // place or touch.
    const std::vector<std::string> pieces{" ",  "  ", NBSP, "\t", "\r\n", "-",       "\xE2\x80\x93",
                                          "\"", ",",  ":",  ".",  "a",    "0:01:02", "x"};
    FixOptions all;
    all.kinds = tavrik::allFixKinds();
    for (int round = 0; round < 300; ++round) {
        std::string text;
        for (int i = 0; i < 30; ++i) {
            text += pieces[random() % pieces.size()];
        }
        const std::vector<Fix> fixes = tavrik::proposeFixes(text, all);
        for (std::size_t i = 1; i < fixes.size(); ++i) {
            // Equal offsets are allowed here, unlike in the test above, but then the kind has to
            // rise.
            EXPECT_TRUE(
                fixes[i - 1].offset < fixes[i].offset ||
                (fixes[i - 1].offset == fixes[i].offset && fixes[i - 1].kind < fixes[i].kind))
                << text;
            EXPECT_FALSE(tavrik::fixesConflict(fixes[i - 1], fixes[i])) << text;
        }
        for (std::size_t k = 0; k < tavrik::kFixKindCount; ++k) {
            for (const Fix& own : tavrik::proposeFixes(text, only(static_cast<FixKind>(k)))) {
                // Guards against dropping too much: a merge that returned nothing would pass the
                // order checks above. Each proposal made by a kind alone must be in the merged
                // list or conflict with one that is.
                EXPECT_TRUE(std::any_of(fixes.begin(), fixes.end(), [&](const Fix& fix) {
                    return fix == own || tavrik::fixesConflict(fix, own);
                })) << text;
            }
        }
    }
}

TEST(Fixes, ApplyRefusesConflictsAndStrayPlaces) {
    const std::string text = "a  b";
    // The values are kind, offset, length and replacement. This one covers bytes 1 and 2, both
    // spaces of "a  b", and the next one covers byte 2 again, so the two overlap.
    Fix a{FixKind::DoubleSpace, 1, 2, " "};
    Fix b{FixKind::SpaceBeforeMark, 2, 1, ""};
    EXPECT_THROW(tavrik::applyFixes(text, {a, b}), std::invalid_argument);
    // Length 0 makes it a pure insertion at byte 3, exactly where the first fix ends. They share
    // no byte, but touching already counts as a conflict.
    Fix insertion{FixKind::SpaceBeforeMark, 3, 0, " "};
    EXPECT_THROW(tavrik::applyFixes(text, {a, insertion}), std::invalid_argument);
    // Bytes 3 to 8 of a text of four bytes: the start is inside, the end is not, and the whole
    // call is refused.
    Fix outside{FixKind::DoubleSpace, 3, 5, ""};
    EXPECT_THROW(tavrik::applyFixes(text, {outside}), std::invalid_argument);
}

// No kind adds or removes a line break, changes a digit or a letter: the
// text's line breaks, digits and letters read the same after all of them.
TEST(Fixes, StructureDigitsAndLettersStay) {
    std::mt19937 random(11);
    // Whole timecodes stand beside loose digits, marks and breaks, so that digits can run into a
    // timecode and marks can stand at the edges of lines.
    const std::vector<std::string> pieces{
        " ", "  ", NBSP, "\t", "\r\n", "\n", "-", "\xE2\x80\x93", "\"",      ",", ".", ":", "»",
        "«", "(",  ")",  "a",  "я",    "1",  "0", "00:01:02",     "1.02.03", "<"};
    FixOptions options;
    options.kinds = tavrik::allFixKinds();
    // Keeps line feeds, the digits 1 to 9 and small ASCII letters. With 0 left out, 1.02.03 and
    // 01:02:03 both read 123, so an added leading zero does not count as a change. Bytes of
    // Cyrillic letters fall outside all three ranges and are not compared.
    auto skeleton = [](const std::string& s) {
        std::string out;
        for (const char c : s) {
            // Timecode-format may add a leading zero to an hour.
            if (c == '\n' || (c >= '1' && c <= '9') || (c >= 'a' && c <= 'z')) {
                out += c;
            }
        }
        return out;
    };
    for (int round = 0; round < 300; ++round) {
        std::string text;
        for (int i = 0; i < 40; ++i) {
            text += pieces[random() % pieces.size()];
        }
        const std::string fixed = applied(text, options);
        EXPECT_EQ(skeleton(fixed), skeleton(text)) << text;
        EXPECT_EQ(std::count(fixed.begin(), fixed.end(), '\n'),
                  std::count(text.begin(), text.end(), '\n'))
            << text;
    }
}

}  // namespace
