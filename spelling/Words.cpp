/*
 * Finds the words to check in UTF-8 text and folds words for comparison, both by decoding one code
 * point at a time. The scanner first marks off a piece between whitespace and passes it over whole
 * if it looks like an address; otherwise it cuts the piece into tokens and gives back those that
 * are neither numbers nor short abbreviations. Its position and the end of the current piece stay
 * in the object, so each call goes on where the last one stopped.
 */
#include "Words.h"

#include <cstdint>

namespace tavrik::spelling {

namespace {

enum class Kind : std::uint8_t { Letter, Digit, Joiner, Space, Other };

struct CodePoint {
    char32_t value = 0;
    std::size_t length = 1;  // bytes; 1 for a byte that is not UTF-8
    bool valid = false;
};

// `at` must lie inside the text. A bad or cut-off sequence gives an invalid point of length 1, so
// callers that add the length always move on and try again at the next byte.
CodePoint decode(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    std::size_t length = 0;
    char32_t value = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
    } else {
        return {};
    }
    // The sequence is cut off by the end of the text; reading on would leave the view.
    if (at + length > text.size()) {
        return {};
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) {
            return {};
        }
        // Each continuation byte adds six bits: for ё, bytes D1 91, 0x11 shifted by six plus 0x11
        // gives 0x0451.
        value = (value << 6) | (next & 0x3F);
    }
    return {value, length, true};
}

bool isCyrillic(char32_t c) {
    return c >= 0x0400 && c <= 0x052F;
}

// 0x00D7 and 0x00F7 are the signs × and ÷, which lie among the Latin letters.
bool isLetter(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= 0x00C0 && c <= 0x024F && c != 0x00D7 && c != 0x00F7) || isCyrillic(c);
}

bool isUpper(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) ||
           (c >= 0x0400 && c <= 0x042F);
}

bool isSpace(char32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' ||
           c == 0x00A0 || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x3000 ||
           (c >= 0x2000 && c <= 0x200A);
}

Kind kindOf(const CodePoint& point) {
    if (!point.valid) {
        return Kind::Other;
    }
    const char32_t c = point.value;
    if (isLetter(c)) {
        return Kind::Letter;
    }
    if (c >= '0' && c <= '9') {
        return Kind::Digit;
    }
    // Besides the ASCII signs, the typographic apostrophe (0x2019) and the non-breaking hyphen
    // (0x2011) join the parts of a word.
    if (c == '-' || c == '\'' || c == 0x2019 || c == 0x2011) {
        return Kind::Joiner;
    }
    return isSpace(c) ? Kind::Space : Kind::Other;
}

// Whether the piece of text between two whitespace runs is an address: an
// e-mail address or a URL, whose parts are not words.
bool isAddress(std::string_view piece) {
    return piece.find('@') != std::string_view::npos ||
           piece.find("://") != std::string_view::npos || piece.starts_with("www.") ||
           piece.starts_with("WWW.");
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Capitals lie a fixed distance before their small letters: 0x20 for А (0x0410 to 0x0430), 0x50
// for Ё (0x0401 to 0x0451). Other code points come back unchanged.
char32_t lower(char32_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) ||
        (c >= 0x0410 && c <= 0x042F)) {
        return c + 0x20;
    }
    if (c >= 0x0400 && c <= 0x040F) {
        return c + 0x50;
    }
    return c;
}

}  // namespace

bool hasCyrillic(std::string_view word) {
    for (std::size_t at = 0; at < word.size();) {
        const CodePoint point = decode(word, at);
        if (point.valid && isCyrillic(point.value)) {
            return true;
        }
        at += point.length;
    }
    return false;
}

std::string foldCase(std::string_view word) {
    std::string folded;
    folded.reserve(word.size());
    for (std::size_t at = 0; at < word.size();) {
        const CodePoint point = decode(word, at);
        if (!point.valid) {
            // An invalid byte is copied as it is, so words that differ only in such bytes stay
            // different.
            folded += word[at];
        } else {
            // Lowering comes first so that one test catches both Ё and ё: "Ёлка" and "елка" both
            // fold to "елка".
            char32_t c = lower(point.value);
            if (c == 0x0451) {
                c = 0x0435;  // ё as е
            }
            appendUtf8(folded, c);
        }
        at += point.length;
    }
    return folded;
}

// `word` is written only when the result is true. Each turn of the loop moves at_ forward or
// returns, so the scan ends on malformed text too.
bool WordScanner::next(WordSpan& word) {
    const std::string_view text = text_;
    while (at_ < text.size()) {
        // True at the start and whenever a piece is used up. Later words of the same piece skip
        // this block, so its end is found and its address test made only once.
        if (at_ >= pieceEnd_) {
            // A new whitespace-separated piece: an address is passed whole.
            const CodePoint point = decode(text, at_);
            if (kindOf(point) == Kind::Space) {
                at_ += point.length;
                continue;
            }
            pieceEnd_ = at_;
            while (pieceEnd_ < text.size()) {
                const CodePoint p = decode(text, pieceEnd_);
                if (kindOf(p) == Kind::Space) {
                    break;
                }
                pieceEnd_ += p.length;
            }
            if (isAddress(text.substr(at_, pieceEnd_ - at_))) {
                at_ = pieceEnd_;
                continue;
            }
        }
        // Tokens of the piece: letters and digits, joined by single hyphens
        // or apostrophes that stand between two of them.
        const CodePoint point = decode(text, at_);
        const Kind kind = kindOf(point);
        if (kind != Kind::Letter && kind != Kind::Digit) {
            // Punctuation, stray joiners and invalid bytes before a token are stepped over one at
            // a time.
            at_ += point.length;
            continue;
        }
        const std::size_t start = at_;
        bool digit = false;
        bool allUpper = true;
        std::size_t letters = 0;
        std::size_t end = at_;
        while (end < pieceEnd_) {
            const CodePoint p = decode(text, end);
            const Kind k = kindOf(p);
            if (k == Kind::Letter) {
                ++letters;
                allUpper = allUpper && isUpper(p.value);
            } else if (k == Kind::Digit) {
                digit = true;
            } else if (k == Kind::Joiner && end > start && end + p.length < pieceEnd_) {
                // A joiner stays only if a letter or digit follows within the piece: "кое-как" is
                // one token, while "да--нет" stops at the first hyphen and gives "да" and "нет".
                const Kind after = kindOf(decode(text, end + p.length));
                if (after != Kind::Letter && after != Kind::Digit) {
                    break;
                }
            } else {
                break;
            }
            end += p.length;
        }
        // Moved past the token before the test below, so a token that is passed over is not met
        // again.
        at_ = end;
        // A digit drops the whole token, so "5-й" leaves no "й" to check. Joiners do not count as
        // letters: "ТАСС" has four and is passed over, "ИТАР-ТАСС" has eight and is checked.
        if (digit || (allUpper && letters <= 5)) {
            continue;
        }
        word = {start, end - start};
        return true;
    }
    return false;
}

std::vector<WordSpan> checkedWords(std::string_view text) {
    std::vector<WordSpan> words;
    forEachCheckedWord(text, [&words](const WordSpan& word) { words.push_back(word); });
    return words;
}

}  // namespace tavrik::spelling
