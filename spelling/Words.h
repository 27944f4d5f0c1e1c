// Which runs of a UTF-8 text are words to spell-check.
//
// A word is a run of letters (Cyrillic or Latin), with hyphens and
// apostrophes (' and ’) allowed between two letters. Never checked: a run
// that touches a digit (timecodes, numbers, "5-й", "mp3"), anything in a
// whitespace-separated piece holding "@", "://" or beginning "www." (e-mail
// addresses and URLs), and a word of up to five letters all in capitals
// (an abbreviation: "ТАСС", "NASA", "XIV").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavrik::spelling {

struct WordSpan {
    std::size_t offset = 0;  // in bytes, from the start of the text
    std::size_t length = 0;  // in bytes
    friend bool operator==(const WordSpan&, const WordSpan&) = default;
};

// The words of `text` to be checked, in text order. Bytes that are not
// UTF-8 end a word and belong to none.
std::vector<WordSpan> checkedWords(std::string_view text);

// Calls `visit(WordSpan)` for each word checkedWords() would give.
template <typename Visit>
void forEachCheckedWord(std::string_view text, Visit&& visit);

// Whether the UTF-8 word holds a Cyrillic letter.
bool hasCyrillic(std::string_view word);
// The word with Cyrillic and Latin letters in lower case, and ё as е.
std::string foldCase(std::string_view word);

// Walks the checked words of a text from its start.
class WordScanner {
  public:
    explicit WordScanner(std::string_view text) : text_(text) {}
    // The next word; false at the end of the text.
    bool next(WordSpan& word);

  private:
    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t pieceEnd_ = 0;  // the end of the whitespace-separated piece at_ is in
};

template <typename Visit>
void forEachCheckedWord(std::string_view text, Visit&& visit) {
    WordScanner scanner(text);
    WordSpan word;
    while (scanner.next(word)) {
        visit(word);
    }
}

}  // namespace tavrik::spelling
