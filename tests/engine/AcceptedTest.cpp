// Accepted findings: their context, and matching them after edits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tavrik/accepted.h"
#include "tavrik/engine.h"

namespace {

using tavrik::AcceptedFinding;
using tavrik::AcceptedList;
using tavrik::FindingKind;

// Accepted findings are checked at two levels. The first cases compare the context cut around a
// byte offset with an expected string. The later tests run real checks, build an AcceptedList from
// kind and context, and ask whether single findings, whole rows and totals count as accepted. The
// edit cases carry a list from one check over to a second check of a changed text, so the list
// must be filled before that text is judged.
struct ContextCase {
    // Becomes the test's name suffix, so it must be unique within the suite and hold only letters,
    // digits or underscores.
    const char* name;
    std::string text;
    // A byte offset into text, which may lie past its end.
    std::size_t place;
    std::string expected;
};

class AcceptedContextTest : public testing::TestWithParam<ContextCase> {};

TEST_P(AcceptedContextTest, TakesCharactersAroundThePlace) {
    const ContextCase& c = GetParam();
    EXPECT_EQ(tavrik::acceptedContext(c.text, c.place), c.expected);
}

const std::string kLatin = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ";  // 46 characters

// Up to 20 characters are kept on each side of the place. Offset 22 gives characters 2 to 41,
// offset 0 has nothing before it, and offset 40 runs from 20 to the end. In the Cyrillic case byte
// 50 is the colon after 25 letters, of which the last 20 stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, AcceptedContextTest,
    testing::Values(
        ContextCase{"Middle", kLatin, 22, kLatin.substr(2, 40)},
        ContextCase{"AtStart", kLatin, 0, kLatin.substr(0, 20)},
        ContextCase{"NearEnd", kLatin, 40, kLatin.substr(20)},
        ContextCase{"PastEnd", "abc", 9, "abc"},
        // Cyrillic letters are two bytes each: characters are counted, not bytes.
        ContextCase{"Cyrillic", "ааааааааааааааааааааааааа:б", 50, "аааааааааааааааааааа:б"},
        ContextCase{"LineBreaksKept", "один.\r\nдва:\r\nтри.", 13, "один.\r\nдва:\r\nтри."}),
    [](const auto& info) { return std::string(info.param.name); });

// A text whose second paragraph ends in "кричать:" (no end mark) between
// two timecodes.
std::string text(const std::string& before, const std::string& shout) {
    // The first paragraph and its line break take 18 characters, so 20 characters back from the
    // end of "кричать:" stop inside "Начало." and never reach `before`.
    return before + "00:00:01 Начало.\r\nОн стал " + shout +
           "\r\n00:00:05 Дальше всё как обычно, без находок.\r\n00:00:09 Конец.";
}

std::vector<tavrik::Finding> noEndMarks(const tavrik::CheckResult& result) {
    std::vector<tavrik::Finding> found;
    result.forEachFinding([&](const tavrik::Finding& finding) {
        if (finding.kind == FindingKind::NoEndMark) {
            found.push_back(finding);
        }
    });
    return found;
}

AcceptedList acceptFirstNoEndMark(const tavrik::CheckResult& result) {
    const auto found = noEndMarks(result);
    AcceptedList accepted;
    // Leaves the list empty instead of calling front() on an empty vector; the caller's size
    // assertion then reports it.
    if (found.empty()) {
        return accepted;
    }
    accepted.add(AcceptedFinding{std::string(tavrik::findingKindName(FindingKind::NoEndMark)),
                                 tavrik::acceptedContext(result.text(), found.front().byteOffset),
                                 found.front().line, result.findingMessage(found.front())});
    return accepted;
}

struct EditCase {
    const char* name;
    std::string before;  // text put before the first paragraph
    std::string shout;   // the paragraph's last words
    bool stillAccepted;
};

class AcceptedEditTest : public testing::TestWithParam<EditCase> {};

