// The misspelt words of a whole text as findings: their places, as the
// check's own findings give them, and their suggestions; the message a
// report shows for one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Speller.h"

namespace tavrik::spelling {

struct Misspelling {
    std::string word;
    std::uint64_t line = 1;        // 1-based; a line ends with its LF
    std::uint64_t column = 1;      // 1-based, in characters
    std::uint64_t offset = 0;      // in characters from the start of the text
    std::uint64_t byteOffset = 0;  // in bytes
    std::size_t length = 0;        // in bytes
    std::vector<std::string> suggestions;
};

// The misspelt words of the UTF-8 `text` in text order, with up to five
// suggestions each when `suggest` (asked once per distinct word).
std::vector<Misspelling> findMisspellings(std::string_view text, Speller& speller,
                                          bool suggest = true);

// "Возможна ошибка: «слово» (варианты: а, б)"; without suggestions the
// part in brackets is left out.
std::string misspellingMessage(const Misspelling& misspelling);

}  // namespace tavrik::spelling
