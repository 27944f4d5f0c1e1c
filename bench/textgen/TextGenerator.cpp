#include "TextGenerator.h"

#include <array>
#include <string_view>

namespace tavrik::bench {

namespace {

// xorshift64*: small, fast and the same on every platform (the standard
// distributions are not, so the mapping to ranges is done here too).
class Random {
  public:
    explicit Random(std::uint32_t seed) : state_(0x9E3779B97F4A7C15ULL ^ (seed + 1ULL)) {}

    std::uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1DULL;
    }

    // 0 <= result < bound
    std::uint32_t below(std::uint32_t bound) {
        return static_cast<std::uint32_t>((next() >> 32) % bound);
    }

    // true with probability per / 1000
    bool perMille(std::uint32_t per) { return below(1000) < per; }

  private:
    std::uint64_t state_;
};

constexpr std::array<std::string_view, 48> kWords = {
    "говорит",  "когда",     "сегодня",   "работа",  "человек",   "время",     "вопрос",
    "конечно",  "потому",    "хорошо",    "история", "сначала",   "понимаете", "проект",
    "решение",  "будущее",   "интервью",  "главное", "например",  "компания",  "вообще",
    "наверное", "давайте",   "результат", "очень",   "просто",    "видите",    "документ",
    "участник", "следующий", "город",     "страна",  "программа", "вечером",   "утром",
    "дорога",   "правда",    "спасибо",   "сказать", "значит",    "потом",     "сейчас",
    "всегда",   "никогда",   "почти",     "немного", "слово",     "ответ",
};

constexpr std::array<std::string_view, 6> kSpeakers = {
    "Ведущий", "Гость", "Иван", "Мария", "Корреспондент", "Голос за кадром",
};

void appendTwoDigits(std::string& out, unsigned value) {
    out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
}

void appendTimecode(std::string& out, unsigned seconds, const TranscriptShape& shape,
                    Random& random) {
    appendTwoDigits(out, seconds / 3600);
    out += shape.separator;
    appendTwoDigits(out, seconds / 60 % 60);
    out += shape.separator;
    appendTwoDigits(out, seconds % 60);
    if (shape.frameNumbers) {
        out += shape.separator;
        appendTwoDigits(out, random.below(25));
    }
}

void appendWord(std::string& out, Random& random, bool capital) {
    std::string_view word = kWords[random.below(kWords.size())];
    if (capital) {
        // Cyrillic lower-case а-п (D0 B0-BF) and р-я (D1 80-8F) to upper case.
        const auto b0 = static_cast<unsigned char>(word[0]);
        const auto b1 = static_cast<unsigned char>(word[1]);
        if (b0 == 0xD0) {
            out += '\xD0';
            out += static_cast<char>(b1 - 0x20);
        } else {
            out += '\xD0';
            out += static_cast<char>(b1 + 0x20);
        }
        word.remove_prefix(2);
    }
    out += word;
}

// One sentence of 3 to 7 words, sometimes with a quotation or an aside.
void appendSentence(std::string& out, Random& random) {
    const unsigned words = 3 + random.below(5);
    for (unsigned w = 0; w < words; ++w) {
        if (w > 0) {
            out += random.perMille(15) ? "  " : " ";  // a double space now and then
        }
        if (w > 0 && random.perMille(25)) {
            out += "«";
            appendWord(out, random, false);
            out += random.perMille(40) ? " " : "» ";  // rarely left open
            appendWord(out, random, false);
            continue;
        }
        if (w > 0 && random.perMille(20)) {
            out += "(";
            appendWord(out, random, false);
            out += random.perMille(40) ? "" : ")";  // rarely left open
            continue;
        }
        if (w > 0 && random.perMille(2)) {
            out += random.below(2) == 0 ? ")" : "»";  // a stray closing mark
        }
        appendWord(out, random, w == 0);
        if (w + 1 < words && random.perMille(80)) {
            out += ',';
        }
    }
}

}  // namespace

std::string makeTranscript(std::size_t bytes, const TranscriptShape& shape) {
    Random random(shape.seed);
    std::string out;
    out.reserve(bytes + 512);
    unsigned seconds = random.below(3600);
    static constexpr std::array<std::string_view, 8> kEndMarks = {".", ".", ".", "!",
                                                                  "?", "…", ".", "."};
    while (out.size() < bytes) {
        // The timecode of the paragraph; mostly forward by a few seconds,
        // now and then a long pause or a step backwards.
        if (random.perMille(10)) {
            seconds += 61 + random.below(240);
        } else if (random.perMille(5)) {
            seconds -= std::min(seconds, 1U + random.below(30));
        } else {
            seconds += 1 + random.below(12);
        }
        seconds %= 86400;
        out += '[';
        appendTimecode(out, seconds, shape, random);
        out += "] ";
        if (random.perMille(300)) {
            out += kSpeakers[random.below(kSpeakers.size())];
            out += ": ";
        }
        appendSentence(out, random);
        if (random.perMille(30)) {
            // no end mark: a word, a colon or a closing guillemet ends the paragraph
            out += random.below(2) == 0 ? ":" : "";
        } else {
            out += kEndMarks[random.below(kEndMarks.size())];
        }
        if (random.perMille(20)) {
            out += ' ';  // a space before the line break
        }
        out += "\r\n";
        if (random.perMille(100)) {
            out += "\r\n";  // an empty line between blocks
        }
    }
    return out;
}

}  // namespace tavrik::bench
