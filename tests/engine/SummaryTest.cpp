// The seconds word, the stop messages and the rows of the summary panel.
#include <gtest/gtest.h>

#include <string>

#include "tavrik/engine.h"

namespace {

using tavrik::CheckResult;
using tavrik::SummaryRow;

// Checks the texts and verdicts derived from a check's result: the seconds word, the stop
// messages, the panel's captions, numbers and colours, and whether the check is clean. The panel
// tests mostly skip the scanning: counts() builds a completed result by hand, summarize() turns it
// into rows, and expectRow() compares one row picked by its index constant. The interval rule is
// tested on plain numbers. The final test runs a real check on a short text and reads its summary,
// joining both halves.
TEST(SecondsWord, EndsInOneButNotEleven) {
    for (const char* n : {"1", "21", "101", "-21", "-1", "1000001"}) {
        EXPECT_EQ(tavrik::secondsWord(n), "секунды") << n;
    }
    // The last two digits decide: 111 ends in 11 and takes "секунд", although 101 takes "секунды".
    // A minus sign changes nothing, so -11 goes with 11.
    for (const char* n : {"0", "5", "11", "12", "19", "60", "111", "112", "-11", "-60", "10"}) {
        EXPECT_EQ(tavrik::secondsWord(n), "секунд") << n;
    }
    // Only digits with at most one leading minus count as a number; a plus sign, a space or a
    // stray letter gives the empty string.
    for (const char* n : {"", "-", "abc", "1a", " 1", "+1", "1 ", "--1"}) {
        EXPECT_EQ(tavrik::secondsWord(n), "") << '"' << n << '"';
    }
}

TEST(Messages, StopTexts) {
    EXPECT_EQ(tavrik::frameNumberMessage("10:00:00:25"),
              "Номер кадра не может быть более 24 [10:00:00:25]");
    EXPECT_EQ(tavrik::timeErrorMessage("00:12:75"), "'00:12:75' is not a valid time");
    CheckResult completed;
    completed.outcome = tavrik::Outcome::Completed;
    EXPECT_EQ(tavrik::stopMessage(completed), "");
}

// The braces passed as scan fill it in this order: spaces before a break, double spaces,
// paragraphs without an end mark, opening and closing quotes, opening and closing brackets. The
// outcome is set to Completed because isClean asks for that too, and the threshold because the
// caption for long intervals quotes it.
CheckResult counts(std::int64_t backward, std::int64_t longCount, tavrik::ScanCounts scan,
                   std::int32_t threshold = 60) {
    CheckResult result;
    result.options.threshold = threshold;
    result.outcome = tavrik::Outcome::Completed;
    result.backwardCount = backward;
    result.longCount = longCount;
    result.scan = scan;
    return result;
}

// The number is compared as text, the form in which the row holds it. The caption is added to the
// colour's failure message to tell which row it was.
void expectRow(const SummaryRow& row, const std::string& caption, const std::string& number,
               bool red) {
    EXPECT_EQ(row.caption, caption);
    EXPECT_EQ(row.number, number);
    EXPECT_EQ(row.red, red) << caption;
}

TEST(Summary, NothingFoundShowsTheStartCaptionsInGreen) {
    // Two quotes of each side and one bracket of each side: the rows show the difference, not the
    // totals, so balanced marks give 0 and stay green.
    const auto rows = tavrik::summarize(counts(0, 0, {0, 0, 0, 2, 2, 1, 1}));
    expectRow(rows[tavrik::kSummaryBackward], "Ошибочных тайм-кодов: ", "0", false);
    expectRow(rows[tavrik::kSummaryLong], "Ошибочных таймов: ", "0", false);
    expectRow(rows[tavrik::kSummarySpaceAtEnd], "Лишних пробелов\r\nв конце абзацев: ", "0", false);
    expectRow(rows[tavrik::kSummaryDoubleSpace], "Лишних двойных пробелов: ", "0", false);
    expectRow(rows[tavrik::kSummaryQuotes],
              "Разница в открывающих \r\nи закрывающих кавычках: ", "0", false);
    expectRow(rows[tavrik::kSummaryBrackets],
              "Разница в открывающих \r\nи закрывающих скобках: ", "0", false);
    expectRow(rows[tavrik::kSummaryNoEndMark],
              "Абзацев не заканчивающихся на \r\nлогические (\".\", \"!\", \"?\", \"…\", \")\"):",
              "0", false);
}

TEST(Summary, StartCaptionsAreTheCaptionsOfRowsThatFoundNothing) {
    const auto rows = tavrik::summarize(counts(0, 0, {}));
    for (std::size_t i = 0; i < tavrik::kSummaryRowCount; ++i) {
        EXPECT_EQ(tavrik::startCaption(i), rows[i].caption) << i;
    }
    // An index one past the last row is allowed and gives an empty caption.
    EXPECT_EQ(tavrik::startCaption(tavrik::kSummaryRowCount), "");
}

TEST(Summary, FindingsTurnRowsRed) {
    // Quotes are 1 opening against 2 closing, so the closing side is named with 1; brackets are 3
    // against 1, so the opening side is named with 2.
    const auto rows = tavrik::summarize(counts(2, 4, {3, 5, 7, 1, 2, 3, 1}));
    expectRow(rows[tavrik::kSummaryBackward], "Ошибочных тайм-кодов: ", "2", true);
    expectRow(rows[tavrik::kSummaryLong], "Интервалов более \r\n60 секунд", "4", true);
    expectRow(rows[tavrik::kSummarySpaceAtEnd], "Лишних пробелов\r\nв конце абзацев: ", "3", true);
    expectRow(rows[tavrik::kSummaryDoubleSpace], "Лишних двойных пробелов: ", "5", true);
    expectRow(rows[tavrik::kSummaryQuotes], "Закрывающих кавычек в \r\nтексте больше на: ", "1",
              true);
    expectRow(rows[tavrik::kSummaryBrackets], "Открывающих скобок в \r\nтексте больше на: ", "2",
              true);
    expectRow(rows[tavrik::kSummaryNoEndMark],
              "Абзацев не заканчивающихся на \r\nлогические (\".\", \"!\", \"?\", \"…\", \")\"):",
              "7", true);
}

TEST(Summary, SurplusSidesNameTheCaption) {
    // The opposite sides win here: quotes 4 - 1 and brackets 0 against 3. Both rows show 3 without
    // a sign, since the caption already says which side has more.
    const auto rows = tavrik::summarize(counts(0, 0, {0, 0, 0, 4, 1, 0, 3}));
    expectRow(rows[tavrik::kSummaryQuotes], "Открывающих кавычек в \r\nтексте больше на: ", "3",
              true);
    expectRow(rows[tavrik::kSummaryBrackets], "Закрывающих скобок в \r\nтексте больше на: ", "3",
              true);
}

TEST(Summary, LongIntervalCaptionFollowsTheThreshold) {
    struct Case {
        std::int32_t threshold;
        const char* caption;
    };
    for (const Case& c :
         {Case{21, "Интервалов более \r\n21 секунды"}, Case{11, "Интервалов более \r\n11 секунд"},
          Case{-1, "Интервалов более \r\n-1 секунды"}, Case{0, "Интервалов более \r\n0 секунд"}}) {
        // One long interval is needed: with none the row shows its start caption, which does not
        // mention the threshold.
        const auto rows = tavrik::summarize(counts(0, 1, {}, c.threshold));
        expectRow(rows[tavrik::kSummaryLong], c.caption, "1", true);
    }
}

TEST(Clean, OnlyACompletedCheckWithNoRedRow) {
    EXPECT_TRUE(tavrik::isClean(counts(0, 0, {0, 0, 0, 2, 2, 1, 1})));
    // Each finding alone makes the check unclean.
    EXPECT_FALSE(tavrik::isClean(counts(1, 0, {})));
    EXPECT_FALSE(tavrik::isClean(counts(0, 1, {})));
    // Sets each of the seven counters to 1 in turn. In the last four that leaves one mark without
    // its partner, so a difference of 1 is enough.
    for (const tavrik::ScanCounts& scan :
         {tavrik::ScanCounts{1, 0, 0, 0, 0, 0, 0}, tavrik::ScanCounts{0, 1, 0, 0, 0, 0, 0},
          tavrik::ScanCounts{0, 0, 1, 0, 0, 0, 0}, tavrik::ScanCounts{0, 0, 0, 1, 0, 0, 0},
          tavrik::ScanCounts{0, 0, 0, 0, 1, 0, 0}, tavrik::ScanCounts{0, 0, 0, 0, 0, 1, 0},
          tavrik::ScanCounts{0, 0, 0, 0, 0, 0, 1}}) {
        EXPECT_FALSE(tavrik::isClean(counts(0, 0, scan)));
    }
    CheckResult stopped;
    stopped.outcome = tavrik::Outcome::FrameNumber;
    EXPECT_FALSE(tavrik::isClean(stopped));
}

TEST(IntervalRule, BackwardLongAndTheirMark) {
    using tavrik::IntervalMark;
    // Long means strictly greater: 60 against a threshold of 60 is not long, 61 is. The highlight
    // option affects only the mark, so 61 with highlight off is still long yet gets no mark.
    struct Case {
        std::int64_t difference;
        std::int32_t threshold;
        bool highlight;
        bool backward;
        bool isLong;
        IntervalMark mark;
    };
    for (const Case& c : {
             Case{-1, 60, true, true, false, IntervalMark::Backward},
             Case{0, 60, true, false, false, IntervalMark::None},
             Case{60, 60, true, false, false, IntervalMark::None},
             Case{61, 60, true, false, true, IntervalMark::Long},
             Case{61, 60, false, false, true, IntervalMark::None},
             // A negative threshold: a backward interval can be long too; long shows.
             Case{-5, -10, true, true, true, IntervalMark::Long},
             Case{-5, -10, false, true, true, IntervalMark::Backward},
         }) {
        EXPECT_EQ(tavrik::isBackward(c.difference), c.backward) << c.difference;
        EXPECT_EQ(tavrik::isLong(c.difference, c.threshold), c.isLong) << c.difference;
        EXPECT_EQ(tavrik::intervalMark(c.difference, c.threshold, c.highlight), c.mark)
            << c.difference << " " << c.threshold << " " << c.highlight;
    }
}

TEST(Summary, WholeCheck) {
    tavrik::CheckOptions options;
    options.threshold = 5;
    // The entries are 1, 30 and 20 seconds. The first difference, 29, is above the threshold of 5
    // and counts as long; the second, -10, counts as backward. The first line also holds the
    // double space and the space before its break, and the second gives both the unclosed bracket
    // and the paragraph without an end mark.
    const auto result = tavrik::runCheck(
        "[00:00:01] «Начало»  текст. \r\n[00:00:30] (пауза\r\n[00:00:20] Конец.\r\n", options);
    ASSERT_TRUE(result.completed());
    const auto rows = tavrik::summarize(result);
    EXPECT_EQ(rows[tavrik::kSummaryBackward].number, "1");
    EXPECT_EQ(rows[tavrik::kSummaryLong].caption, "Интервалов более \r\n5 секунд");
    EXPECT_EQ(rows[tavrik::kSummaryLong].number, "1");
    EXPECT_EQ(rows[tavrik::kSummarySpaceAtEnd].number, "1");
    EXPECT_EQ(rows[tavrik::kSummaryDoubleSpace].number, "1");
    EXPECT_FALSE(rows[tavrik::kSummaryQuotes].red);
    EXPECT_EQ(rows[tavrik::kSummaryBrackets].caption,
              "Открывающих скобок в \r\nтексте больше на: ");
    EXPECT_EQ(rows[tavrik::kSummaryNoEndMark].number, "1");
}

}  // namespace
