// The spelling check: which words of a text are misspelt, asked of the
// dictionaries once per distinct word, with a personal word list and the
// words skipped for the text at hand.
//
// Ё and е: a word written with е where the dictionary has ё is right, and
// so is one written with ё where the dictionary has е; the personal list and
// the skipped words do not tell the two letters or the letter case apart.
//
// Safe to use from several threads: the answers are kept under one lock,
// the dictionaries are asked under another, so that a thread that only
// reads what is known (known()) never waits for a dictionary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Dictionary.h"
#include "Words.h"

namespace tavrik::spelling {

// Where Debian installs the dictionaries.
inline constexpr std::string_view kSystemDictionaries = "/usr/share/hunspell";

class Speller {
  public:
    // `russian` checks the words with Cyrillic letters, `latin` the others;
    // a word whose dictionary is missing is taken as right.
    Speller(std::unique_ptr<Dictionary> russian, std::unique_ptr<Dictionary> latin);
    // ru_RU and en_US from `folder`.
    static std::unique_ptr<Speller> openSystem(std::string_view folder = kSystemDictionaries);

    bool hasRussian() const { return russian_ != nullptr; }

    enum class Verdict : std::uint8_t { Right, Wrong, Unknown };
    // What is known of the word without asking a dictionary.
    Verdict known(std::string_view word) const;
    // Whether the word is right; a word not asked before is asked of its
    // dictionary (and kept).
    bool isRight(std::string_view word);
    // Up to `most` suggestions for a misspelt word, the dictionary's first.
    std::vector<std::string> suggestions(std::string_view word, std::size_t most = 5);

    // The personal list: words taken as right in every text.
    void addPersonal(std::string_view word);
    std::vector<std::string> personalWords() const;  // as added, in order
    // Words skipped in the text at hand ("Пропустить все"), until cleared.
    void skip(std::string_view word);
    void clearSkipped();
    // Changes whenever a word is added or skipped, or the skipped are cleared.
    std::uint64_t generation() const;

    // The misspelt words of a text, in text order.
    std::vector<WordSpan> misspelt(std::string_view text);

  private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept {
            return std::hash<std::string_view>{}(text);
        }
    };
    using WordSet = std::unordered_set<std::string, Hash, std::equal_to<>>;

    bool askDictionary(const std::string& word);
    bool acceptedLocked(std::string_view word) const;

    std::unique_ptr<Dictionary> russian_;
    std::unique_ptr<Dictionary> latin_;
    mutable std::mutex dictionaries_;  // the dictionaries' calls
    mutable std::shared_mutex state_;  // everything below
    std::unordered_map<std::string, bool, Hash, std::equal_to<>> verdicts_;
    std::unordered_map<std::string, std::vector<std::string>, Hash, std::equal_to<>> suggested_;
    WordSet personal_;  // folded
    std::vector<std::string> personalOrder_;
    WordSet skipped_;  // folded
    std::uint64_t generation_ = 0;
};

// A Speller of its own over the system's dictionaries, which are opened once
// per process (the first call opens them; other threads wait for it) and
// shared, one call at a time, by every Speller made here.
std::unique_ptr<Speller> makeSystemSpeller();

// A personal word list: one word a line, UTF-8; spaces around a word, CR
// line ends and blank lines are passed over.
std::vector<std::string> parseWordList(std::string_view contents);
std::string formatWordList(const std::vector<std::string>& words);

}  // namespace tavrik::spelling
