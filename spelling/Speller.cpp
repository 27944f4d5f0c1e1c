/*
 * Decides whether words are right and keeps the answers. A word is looked up first among the
 * personal and skipped words, then among the kept verdicts, and only then put to the Russian or
 * the Latin dictionary, with ё and е exchanged where that may help. Two locks divide the work:
 * dictionaries_ covers the slow dictionary calls, state_ the kept data, and where both are held
 * dictionaries_ is taken first. Spellers from makeSystemSpeller share the opened dictionaries
 * through a wrapper with a lock of its own.
 */
#include "Speller.h"

#include <algorithm>

namespace tavrik::spelling {

namespace {

// "е" and "Е", "ё" and "Ё" in UTF-8.
constexpr std::string_view kSmallIe = "\xD0\xB5";
constexpr std::string_view kCapitalIe = "\xD0\x95";
constexpr std::string_view kSmallIo = "\xD1\x91";
constexpr std::string_view kCapitalIo = "\xD0\x81";

// The search goes on after the inserted text, so a replacement is never itself searched. `from`
// must not be empty, or the loop would not end.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// Positions of е and Е in the word, with the ё to put there.
std::vector<std::pair<std::size_t, std::string_view>> ieSpots(std::string_view word) {
    std::vector<std::pair<std::size_t, std::string_view>> spots;
    // Stepping by single bytes is enough: both pairs begin with a UTF-8 lead byte, which cannot
    // occur inside another character. Writing at + 1 < size() rather than size() - 1 keeps an
    // empty word from wrapping round.
    for (std::size_t at = 0; at + 1 < word.size(); ++at) {
        const std::string_view pair = word.substr(at, 2);
        if (pair == kSmallIe) {
            spots.emplace_back(at, kSmallIo);
        } else if (pair == kCapitalIe) {
            spots.emplace_back(at, kCapitalIo);
        }
    }
    return spots;
}

}  // namespace

Speller::Speller(std::unique_ptr<Dictionary> russian, std::unique_ptr<Dictionary> latin)
    : russian_(std::move(russian)), latin_(std::move(latin)) {}

std::unique_ptr<Speller> Speller::openSystem(std::string_view folder) {
    const std::string base(folder);
    return std::make_unique<Speller>(openHunspell(base + "/ru_RU"), openHunspell(base + "/en_US"));
}

// The caller holds state_, shared or exclusive; taking it again here could deadlock. With both
// sets empty the word is not folded at all.
bool Speller::acceptedLocked(std::string_view word) const {
    if (personal_.empty() && skipped_.empty()) {
        return false;
    }
    const std::string folded = foldCase(word);
    return personal_.contains(folded) || skipped_.contains(folded);
}

Speller::Verdict Speller::known(std::string_view word) const {
    const std::shared_lock lock(state_);
    // Accepted words come before the kept verdicts, so adding or skipping a word takes effect
    // without touching verdicts_, and clearing the skipped words brings an earlier Wrong back.
    if (acceptedLocked(word)) {
        return Verdict::Right;
    }
    const auto found = verdicts_.find(word);
    if (found == verdicts_.end()) {
        return Verdict::Unknown;
    }
    return found->second ? Verdict::Right : Verdict::Wrong;
}

// The caller holds dictionaries_. The word is tried as written, then with ё changed to е, then
// with single е changed to ё, stopping at the first form the dictionary knows. That makes at most
// eight calls for a word: one, one and six.
bool Speller::askDictionary(const std::string& word) {
    const bool cyrillic = hasCyrillic(word);
    Dictionary* dictionary = cyrillic ? russian_.get() : latin_.get();
    if (dictionary == nullptr) {
        return true;
    }
    if (dictionary->spell(word)) {
        return true;
    }
    if (!cyrillic) {
        return false;
    }
    // Written with ё where the dictionary has е.
    if (word.find(kSmallIo) != std::string::npos || word.find(kCapitalIo) != std::string::npos) {
        // Every ё is replaced at once, so "ёлка" is tried as "елка".
        std::string plain = word;
        replaceAll(plain, kSmallIo, kSmallIe);
        replaceAll(plain, kCapitalIo, kCapitalIe);
        if (dictionary->spell(plain)) {
            return true;
        }
    }
    // Written with е where the dictionary has ё: a word holds one ё, so
    // each е in turn. A few places suffice; longer runs of е are rare.
    constexpr std::size_t kMostSpots = 6;
    const auto spots = ieSpots(word);
    for (std::size_t i = 0; i < spots.size() && i < kMostSpots; ++i) {
        // Each variant starts from the word as written and changes one letter: "елка" is tried as
        // "ёлка". Both letters take two bytes.
        std::string variant = word;
        variant.replace(spots[i].first, 2, spots[i].second);
        if (dictionary->spell(variant)) {
            return true;
        }
    }
    return false;
}

bool Speller::isRight(std::string_view word) {
    if (const Verdict verdict = known(word); verdict != Verdict::Unknown) {
        return verdict == Verdict::Right;
    }
    const std::string key(word);
    // Held until the verdict is stored, so two threads missing the same word ask only once. state_
    // is not held while the dictionary works, which lets readers go on.
    const std::lock_guard asking(dictionaries_);
    {
        // Another thread may have asked while this one waited.
        const std::shared_lock lock(state_);
        if (const auto found = verdicts_.find(key); found != verdicts_.end()) {
            return found->second;
        }
    }
    const bool right = askDictionary(key);
    const std::unique_lock lock(state_);
    verdicts_.emplace(key, right);
    return right;
}

// `most` trims only what is returned: a first call with 2 still keeps up to five, and a later call
// with 5 gets them without asking again. More than five are never given.
std::vector<std::string> Speller::suggestions(std::string_view word, std::size_t most) {
    {
        const std::shared_lock lock(state_);
        if (const auto found = suggested_.find(word); found != suggested_.end()) {
            const auto& all = found->second;
            return {all.begin(),
                    all.begin() + static_cast<std::ptrdiff_t>(std::min(most, all.size()))};
        }
    }
    const std::string key(word);
    std::vector<std::string> all;
    {
        const std::lock_guard asking(dictionaries_);
        Dictionary* dictionary = hasCyrillic(key) ? russian_.get() : latin_.get();
        // Without a dictionary the list stays empty, and that empty list is kept as the answer
        // too.
        if (dictionary != nullptr) {
            all = dictionary->suggest(key);
        }
    }
    constexpr std::size_t kKept = 5;
    if (all.size() > kKept) {
        all.resize(kKept);
    }
    // Copied out before `all` is moved into the cache below.
    std::vector<std::string> shown(
        all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(most, all.size())));
    const std::unique_lock lock(state_);
    // Two threads may both have missed and asked; emplace keeps the list stored first.
    suggested_.emplace(key, std::move(all));
    return shown;
}

