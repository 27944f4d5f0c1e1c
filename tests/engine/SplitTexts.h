// For the tests of a text read in two parts at once: every text split, and
// random texts dense enough in timecodes, marks and line breaks that each
// meets the split.
#pragma once

#include <cstddef>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include "scan.h"

namespace splitting {

// While it lives, every text of two groups of 4 KiB or more is read in two
// parts (in use only from 2 MiB on).
class EveryTextSplit {
  public:
    EveryTextSplit() { tavrik::detail::splitPassFrom(0); }
    ~EveryTextSplit() { tavrik::detail::splitPassFrom(std::size_t{2} << 20); }
    EveryTextSplit(const EveryTextSplit&) = delete;
    EveryTextSplit& operator=(const EveryTextSplit&) = delete;
};

// A random text of 8 to 28 KiB: timecodes in each separator and shape,
// pair marks, spaces, line breaks, words and stray UTF-8 bytes.
inline std::string denseText(std::mt19937& random) {
    static constexpr std::string_view kTokens[] = {
        "00:00:10", "12:34:56", "23:59:59", "00.00.05", "01-02-03", "24:00:00", "00:00:01:30",
        ":",        "0",        "  ",       " ",        "\r\n",     "\r\n",     "\n",
        "(",        ")",        "«",        "»",        "…",        "слово",    "текст",
        "😀",        "\xC2",     "\x80",     "!",        ".",        "word"};
    const std::size_t size = 8192 + random() % 20480;
    std::string text;
    while (text.size() < size) {
        text += kTokens[random() % std::size(kTokens)];
    }
    return text;
}

}  // namespace splitting
