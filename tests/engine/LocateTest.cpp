// The unpaired-mark locators and the order of their rows.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ReferenceModel.h"
#include "rows.h"
#include "scan.h"
#include "tavrik/engine.h"

namespace {

using tavrik::ExtraRow;
using tavrik::RowKind;
using tavrik::detail::MarkKind;
using Strings = std::vector<std::string>;

// Calls the locator for one kind of mark and one side. An empty list of snippets means that no
// mark of that side is left once the pairs are taken out.
struct LocateCase {
    const char* name;
    MarkKind kind;
    bool opening;
    std::string text;
    Strings snippets;
};

// Test names instead of raw bytes in the listings.
void PrintTo(const LocateCase& c, std::ostream* os) {
    *os << c.name;
}

class Locate : public testing::TestWithParam<LocateCase> {};

// The locator is called directly, without the comparison of counts that runCheck makes first, so a
// case may ask for a side that has no surplus.
TEST_P(Locate, ListsTheSurplusMarksOfTheReducedText) {
    const LocateCase& c = GetParam();
    std::vector<ExtraRow> rows;
    tavrik::detail::locateUnpaired(c.text, c.kind, c.opening, rows);
    Strings snippets;
    for (const ExtraRow& row : rows) {
        EXPECT_EQ(row.kind, c.kind == MarkKind::Quote ? RowKind::Quote : RowKind::Bracket);
        snippets.push_back(row.snippet);
    }
    EXPECT_EQ(snippets, c.snippets);
}

// Each pair, from an opening mark to the first closing one after it, shrinks to one space; a
// snippet is up to three characters before a remaining mark, the mark, and up to six after. In
// "abc(de)f)ghijkl" the reduced text is "abc f)ghijkl" with the mark at 5, so the snippet runs
// from 2: "c f)ghijkl". In "((a)" the outer mark pairs with the only closing one and swallows the
// inner, so nothing is listed.
const LocateCase kLocateCases[] = {
    {"StrayClosingBeforeAPair", MarkKind::Bracket, false, "x) (a) y", {"x)   y"}},
    {"NestedOpeningSurplusListsNothing", MarkKind::Bracket, true, "((a)", {}},
    {"ClosingClosingOpeningListsBoth", MarkKind::Bracket, false, "))(", {"))(", "))("}},
    {"NestedClosingSurplusListsTwo", MarkKind::Bracket, false, "(()))", {" ))", " ))"}},
    {"PairAcrossLinesIsOnePair", MarkKind::Bracket, false, "(a\r\nb) c)", {"  c)"}},
    {"SnippetShowsARemovedPairAsOneSpace",
     MarkKind::Bracket,
     false,
     "abc(de)f)ghijkl",
     {"c f)ghijkl"}},
    {"MarkAmongTheFirstFour", MarkKind::Bracket, false, "a)bcdefghijklmn", {"a)bcdefghi"}},
    {"MarkAtPositionFour", MarkKind::Bracket, false, "abc)defghijklmn", {"abc)defghi"}},
    {"MarkAtPositionFive", MarkKind::Bracket, false, "abcd)efghijklmn", {"bcd)efghij"}},
    {"MarkAmongTheLastSix", MarkKind::Bracket, false, "abcdefgh)xy", {"fgh)xy"}},
    {"MarkAtTheVeryEnd", MarkKind::Bracket, true, "abc (", {"bc ("}},
    {"OpeningAfterTheLastPair", MarkKind::Bracket, true, "(a) b ( c ( d", {" b ( c ( d", " c ( d"}},
    {"QuotesWithCyrillic", MarkKind::Quote, false, "Он «сказал» и ушёл».", {"шёл»."}},
    {"OpeningQuotes", MarkKind::Quote, true, "«Первая» и «вторая", {" и «вторая"}},
    {"QuotesIgnoreBrackets", MarkKind::Quote, false, "(«)» »", {"(  »"}},
    {"BracketsIgnoreQuotes", MarkKind::Bracket, false, "«(»)) x", {"« ) x"}},
    {"SnippetAcrossSeveralPairs", MarkKind::Bracket, false, "()()())()()()()()", {"   )     "}},
    {"GuillemetBytesInsideLetters", MarkKind::Quote, false, "Ы л » x", {" л » x"}},
};

// The case names become part of the test names, so they have to be unique and made of ASCII
// letters and digits only.
INSTANTIATE_TEST_SUITE_P(Marks, Locate, testing::ValuesIn(kLocateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A text with two ( and no ), one « and two »: the quote rows come first.
TEST(LocatorOrder, FollowsTheFourComparisons) {
    // The closing surplus is listed first, brackets before quotes, then the opening surplus in the
    // same order. In the first case the surplus quote is a closing one and the brackets are
    // opening ones, so the quote precedes them, although it stands last in the text.
    struct OrderCase {
        std::string body;
        std::vector<RowKind> kinds;
    };
    const OrderCase cases[] = {
        {"(а (б «в» г»", {RowKind::Quote, RowKind::Bracket, RowKind::Bracket}},
        {") «в", {RowKind::Bracket, RowKind::Quote}},
        {"» )", {RowKind::Bracket, RowKind::Quote}},
        {"( «в", {RowKind::Bracket, RowKind::Quote}},
        {")( »«", {}},  // equal counts: no locator runs, whatever the order
    };
    for (const OrderCase& c : cases) {
        // Two timecodes in front, because a check with fewer ends before it looks at the marks.
        // The body has no line break, so no paragraph-end rows get in between.
        const auto result = tavrik::runCheck("00:00:01 00:00:02 " + c.body, {});
        ASSERT_TRUE(result.completed());
        std::vector<RowKind> kinds;
        // Interval rows come first in the result; everything from intervalRowCount() on is a
        // finding of the scan or the locators.
        for (std::size_t row = result.intervalRowCount(); row < result.rowCount(); ++row) {
            kinds.push_back(result.rowKind(row));
        }
        EXPECT_EQ(kinds, c.kinds) << c.body;
    }
}

TEST(LocatorOrder, LocatorRowsFollowTheParagraphEndRows) {
    const auto result = tavrik::runCheck("00:00:01 00:00:02 (\r\nабзац\r\n", {});
    ASSERT_TRUE(result.completed());
    // One interval, then two lines without an end mark, then the bracket. An opening bracket is
    // itself no end mark, so the first line counts as well, although the bracket stands earlier in
    // the text than the second line's end.
    ASSERT_EQ(result.rowCount(), 1U + 3U);
    EXPECT_EQ(result.rowKind(1), RowKind::NoEndMark);
    EXPECT_EQ(result.rowKind(2), RowKind::NoEndMark);
    EXPECT_EQ(result.rowKind(3), RowKind::Bracket);
    EXPECT_EQ(result.cell(1 + 2, 1), "Скобка");
}

// With no closing mark, a search for one from each opening mark would run to the text's end 100000
// times. The size keeps such a quadratic way from going unnoticed.
TEST(Locate, ManyOpeningMarksWithoutAClosingOne) {
    std::string text;
    const int count = 100000;
    for (int i = 0; i < count; ++i) {
        text += "«";
    }
    std::vector<ExtraRow> rows;
    tavrik::detail::locateUnpaired(text, MarkKind::Quote, true, rows);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(count));
    std::string ten;
    for (int i = 0; i < 10; ++i) {
        ten += "«";
    }
    // The first mark has nothing before it, so its snippet is filled up with the nine that follow.
    EXPECT_EQ(rows.front().snippet, ten);
    EXPECT_EQ(rows[5000].snippet, ten);
    // The last mark has three before it and none after, so the snippet is just four long.
    EXPECT_EQ(rows.back().snippet, "««««");
}

// The place of an opening mark in the tail is looked up again in the text
// when asked for; a text that no longer holds the marks counted in it (bytes
// changed under the check) ends the lookup at the text's end, never past it.
TEST(Locate, TailPlaceEndsAtTheTextsEnd) {
    const std::string text(3000, 'a');
    // Filled in by hand, since the locator would not count marks that the text does not have. The
    // tail claims nine, and the text holds none.
    tavrik::detail::LocatorRows::Tail tail;
    tail.text = text;
    tail.mark = "\xC2\xAB";  // «
    tail.before = {0, 4};
    tail.count = 9;
    // 3 and 4 lie on either side of the 4 stored in before, and 8 is the last of the nine counted.
    for (const std::size_t index : {0u, 3u, 4u, 8u}) {
        EXPECT_EQ(tavrik::detail::tailPlace(tail, index), text.size()) << index;
    }
}

TEST(Locate, AgreesWithTheReferenceModelOnRandomTexts) {
    // Single bytes among the tokens make broken UTF-8, and by chance whole marks too: "\xC2"
    // followed by "\xAB" is an opening quote. "\xE2\x80" is the start of a character with its last
    // byte cut off.
    const std::vector<std::string> tokens = {"а",    "b",    " ",    "\r\n",     "(",
                                             ")",    "«",    "»",    "…",        "\xC2",
                                             "\xAB", "\xBB", "\x80", "\xE2\x80", "x"};
    std::mt19937 random(77);
    for (int iteration = 0; iteration < 3000; ++iteration) {
        std::string text;
        // Can be 0, so the empty text is tried as well.
        const std::size_t count = random() % 120;
        for (std::size_t k = 0; k < count; ++k) {
            text += tokens[random() % tokens.size()];
        }
        for (const MarkKind kind : {MarkKind::Bracket, MarkKind::Quote}) {
            const RowKind rowKind = kind == MarkKind::Quote ? RowKind::Quote : RowKind::Bracket;
            // Both sides are asked for whichever has the surplus, which covers calls that runCheck
            // itself would not make.
            for (const bool opening : {false, true}) {
                std::vector<ExtraRow> rows;
                std::vector<ExtraRow> expected;
                tavrik::detail::locateUnpaired(text, kind, opening, rows);
                reference::locate(text, rowKind, opening, expected);
                ASSERT_EQ(rows.size(), expected.size()) << testing::PrintToString(text);
                for (std::size_t i = 0; i < rows.size(); ++i) {
                    ASSERT_EQ(rows[i].snippet, expected[i].snippet) << testing::PrintToString(text);
                }
            }
        }
    }
}

}  // namespace

namespace {

// A row keeps the distance from its mark back to its snippet's start in a
// few bits; a pair of more than 16 MB inside the snippet needs the long form.
TEST(Locate, SnippetAcrossAPairLongerThanTheShortForm) {
    // The first closing bracket pairs with the opening one over more than 2^24 bytes, and the
    // second is left over. The pair counts as one character of the snippet, so three characters
    // back from the mark lie more than 16 MB away.
    const std::string text = "00:00:01 00:00:02 (" + std::string((1U << 24) + 10, 'x') + "))";
    const tavrik::CheckResult result = tavrik::runCheck(text, {});
    ASSERT_TRUE(result.completed());
    ASSERT_EQ(result.rowCount(), 2U);
    EXPECT_EQ(result.rowKind(1), RowKind::Bracket);
    EXPECT_EQ(result.cell(1, 0), "2  )");
    // The place is that of the mark in the original text, here its last byte, not in the text with
    // the pairs taken out.
    EXPECT_EQ(result.rowPlace(1), text.size() - 1);
}

}  // namespace

namespace {

// Opening marks after the last closing mark are kept as a stretch of the
// text and found again when read, through counts every 512 bytes: over long
// texts every row must come back at its mark, with the reference's snippet.
TEST(Locate, OpeningRowsAfterTheLastPairOverLongTexts) {
    // The opening marks are listed twice to come up more often. There is no loose "\xBB", so bytes
    // cannot join into a closing quote.
    const std::vector<std::string> tokens = {"а", "b",    " ",    "\r\n", "(", "(",  "«", "«",
                                             "…", "\xC2", "\xAB", "x",    "😀", "))", "»"};
    std::mt19937 random(515);
    for (int iteration = 0; iteration < 40; ++iteration) {
        std::string text;
        const std::size_t count = 500 + random() % 3000;
        for (std::size_t k = 0; k < count; ++k) {
            // Closing marks only in the first part, so that a long tail follows.
            const std::size_t pick = random() % tokens.size();
            // The last two tokens are the closing ones, so a token added after them would be let
            // into the tail. Skipped picks are not replaced, which leaves the text somewhat
            // shorter than count tokens.
            if (k > count / 5 && pick >= tokens.size() - 2) {
                continue;
            }
            text += tokens[pick];
        }
        for (const MarkKind kind : {MarkKind::Bracket, MarkKind::Quote}) {
            const std::string open = kind == MarkKind::Quote ? "«" : "(";
            const std::string close = kind == MarkKind::Quote ? "»" : ")";
            std::vector<ExtraRow> rows;
            tavrik::detail::locateUnpaired(text, kind, true, rows);
            std::vector<ExtraRow> expected;
            reference::locate(text, kind == MarkKind::Quote ? RowKind::Quote : RowKind::Bracket,
                              true, expected);
            ASSERT_EQ(rows.size(), expected.size()) << testing::PrintToString(text);
            const std::size_t lastClose = text.rfind(close);
            // An opening mark before the last closing one always finds a partner, and one after it
            // never does. So the rows must be exactly the opening marks from here on, and a plain
            // search gives their places; without a closing mark that is the whole text.
            std::size_t at = lastClose == std::string::npos ? 0 : lastClose + close.size();
            for (std::size_t i = 0; i < rows.size(); ++i) {
                at = text.find(open, at);
                ASSERT_NE(at, std::string::npos);
                ASSERT_EQ(rows[i].place, at) << i << testing::PrintToString(text);
                ASSERT_EQ(rows[i].snippet, expected[i].snippet)
                    << i << testing::PrintToString(text);
                at += open.size();
            }
            // After the last row no opening mark may be left in the text.
            EXPECT_EQ(text.find(open, at), std::string::npos);
        }
    }
}

}  // namespace
