/*
 * Checks the path from raw UTF-8 text to reported spelling mistakes: splitting into words,
 * folding, cached verdicts, and then places and messages, plus the word list format. Where a
 * speller is needed, all but the last test build it on a small in-memory dictionary that counts
 * its questions, so both the answers and the number of lookups can be compared. The last test uses
 * the dictionaries installed on the machine and is skipped where the Russian one is absent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Misspellings.h"
#include "Speller.h"
#include "Words.h"

namespace tavrik::spelling {
namespace {

std::vector<std::string> wordsOf(std::string_view text) {
    std::vector<std::string> words;
    for (const WordSpan& span : checkedWords(text)) {
        // Span offsets and lengths are bytes, so a span has to be cut from the very text it was
        // found in; substr throws if the offset lies past the end.
        words.emplace_back(text.substr(span.offset, span.length));
    }
    return words;
}

struct SplitCase {
    const char* text;
    std::vector<std::string> words;
};

TEST(Words, WhatIsCheckedAndWhatNever) {
    // Length decides for words in capitals: ТАСС with four letters is left out, while МИНОБР with
    // six is checked. A digit drops the whole hyphenated word, so COVID-19 leaves no COVID behind.
    const std::vector<SplitCase> cases = {
        {"Мама мыла раму.", {"Мама", "мыла", "раму"}},
        {"кто-нибудь, из-за «чего-то»", {"кто-нибудь", "из-за", "чего-то"}},
        {"-слово- --два", {"слово", "два"}},  // hyphens only inside a word
        {"rock'n'roll и д’Артаньян", {"rock'n'roll", "и", "д’Артаньян"}},
        {"[00:01:02]Привет", {"Привет"}},  // glued to a timecode
        {"Привет[00:01:02] 00:01:02 ответ", {"Привет", "ответ"}},
        {"(слово)…«другое»!", {"слово", "другое"}},
        {"mp3 5-й 12лет 2020 COVID-19 ок", {"ок"}},     // words with digits
        {"ТАСС и NASA, XIV, МИНОБР", {"и", "МИНОБР"}},  // up to five capitals
        {"пишите: ivan@mail.ru, https://пример.рф/путь www.site.com конец", {"пишите", "конец"}},
        {"слово\u00a0за\u00a0словом", {"слово", "за", "словом"}},
        {"hello world", {"hello", "world"}},
        {"", {}},
        {"\xff\xfeслово\xc3", {"слово"}},  // bytes that are not UTF-8
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(wordsOf(c.text), c.words) << c.text;
    }
}

TEST(Words, FoldsCaseAndYo) {
    EXPECT_EQ(foldCase("ЁЛКА Ёж"), "елка еж");
    // Only ё loses its mark: À becomes à and does not turn into a.
    EXPECT_EQ(foldCase("Hello ÀB"), "hello àb");
}

// A dictionary of a few words that counts what it is asked.
class CountingDictionary : public Dictionary {
  public:
    explicit CountingDictionary(std::set<std::string> words) : words_(std::move(words)) {}
    // The match is exact in case and in ё, so any tolerance the tests see comes from the speller.
    // The counters have no lock of their own.
    bool spell(const std::string& word) override {
        ++asked[word];
        return words_.contains(word);
    }
    std::vector<std::string> suggest(const std::string& word) override {
        ++suggestAsked[word];
        // Six answers whatever the word, one more than the speller's default limit of five, so the
        // cut shows.
        return {"один", "два", "три", "четыре", "пять", "шесть"};
    }
    std::map<std::string, int> asked;
    std::map<std::string, int> suggestAsked;

  private:
    std::set<std::string> words_;
};

TEST(Speller, AsksEachDistinctWordOnce) {
    auto owned = std::make_unique<CountingDictionary>(std::set<std::string>{"мама", "мыла"});
    // Taken before the move, which leaves owned empty; the pointer stays good as long as the
    // speller lives.
    CountingDictionary* dictionary = owned.get();
    Speller speller(std::move(owned), nullptr);
    const std::string text = "мама мыла раму мама мыла раму\nмама раму";
    // Each occurrence is reported, not each distinct word: раму stands three times in the text.
    // The second pass must give the same result from the cache.
    EXPECT_EQ(speller.misspelt(text).size(), 3U);
    EXPECT_EQ(speller.misspelt(text).size(), 3U);
    EXPECT_EQ(dictionary->asked,
              (std::map<std::string, int>{{"мама", 1}, {"мыла", 1}, {"раму", 1}}));
    EXPECT_EQ(speller.known("раму"), Speller::Verdict::Wrong);
    EXPECT_EQ(speller.known("мама"), Speller::Verdict::Right);
    // A word that was never checked is Unknown; known() does not pass for a verdict of its own.
    EXPECT_EQ(speller.known("папа"), Speller::Verdict::Unknown);

    speller.suggestions("раму");
    speller.suggestions("раму", 2);
    // Two requests with different limits cost one question, so the limit must be applied to the
    // cached list and not be part of what is cached.
    EXPECT_EQ(dictionary->suggestAsked["раму"], 1);
    EXPECT_EQ(speller.suggestions("раму").size(), 5U);
    EXPECT_EQ(speller.suggestions("раму", 2), (std::vector<std::string>{"один", "два"}));
}

TEST(Speller, CacheHoldsUnderThreads) {
    auto owned = std::make_unique<CountingDictionary>(std::set<std::string>{"да"});
    CountingDictionary* dictionary = owned.get();
    Speller speller(std::move(owned), nullptr);
    std::string text;
    for (int i = 0; i < 200; ++i) {
        text += "да нет может ";
    }
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        // Each pass finds 200 нет and 200 может. The threads start with an empty cache, and a
        // count above 1 below would mean that two of them asked about the same word.
        threads.emplace_back([&] { EXPECT_EQ(speller.misspelt(text).size(), 400U); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Each word and each of its е/ё forms once.
    EXPECT_EQ(dictionary->asked,
              (std::map<std::string, int>{
                  {"да", 1}, {"нет", 1}, {"нёт", 1}, {"может", 1}, {"можёт", 1}}));
}

TEST(Speller, YoAndIeAreOneLetter) {
    // The dictionary has "ёлка" and "еще", "Щёлково".
    Speller speller(
        std::make_unique<CountingDictionary>(std::set<std::string>{"ёлка", "еще", "Щёлково"}),
        nullptr);
    // The lookup works in both directions: елка is right through ёлка, and ещё through еще.
    for (const char* right : {"ёлка", "елка", "еще", "ещё", "Щелково", "Щёлково"}) {
        EXPECT_TRUE(speller.isRight(right)) << right;
    }
    for (const char* wrong : {"елко", "ещо", "Щелкова"}) {
        EXPECT_FALSE(speller.isRight(wrong)) << wrong;
    }
}

TEST(Speller, PersonalAndSkippedWords) {
    // The second, empty dictionary makes Tavrik a mistake; with nullptr in its place Latin words
    // would pass and the counts would be lower.
    Speller speller(std::make_unique<CountingDictionary>(std::set<std::string>{}),
                    std::make_unique<CountingDictionary>(std::set<std::string>{}));
    const std::string text = "Таврик таврик ТАВРИКА Tavrik";
    EXPECT_EQ(speller.misspelt(text).size(), 4U);
    const auto before = speller.generation();
    speller.addPersonal("Таврик");
    EXPECT_NE(speller.generation(), before);
    // All four words already have a cached wrong verdict, so the personal list has to win over the
    // cache. ТАВРИКА and Tavrik remain.
    EXPECT_EQ(speller.misspelt(text).size(), 2U);  // any case; another form is another word
    speller.skip("Tavrik");
    EXPECT_EQ(speller.misspelt(text).size(), 1U);
    speller.clearSkipped();
    // Clearing brings back Tavrik but leaves the personal word in force.
    EXPECT_EQ(speller.misspelt(text).size(), 2U);
    EXPECT_EQ(speller.personalWords(), std::vector<std::string>{"Таврик"});
}

TEST(Speller, LatinWordsWithoutTheirDictionaryPass) {
    Speller speller(std::make_unique<CountingDictionary>(std::set<std::string>{}), nullptr);
    EXPECT_TRUE(speller.isRight("qwerty"));
    EXPECT_FALSE(speller.isRight("йцукен"));
}

TEST(Misspellings, PlacesAndMessages) {
    Speller speller(std::make_unique<CountingDictionary>(std::set<std::string>{"а", "б"}), nullptr);
    const auto found = findMisspellings("а\r\nб малако\nв «малако»", speller);
    ASSERT_EQ(found.size(), 3U);
    EXPECT_EQ(found[0].word, "малако");
    EXPECT_EQ(found[0].line, 2U);
    EXPECT_EQ(found[0].column, 3U);
    // Offset counts characters, with \r and \n as one each: а, \r, \n, б and the space make 5. In
    // bytes the two Cyrillic letters take 2 each, giving 7, and the six letters of the word give a
    // length of 12.
    EXPECT_EQ(found[0].offset, 5U);
    EXPECT_EQ(found[0].byteOffset, 7U);
    EXPECT_EQ(found[0].length, 12U);
    EXPECT_EQ(found[1].word, "в");
    EXPECT_EQ(found[1].line, 3U);
    EXPECT_EQ(found[1].column, 1U);
    // The column counts в, the space and the opening quote, so the word starts at 4.
    EXPECT_EQ(found[2].column, 4U);
    EXPECT_EQ(misspellingMessage(found[0]),
              "Возможна ошибка: «малако» (варианты: один, два, три, четыре, пять)");
    // With no suggestions the bracketed part is left out altogether.
    EXPECT_EQ(misspellingMessage({.word = "слво", .suggestions = {}}), "Возможна ошибка: «слво»");
}

TEST(WordList, ReadsWhatIsWritten) {
    const std::vector<std::string> words = {"Таврик", "ёжик", "rock'n'roll"};
    EXPECT_EQ(parseWordList(formatWordList(words)), words);
    // The byte order mark, blank lines, spaces and tabs around a word and \r are dropped, and the
    // last line needs no line end.
    EXPECT_EQ(parseWordList("\xEF\xBB\xBF  один \r\n\r\n\tдва\nтри"),
              (std::vector<std::string>{"один", "два", "три"}));
}

// The system's dictionaries, as set-up installs them.
class SystemSpeller : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(std::string(kSystemDictionaries) + "/ru_RU.dic")) {
            // Skipping in SetUp keeps the test body from running, so the null speller_ is never
            // used.
            GTEST_SKIP() << "hunspell-ru is not installed";
        }
        speller_ = Speller::openSystem();
    }
    std::unique_ptr<Speller> speller_;
};

TEST_F(SystemSpeller, RussianAndLatinWords) {
    struct Case {
        const char* text;
        std::vector<std::string> misspelt;
    };
    // The recieve row relies on a Latin dictionary being loaded, as Latin words pass without one.
    const std::vector<Case> cases = {
        {"Сегодня мы говорили о погоде, о дорогах и о людях.", {}},
        {"говорю говорит говорили говорящий сказанное", {}},
        {"Ещё еще всё все ёлка елка Ёжик", {}},
        {"кто-нибудь из-за пол-литра", {}},
        {"[00:01:02]Привет, ТАСС! NASA", {}},
        {"Корова малако ищщо говарит", {"малако", "ищщо", "говарит"}},
        {"hello world, the recieve", {"recieve"}},
        {"Тавриком", {"Тавриком"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> found;
        for (const WordSpan& span : speller_->misspelt(c.text)) {
            found.emplace_back(std::string_view(c.text).substr(span.offset, span.length));
        }
        EXPECT_EQ(found, c.misspelt) << c.text;
    }
    const auto suggestions = speller_->suggestions("говарит");
    EXPECT_LE(suggestions.size(), 5U);
    // The order and the other entries depend on the installed dictionary, so only the presence of
    // the right word is checked.
    EXPECT_NE(std::find(suggestions.begin(), suggestions.end(), "говорит"), suggestions.end());
}

}  // namespace
}  // namespace tavrik::spelling
