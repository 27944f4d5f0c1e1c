/*
 * Turns the wrong words of a text into findings with line, column and offsets, and words one
 * finding as a message. The scan hands over byte spans; places in characters are worked out only
 * when a word proves wrong, by counting on from the previous wrong one.
 */
#include "Misspellings.h"

namespace tavrik::spelling {

std::vector<Misspelling> findMisspellings(std::string_view text, Speller& speller, bool suggest) {
    std::vector<Misspelling> found;
    // The place is counted on from the last word's, so that the whole text
    // is walked once however many words are wrong.
    std::size_t counted = 0;
    std::uint64_t characters = 0;
    std::uint64_t line = 1;
    std::uint64_t lineStart = 0;  // characters before the line
    forEachCheckedWord(text, [&](const WordSpan& span) {
        const std::string_view word = text.substr(span.offset, span.length);
        if (speller.isRight(word)) {
            return;
        }
        // Relies on the spans coming in ascending order: the count never goes back.
        for (; counted < span.offset; ++counted) {
            const auto byte = static_cast<unsigned char>(text[counted]);
            // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so a two-byte
            // Cyrillic letter is one character.
            if ((byte & 0xC0) != 0x80) {
                ++characters;
            }
            if (byte == '\n') {
                ++line;
                lineStart = characters;
            }
        }
        Misspelling misspelling;
        misspelling.word = word;
        misspelling.line = line;
        misspelling.column = characters - lineStart + 1;
        misspelling.offset = characters;
        misspelling.byteOffset = span.offset;
        misspelling.length = span.length;
        if (suggest) {
            misspelling.suggestions = speller.suggestions(word);
        }
        found.push_back(std::move(misspelling));
    });
    return found;
}

std::string misspellingMessage(const Misspelling& misspelling) {
    std::string message = "Возможна ошибка: «" + misspelling.word + "»";
    if (!misspelling.suggestions.empty()) {
        message += " (варианты: ";
        for (std::size_t i = 0; i < misspelling.suggestions.size(); ++i) {
            if (i > 0) {
                message += ", ";
            }
            message += misspelling.suggestions[i];
        }
        message += ')';
    }
    return message;
}

}  // namespace tavrik::spelling