TEST_P(AcceptedEditTest, KeepsTheDecisionWhileItsContextStays) {
    const EditCase& c = GetParam();
    const auto first = tavrik::runCheck(text("", "кричать:"), {});
    ASSERT_TRUE(first.completed());
    const AcceptedList accepted = acceptFirstNoEndMark(first);
    ASSERT_EQ(accepted.size(), 1U);
    ASSERT_EQ(tavrik::acceptedCount(first, accepted), 1U);

    const auto again = tavrik::runCheck(text(c.before, c.shout), {});
    ASSERT_TRUE(again.completed());
    const auto found = noEndMarks(again);
    // Must hold before front() is used below, and shows that the edit itself added or removed no
    // such finding.
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(accepted.accepts("no-end-mark", again.text(), found.front().byteOffset),
              c.stillAccepted);
    EXPECT_EQ(tavrik::isRowAccepted(again, *found.front().row, accepted), c.stillAccepted);
    EXPECT_EQ(tavrik::acceptedCount(again, accepted), c.stillAccepted ? 1U : 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AcceptedEditTest,
    testing::Values(EditCase{"Unchanged", "", "кричать:", true},
                    // Whole paragraphs before it: the finding moves, its context does not.
                    EditCase{"EditFarBefore", "Вступление, которое длиннее двадцати знаков.\r\n",
                             "кричать:", true},
                    EditCase{"EditWithinContext", "", "орать:", false},
                    // The finding's kind must match too: the same place, another kind.
                    EditCase{"AnotherWordSameEnd", "", "кричать;", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AcceptedList, ItsOwnFindingsAreTheRowsFindings) {
    tavrik::CheckOptions options;
    // The differences are -4 and 8, both above -10, so the intervals alone give three findings:
    // one backward and two long.
    options.threshold = -10;  // every interval is long, a backward one both too
    const auto result = tavrik::runCheck(
        "00:00:05 смайлик :) » так\r\n00:00:01 «цитата\r\n00:00:09 Конец.", options);
    ASSERT_TRUE(result.completed());
    std::size_t withRow = 0;
    result.forEachFinding([&](const tavrik::Finding& finding) {
        // A finding may belong to no row, and then there is no row number to look up.
        if (!finding.row) {
            return;
        }
        ++withRow;
        EXPECT_EQ(result.rowPlace(*finding.row), finding.byteOffset);
        bool listed = false;
        for (const tavrik::Finding& own : tavrik::rowFindings(result, *finding.row)) {
            listed = listed || (own.kind == finding.kind && own.byteOffset == finding.byteOffset);
        }
        EXPECT_TRUE(listed) << tavrik::findingKindName(finding.kind) << " at row " << *finding.row;
    });
    // The loop above shows that no finding is lacking from its row; equal totals show that the
    // rows name no extra ones.
    std::size_t rowFindings = 0;
    for (std::size_t row = 0; row < result.rowCount(); ++row) {
        rowFindings += tavrik::rowFindingKinds(result, row).size();
    }
    EXPECT_EQ(rowFindings, withRow);
    // Without a minimum, a check that found nothing would pass with both totals at zero.
    EXPECT_GE(withRow, 6U);
}

TEST(AcceptedList, RowOfTwoFindingsNeedsBoth) {
    tavrik::CheckOptions options;
    // The only difference is -4: below zero, so backward, and above -10, so long.
    options.threshold = -10;
    const auto result = tavrik::runCheck("00:00:05 Раз.\r\n00:00:01 Два.", options);
    ASSERT_TRUE(result.completed());
    ASSERT_EQ(tavrik::rowFindingKinds(result, 0),
              (std::vector{FindingKind::Backward, FindingKind::Long}));
    // Both findings share the row's place, so one context serves both entries and only the kind
    // tells them apart.
    const std::string context = tavrik::acceptedContext(result.text(), result.rowPlace(0));
    AcceptedList accepted;
    accepted.add({"backward", context, 2, ""});
    EXPECT_FALSE(tavrik::isRowAccepted(result, 0, accepted));
    accepted.add({"long", context, 2, ""});
    EXPECT_TRUE(tavrik::isRowAccepted(result, 0, accepted));
    EXPECT_TRUE(accepted.remove("backward", context));
    // The entry is already gone, so a second removal reports false; "long" alone no longer covers
    // the row.
    EXPECT_FALSE(accepted.remove("backward", context));
    EXPECT_FALSE(tavrik::isRowAccepted(result, 0, accepted));
}

}  // namespace
