// The paragraph and spacing scan.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ReferenceModel.h"
#include "scan.h"
#include "tavrik/engine.h"

namespace {

using tavrik::ExtraRow;
using tavrik::RowKind;
using tavrik::ScanCounts;
using Strings = std::vector<std::string>;

// Checks the paragraph scan in two ways: against a table of short texts and against a literal
// model on random ones. Each table entry carries its text, the expected space counts and the
// expected snippets, and the parameterised test compares them with what scanParagraphs returns and
// what it appends to the rows. The random test has no fixed answers: it hands the same text to the
// scan and to reference::scan and requires equal counts and snippets.
struct ScanCase {
    const char* name;
    std::string text;
    std::int64_t spaceBeforeBreak;
    std::int64_t doubleSpace;
    Strings snippets;  // paragraph-end rows, in order
};

// Test names instead of raw bytes in the listings.
void PrintTo(const ScanCase& c, std::ostream* os) {
    *os << c.name;
}

class Scan : public testing::TestWithParam<ScanCase> {};

TEST_P(Scan, CountsAndListsParagraphEnds) {
    const ScanCase& c = GetParam();
    std::vector<ExtraRow> rows;
    const ScanCounts counts = tavrik::detail::scanParagraphs(c.text, rows);
    EXPECT_EQ(counts.spaceBeforeBreak, c.spaceBeforeBreak);
    EXPECT_EQ(counts.doubleSpace, c.doubleSpace);
    // The case has no field for this count; it must equal the number of listed snippets, so the
    // counter and the rows cannot drift apart.
    EXPECT_EQ(counts.noEndMark, static_cast<std::int64_t>(c.snippets.size()));
    Strings snippets;
    for (const ExtraRow& row : rows) {
        EXPECT_EQ(row.kind, RowKind::NoEndMark);
        snippets.push_back(row.snippet);
    }
    EXPECT_EQ(snippets, c.snippets);
}

// A snippet is up to six characters ending just before the CR: "Вот что было:" gives " было:",
// while "abcde" is short enough to come whole. An invalid byte counts as one character, and a CR
// LF inside the reach as two. A space before the break is counted, not listed. Overlapping pairs
// count, so three spaces add 2 to doubleSpace.
const ScanCase kScanCases[] = {
    {"OneSpaceBeforeBreak", "Первый абзац. \r\nВторой абзац.\r\n", 1, 0, {}},
    {"SpaceAfterLetterIsNotListed", "Первый абзац \r\n", 1, 0, {}},
    {"TwoSpacesBeforeBreak", "Первый абзац.  \r\n", 1, 1, {}},
    {"ThreeSpacesAddTwo", "Раз   два.\r\n", 0, 2, {}},
    {"EmptyLineIsNeverListed", "Абзац.\r\n\r\n\r\nЕщё.\r\n", 0, 0, {}},
    {"EndMarks", "Точка.\r\nВоскл!\r\nВопрос?\r\nМноготочие…\r\n(скобка)\r\n", 0, 0, {}},
    {"ClosingGuillemetIsNoEndMark", "Он сказал: «Да»\r\n", 0, 0, {": «Да»"}},
    {"ColonIsNoEndMark", "Вот что было:\r\n", 0, 0, {" было:"}},
    {"DigitIsNoEndMark", "Конец в 10\r\n", 0, 0, {"ц в 10"}},
    {"LetterIsNoEndMark", "Съешь ещё этих мягких булок\r\n", 0, 0, {" булок"}},
    {"TabIsNotASpace", "Слово\t\r\n", 0, 0, {"Слово\t"}},
    {"NoBreakSpaceIsNotASpace", "Ещё слово\xC2\xA0\r\n", 0, 0, {"слово\xC2\xA0"}},
    {"QuestionThenSpace", "Кто? \r\n", 1, 0, {}},
    {"LastParagraphWithoutBreakIsNotTested", "Абзац.\r\nПоследний  без знака ", 0, 1, {}},
    {"ShortLineReachesBackOverTheBreak", "Первая строка.\r\nab\r\n", 0, 0, {"а.\r\nab"}},
    {"CrAtPositionOneIsNotListed", "\r\nТекст.\r\n", 0, 0, {}},
    {"CrAtPositionTwo", "x\r\n", 0, 0, {"x"}},
    {"CrAtPositionSix", "abcde\r\n", 0, 0, {"abcde"}},
    {"CrAtPositionSeven", "abcdef\r\n", 0, 0, {"abcdef"}},
    {"SpaceAtPositionOne", " \r\n", 1, 0, {}},
    {"InvalidBytesAreCharacters", "xxabc\x80\x80\r\n", 0, 0, {"xabc\x80\x80"}},
    {"TruncatedSequenceBeforeBreak", "abcdefg\xD0\r\n", 0, 0, {"cdefg\xD0"}},
    {"FourByteCharacter", "abcdef\xF0\x9F\x98\x80\r\n", 0, 0, {"bcdef\xF0\x9F\x98\x80"}},
    {"Empty", "", 0, 0, {}},
    {"OnlyBreaks", "\r\n\r\n", 0, 0, {}},
};

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Paragraphs, Scan, testing::ValuesIn(kScanCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Scan, CountsMarksEverywhere) {
    std::vector<ExtraRow> rows;
    const ScanCounts counts = tavrik::detail::scanParagraphs(
        "[00:00:01] «Первая» «вторая (и [третья] {x})\r\n(\r\n", rows);
    EXPECT_EQ(counts.openQuote, 2);
    EXPECT_EQ(counts.closeQuote, 1);
    // Only round brackets count: two "(" and one ")" here, with nothing added by the square
    // brackets or by {x}.
    EXPECT_EQ(counts.openBracket, 2);
    EXPECT_EQ(counts.closeBracket, 1);
}

// Random texts of every character the scan compares, a few invalid bytes and
// lengths across the scanner's block size, against the literal model.
TEST(Scan, AgreesWithTheReferenceModelOnRandomTexts) {
    // Spaces and CR LF are repeated to come up more often. Split bytes can also meet: "\xC2"
    // followed by "\xAB" forms a whole «.
    const std::vector<std::string> tokens = {
        "а",       "b",  " ",    " ",    " ",    "\r\n", "\r\n",     "\n",
        "\r",      "(",  ")",    "«",    "»",    "…",    ".",        "!",
        "?",       "\t", "\xC2", "\xAB", "\xBB", "\x80", "\xE2\x80", "\xF0\x9F\x98\x80",
        "\xC2\xA0"};
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(2024);
    for (int iteration = 0; iteration < 3000; ++iteration) {
        std::string text;
        const std::size_t count = random() % 300;
        for (std::size_t k = 0; k < count; ++k) {
            text += tokens[random() % tokens.size()];
        }
        std::vector<ExtraRow> rows;
        std::vector<ExtraRow> expectedRows;
        const ScanCounts counts = tavrik::detail::scanParagraphs(text, rows);
        const ScanCounts expected = reference::scan(text, expectedRows);
        ASSERT_EQ(counts, expected) << testing::PrintToString(text);
        // Must come before the loop, which indexes expectedRows by the positions of rows.
        ASSERT_EQ(rows.size(), expectedRows.size()) << testing::PrintToString(text);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ASSERT_EQ(rows[i].snippet, expectedRows[i].snippet) << testing::PrintToString(text);
        }
    }
}

}  // namespace
