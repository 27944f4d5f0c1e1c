// A dictionary the spelling check asks: Hunspell's, or a test's own.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tavrik::spelling {

class Dictionary {
  public:
    virtual ~Dictionary() = default;
    // Words in UTF-8, whatever the dictionary's own encoding.
    virtual bool spell(const std::string& word) = 0;
    virtual std::vector<std::string> suggest(const std::string& word) = 0;
};

// The Hunspell dictionary `base`.aff and `base`.dic; none when either file is
// missing or cannot be read. Words go to it in its own encoding (Debian's
// Russian dictionary has been KOI8-R as well as UTF-8). Not safe to call from
// two threads at once: the Speller serialises its calls.
std::unique_ptr<Dictionary> openHunspell(const std::string& base);

}  // namespace tavrik::spelling
