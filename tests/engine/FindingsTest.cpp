// Findings: their places (offset, line, column), order and messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ReferenceModel.h"
#include "SplitTexts.h"
#include "scan.h"
#include "tavrik/engine.h"

namespace {

using tavrik::CheckOptions;
using tavrik::CheckResult;
using tavrik::Finding;
using tavrik::FindingKind;

struct Expected {
    FindingKind kind;
    std::uint64_t offset;
    std::uint64_t line;
    std::uint64_t column;
    std::uint64_t byteOffset;
    std::optional<std::size_t> row;

    friend bool operator==(const Expected&, const Expected&) = default;
};

void PrintTo(const Expected& e, std::ostream* os) {
    *os << tavrik::findingKindName(e.kind) << " @" << e.offset << " " << e.line << ":" << e.column
        << " byte " << e.byteOffset << " row " << (e.row ? std::to_string(*e.row) : "-");
}

struct PlaceCase {
    const char* name;
    std::string text;
    CheckOptions options;
    std::vector<Expected> findings;
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.name;
}

class Places : public testing::TestWithParam<PlaceCase> {};

TEST_P(Places, OffsetLineAndColumn) {
    const PlaceCase& c = GetParam();
    const CheckResult result = tavrik::runCheck(c.text, c.options);
    std::vector<Expected> actual;
    for (const Finding& f : result.findings()) {
        actual.push_back({f.kind, f.offset, f.line, f.column, f.byteOffset, f.row});
    }
    EXPECT_EQ(actual, c.findings);
}

using K = FindingKind;
constexpr auto kNoRow = std::nullopt;
const CheckOptions kFrames{tavrik::Separator::Colon, true, 60};
const CheckOptions kNegative{tavrik::Separator::Colon, false, -5};

const PlaceCase kPlaceCases[] = {
    {"AtTheStartOfTheText", "(00:00:01 00:00:02.", {}, {{K::OpenBracket, 0, 1, 1, 0, 1}}},
    {"AfterCrLf",
     "00:00:10\r\n00:00:05\r\n",
     {},
     {{K::NoEndMark, 7, 1, 8, 7, 1},
      {K::Backward, 10, 2, 1, 10, 0},
      {K::NoEndMark, 17, 2, 8, 17, 2}}},
    {"AfterCyrillic",
     "Привет 00:00:01.\r\nМир 00:00:00.\r\n",
     {},
     {{K::Backward, 22, 2, 5, 31, 0}}},
    {"AfterAstralCharacters", "😀 00:00:01 😀😀 00:02:00.", {}, {{K::Long, 14, 1, 15, 23, 0}}},
    {"AtTheLastCharacter", "00:00:01 00:00:02.\r\nx «", {}, {{K::OpenQuote, 22, 2, 3, 22, 1}}},
    {"AtTheLastCharacterWithoutBreak",
     "00:00:01 00:00:02 (",
     {},
     {{K::OpenBracket, 18, 1, 19, 18, 1}}},
    {"SpacesHaveNoRow",
     "00:00:01 00:00:02.  \r\nок.",
     {},
     {{K::DoubleSpace, 18, 1, 19, 18, kNoRow}, {K::SpaceBeforeBreak, 19, 1, 20, 19, kNoRow}}},
    {"ClosingMarks",
     "00:00:01 00:00:02 ) » .",
     {},
     {{K::CloseBracket, 18, 1, 19, 18, 1}, {K::CloseQuote, 20, 1, 21, 20, 2}}},
    {"BackwardAndLongAtOnePlace",
     "00:00:05 00:00:02.",
     kNegative,
     {{K::Backward, 9, 1, 10, 9, 0}, {K::Long, 9, 1, 10, 9, 0}}},
    {"NoEndMarkAtAnAstralCharacter",
     "00:00:01 00:00:02 😀\r\n",
     {},
     {{K::NoEndMark, 18, 1, 19, 18, 1}}},
    {"FrameNumberStop",
     "а\r\nб 10:00:00:25 10:00:05:00",
     kFrames,
     {{K::FrameNumber, 5, 2, 3, 7, kNoRow}}},
    {"TimeErrorStopAtTheRejectedEntry",
     "Только 12:34:56:78 здесь",
     {},
     {{K::TimeError, 13, 1, 14, 19, kNoRow}}},
    {"TooFewTimecodesHasNoPlace", "Только 12:34 здесь  \r\n", {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Findings, Places, testing::ValuesIn(kPlaceCases),
                         [](const testing::TestParamInfo<PlaceCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(Findings, KindNames) {
    const std::pair<FindingKind, const char*> names[] = {
        {K::Backward, "backward"},         {K::Long, "long"},
        {K::FrameNumber, "frame-number"},  {K::TimeError, "time-error"},
        {K::NoEndMark, "no-end-mark"},     {K::SpaceBeforeBreak, "space-before-break"},
        {K::DoubleSpace, "double-space"},  {K::OpenQuote, "open-quote"},
        {K::CloseQuote, "close-quote"},    {K::OpenBracket, "open-bracket"},
        {K::CloseBracket, "close-bracket"}};
    for (const auto& [kind, name] : names) {
        EXPECT_EQ(tavrik::findingKindName(kind), name);
    }
}

TEST(Findings, Messages) {
    const CheckResult result =
        tavrik::runCheck("00:00:10 00:00:05 00:02:00 ( \r\nабзац\r\nи «ещё\r\n",
                         {tavrik::Separator::Colon, false, 60});
    std::vector<std::string> messages;
    for (const Finding& f : result.findings()) {
        messages.push_back(std::string(tavrik::findingKindName(f.kind)) + " " +
                           result.findingMessage(f));
    }
    const std::vector<std::string> expected = {
        "backward Ошибочный тайм-код: 00:00:10 → 00:00:05, разница -5",
        "long Интервал более 60 секунд: 00:00:05 → 00:02:00, разница 115",
        "open-bracket Открывающая скобка без пары: 00 ( ↵абз",
        "space-before-break Лишний пробел в конце абзаца",
        "no-end-mark Нет знака: ↵абзац",
        "open-quote Открывающая кавычка без пары: ↵и «ещё↵",
        "no-end-mark Нет знака: и «ещё"};
    EXPECT_EQ(messages, expected);

    const CheckResult stopped = tavrik::runCheck("10:00:00:25 10:00:05:00", kFrames);
    const std::vector<Finding> stop = stopped.findings();
    ASSERT_EQ(stop.size(), 1U);
    EXPECT_EQ(stopped.findingMessage(stop[0]), "Номер кадра не может быть более 24 [10:00:00:25]");
}

// On random texts every finding's place agrees with a count of the
// characters and line breaks before its byte, the findings come in text
// order, and each fault counted by the check is one finding.
// Every finding's place against a count of the characters before it, and
// the findings against the counts and rows of the check.
void expectPlacesAgree(const std::string& text, std::mt19937& random) {
    const CheckOptions options{tavrik::Separator::Colon, false,
                               static_cast<std::int32_t>(random() % 50000) - 20000};
    const CheckResult result = tavrik::runCheck(text, options);
    const std::vector<Finding> findings = result.findings();
    std::int64_t spaceBeforeBreak = 0;
    std::int64_t doubleSpace = 0;
    std::size_t rowFindings = 0;
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const Finding& f = findings[i];
        const auto before = reference::characters(text.substr(0, f.byteOffset));
        std::uint64_t line = 1;
        std::uint64_t lineStart = 0;
        for (std::size_t k = 0; k < before.size(); ++k) {
            if (before[k] == "\n") {
                ++line;
                lineStart = k + 1;
            }
        }
        ASSERT_EQ(f.offset, before.size()) << testing::PrintToString(text);
        ASSERT_EQ(f.line, line) << testing::PrintToString(text);
        ASSERT_EQ(f.column, before.size() - lineStart + 1) << testing::PrintToString(text);
        if (i > 0) {
            ASSERT_LE(findings[i - 1].byteOffset, f.byteOffset);
        }
        spaceBeforeBreak += f.kind == K::SpaceBeforeBreak;
        doubleSpace += f.kind == K::DoubleSpace;
        rowFindings += f.row.has_value();
    }
    if (!result.completed()) {
        return;
    }
    EXPECT_EQ(spaceBeforeBreak, result.scan.spaceBeforeBreak) << testing::PrintToString(text);
    EXPECT_EQ(doubleSpace, result.scan.doubleSpace) << testing::PrintToString(text);
    std::size_t expectedRows = result.rowCount() - result.intervalRowCount();
    for (std::size_t r = 0; r < result.intervalRowCount(); ++r) {
        expectedRows += *result.difference(r) < 0;
        expectedRows += *result.difference(r) > options.threshold;
    }
    EXPECT_EQ(rowFindings, expectedRows) << testing::PrintToString(text);
}

// Fewer than `below` tokens drawn at random, one after another.
std::string randomText(const std::vector<std::string>& tokens, std::size_t below,
                       std::mt19937& random) {
    std::string text;
    const std::size_t count = random() % below;
    for (std::size_t k = 0; k < count; ++k) {
        text += tokens[random() % tokens.size()];
    }
    return text;
}

TEST(Findings, PlacesAgreeWithACharacterCount) {
    const std::vector<std::string> tokens = {"00:00:01", "12:00:00", " ",  "  ", "\r\n", "(",
                                             ")",        "«",        "»",  "…",  "а",    "😀",
                                             "\xC2",     "\x80",     "\n", ".",  "x"};
    std::mt19937 random(2024);
    for (int iteration = 0; iteration < 2000; ++iteration) {
        const std::string text = randomText(tokens, 60, random);
        expectPlacesAgree(text, random);
    }
}

// A check told that nobody would ask for places counts them when they are
// asked for all the same: every finding as from a check that counted them on
// its way, on short random texts, on a text read in two parts at once, and
// when two threads ask at the same moment.
TEST(Findings, PlacesCountedLaterAgree) {
    const auto expectSame = [](const std::string& text, CheckOptions options) {
        options.placesAhead = true;
        const std::vector<Finding> ahead = tavrik::runCheck(text, options).findings();
        options.placesAhead = false;
        const CheckResult later = tavrik::runCheck(text, options);
        std::vector<Finding> second;
        std::thread other([&] { second = later.findings(); });
        std::vector<Finding> first = later.findings();
        other.join();
        ASSERT_EQ(first.size(), ahead.size()) << testing::PrintToString(text);
        ASSERT_EQ(second.size(), ahead.size());
        for (std::size_t i = 0; i < ahead.size(); ++i) {
            for (const std::vector<Finding>* asked : {&first, &second}) {
                const Finding* f = &(*asked)[i];
                ASSERT_EQ(f->kind, ahead[i].kind) << testing::PrintToString(text);
                ASSERT_EQ(f->byteOffset, ahead[i].byteOffset);
                ASSERT_EQ(f->offset, ahead[i].offset);
                ASSERT_EQ(f->line, ahead[i].line);
                ASSERT_EQ(f->column, ahead[i].column);
                ASSERT_EQ(f->row, ahead[i].row);
            }
        }
    };
    const std::vector<std::string> tokens = {
        "00:00:01", "12:00:00", " ", "  ", "\r\n", "(", ")", "«", "»", "…", "а", "😀", "\xC2", "\n"};
    std::mt19937 random(7);
    for (int iteration = 0; iteration < 300; ++iteration) {
        expectSame(randomText(tokens, 80, random), CheckOptions{});
    }
    std::string large;
    while (large.size() < 20000) {
        large += large.size() % 3 == 0 ? "00:00:0" + std::to_string(large.size() % 10) +
                                             " текст  (слово) «цитата» \r\n"
                                       : "слово без конца\r\n";
    }
    tavrik::detail::splitPassFrom(0);
    expectSame(large, CheckOptions{});
    tavrik::detail::splitPassFrom(std::size_t{2} << 20);
    expectSame(large, CheckOptions{});
}

// Runs a test body with each of the pass's mask codes: the table byte by
// byte and the portable one.
template <typename Body>
void withEveryPass(Body body) {
    using tavrik::detail::PassCode;
    for (const PassCode code : {PassCode::Scalar, PassCode::Portable}) {
        SCOPED_TRACE(code == PassCode::Scalar ? "scalar pass" : "portable pass");
        tavrik::detail::usePassCode(code);
        body();
    }
    tavrik::detail::usePassCode(PassCode::Portable);
}

// Long texts with few findings: a finding's place comes from the counts of
// its block of 64 bytes (and its group of 64 blocks), which must count every
// character and line before it, also characters that cross a block's end
// and bad bytes.
TEST(Findings, PlacesAgreeOverLongTextsWithFewFindings) {
    const std::vector<std::string> common = {"слово ", "word ", "😀", "…", "x", ".\r\n", "а", "—"};
    const std::vector<std::string> rare = {
        "  ", " \r\n",     "(",         "«",        "\x80",  "\xE2\x80", "\xC2",
        "\n", "00:00:01 ", "20:00:00 ", "\xF0\x9F", "b\r\n", "\xC0\x80", "\xF5\x80"};
    withEveryPass([&] {
        std::mt19937 random(99);
        for (int iteration = 0; iteration < 60; ++iteration) {
            std::string text;
            const std::size_t count = 300 + random() % 2000;
            for (std::size_t k = 0; k < count; ++k) {
                text += random() % 40 == 0 ? rare[random() % rare.size()]
                                           : common[random() % common.size()];
            }
            expectPlacesAgree(text, random);
        }
    });
}

// The index answers for any byte in any order: every character's place
// against a count from the start, the bytes asked for in a shuffled order,
// on texts of several groups of blocks with line breaks far apart (one line
// over many groups) and close together, multi-byte characters across the
// blocks' ends and sequences cut short.
TEST(Findings, PlaceIndexAnswersForAnyByteInAnyOrder) {
    const std::vector<std::vector<std::string>> alphabets = {
        {"a", "б", "😀", "…"},          // one line, no break
        {"a", "б", "😀", "…", "\r\n"},  // lines
        {"\n", "\n", "x"},             // breaks close together
        {"б", "\xD0", "\x80", "\xE2\x80", "\xF0\x9F\x98", "\xC0\x80", "\xFF", "\n"},
    };
    withEveryPass([&] {
        std::mt19937 random(7);
        for (const auto& alphabet : alphabets) {
            for (int iteration = 0; iteration < 4; ++iteration) {
                std::string text;
                const std::size_t size = 9000 + random() % 9000;  // two to four groups
                while (text.size() < size) {
                    text += alphabet[random() % alphabet.size()];
                }
                tavrik::detail::PlaceIndex index(text.size());
                tavrik::detail::PassOptions options;
                options.places = &index;
                tavrik::detail::RowStore rows;
                tavrik::detail::PassOutput out(text);
                tavrik::detail::runPass(text, options, rows, out);

                const auto characters = reference::characters(text);
                struct Expected {
                    std::uint64_t byte, offset, line, column;
                };
                std::vector<Expected> expected;
                std::uint64_t byte = 0;
                std::uint64_t line = 1;
                std::uint64_t lineStart = 0;
                for (std::size_t k = 0; k <= characters.size(); ++k) {
                    expected.push_back({byte, k, line, k - lineStart + 1});
                    if (k < characters.size()) {
                        byte += characters[k].size();
                        if (characters[k] == "\n") {
                            ++line;
                            lineStart = k + 1;
                        }
                    }
                }
                std::shuffle(expected.begin(), expected.end(), random);
                tavrik::detail::PlaceIndex::Cache cache;
                for (const Expected& e : expected) {
                    const tavrik::detail::Position at = index.at(text, e.byte, cache);
                    ASSERT_EQ(at.offset, e.offset) << "byte " << e.byte;
                    ASSERT_EQ(at.line, e.line) << "byte " << e.byte;
                    ASSERT_EQ(at.column, e.column) << "byte " << e.byte;
                }
            }
        }
    });
}

// A text read in two parts at once (see the split in the pass): what stands
// across the place where the second part starts must come out as from one
// pass, places included. Each piece is put so that its byte `at` is the
// first of the second part (byte 4096 of a 16000-byte text).
TEST(Findings, TextReadInTwoPartsJoinsAtTheSplit) {
    const splitting::EveryTextSplit split;
    struct Case {
        std::string_view piece;
        std::size_t at;
    };
    const Case cases[] = {
        {"00:00:01 12:34:56 00:00:02", 13},  // a timecode across: the split moves on
        {"a «цитата» и (скобка) b", 8},      // pairs open before, close after
        {"a » и ) b", 1},                    // closing marks right at the split
        {"a\xC2\xAB b", 2},                  // « cut in two
        {"слово  слово", 11},                // a double space across
        {"конец \r\nначало", 11},            // a space before a break, the LF at the split
        {"конец \r\nначало", 12},            // ... the LF just after it
        {"конец.\r\nначало", 12},            // an end mark before the split
        {"конец.\r\nначало", 11},
        {"конец\r\nначало", 12},   // no end mark, a two-byte last character
        {"конец…\r\nначало", 11},  // … cut in two
        {"жж", 1},                 // a character cut in two
        {"😀😀", 2},
        {"\xD0 \x80", 1},  // bad bytes
    };
    const std::string line = "00:00:01 word, text.\r\n";
    withEveryPass([&] {
        std::mt19937 random(11);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::PrintToString(std::string(c.piece)));
            std::string text;
            while (text.size() + line.size() <= 4096 - c.at - 2) {
                text += line;
            }
            text.append(4096 - c.at - text.size(), 'x');
            text += c.piece;
            for (int k = 0; text.size() < 16000; ++k) {
                text += k % 7 == 3 ? "00:00:02 (word) «text»  \r\n" : line;
            }
            text.resize(16000);
            const CheckOptions options;
            ASSERT_EQ(reference::compare(text, options), "");
            expectPlacesAgree(text, random);
        }
    });
}

}  // namespace