void Speller::addPersonal(std::string_view word) {
    if (word.empty()) {
        return;
    }
    const std::unique_lock lock(state_);
    // The set holds folded forms, the list the spelling as given. After "Ёлка", adding "елка"
    // inserts nothing, so the list keeps "Ёлка" alone, though the generation still goes up.
    if (personal_.insert(foldCase(word)).second) {
        personalOrder_.emplace_back(word);
    }
    ++generation_;
}

std::vector<std::string> Speller::personalWords() const {
    const std::shared_lock lock(state_);
    return personalOrder_;
}

void Speller::skip(std::string_view word) {
    const std::unique_lock lock(state_);
    skipped_.insert(foldCase(word));
    ++generation_;
}

void Speller::clearSkipped() {
    const std::unique_lock lock(state_);
    skipped_.clear();
    ++generation_;
}

std::uint64_t Speller::generation() const {
    const std::shared_lock lock(state_);
    return generation_;
}

std::vector<WordSpan> Speller::misspelt(std::string_view text) {
    std::vector<WordSpan> found;
    // state_ is taken anew for each word, not for the whole text, so a word accepted by another
    // thread meanwhile counts for the words still to come.
    forEachCheckedWord(text, [&](const WordSpan& word) {
        if (!isRight(text.substr(word.offset, word.length))) {
            found.push_back(word);
        }
    });
    return found;
}

namespace {

// A dictionary shared by several Spellers: one call at a time.
class SharedDictionary : public Dictionary {
  public:
    // The lock lives beside the dictionary because a Speller's own dictionaries_ does not hold
    // back other Spellers using the same one.
    struct Shared {
        std::unique_ptr<Dictionary> dictionary;
        std::mutex calls;
    };
    explicit SharedDictionary(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    bool spell(const std::string& word) override {
        const std::lock_guard lock(shared_->calls);
        return shared_->dictionary->spell(word);
    }
    std::vector<std::string> suggest(const std::string& word) override {
        const std::lock_guard lock(shared_->calls);
        return shared_->dictionary->suggest(word);
    }

  private:
    std::shared_ptr<Shared> shared_;
};

std::shared_ptr<SharedDictionary::Shared> shareOpened(const std::string& base) {
    auto opened = openHunspell(base);
    if (opened == nullptr) {
        return nullptr;
    }
    auto shared = std::make_shared<SharedDictionary::Shared>();
    shared->dictionary = std::move(opened);
    return shared;
}

std::unique_ptr<Dictionary> borrow(const std::shared_ptr<SharedDictionary::Shared>& shared) {
    // Null is passed on as null, which a Speller takes as a missing dictionary; a wrapper around
    // it would dereference null at the first call.
    if (shared == nullptr) {
        return nullptr;
    }
    return std::make_unique<SharedDictionary>(shared);
}

}  // namespace

std::unique_ptr<Speller> makeSystemSpeller() {
    // C++ initialises a local static once, even with several threads calling. A failed opening is
    // kept as well: it is not tried again while the process runs.
    static const auto russian = shareOpened(std::string(kSystemDictionaries) + "/ru_RU");
    static const auto latin = shareOpened(std::string(kSystemDictionaries) + "/en_US");
    return std::make_unique<Speller>(borrow(russian), borrow(latin));
}

std::vector<std::string> parseWordList(std::string_view contents) {
    std::vector<std::string> words;
    // A UTF-8 byte order mark would otherwise become part of the first word.
    if (contents.starts_with("\xEF\xBB\xBF")) {
        contents.remove_prefix(3);
    }
    while (!contents.empty()) {
        // find() gives npos for a last line without LF; min turns that into the remaining length,
        // and the min below keeps the prefix within the text.
        const std::size_t end = std::min(contents.find('\n'), contents.size());
        std::string_view line = contents.substr(0, end);
        contents.remove_prefix(std::min(end + 1, contents.size()));
        while (!line.empty() &&
               (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.remove_suffix(1);
        }
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            line.remove_prefix(1);
        }
        if (!line.empty()) {
            words.emplace_back(line);
        }
    }
    return words;
}

// parseWordList gives the same words back as long as they are not empty, hold no LF and have no
// spaces at the ends.
std::string formatWordList(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        text += word;
        text += '\n';
    }
    return text;
}

}  // namespace tavrik::spelling
