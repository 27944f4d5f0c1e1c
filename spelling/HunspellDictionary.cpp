/*
 * Puts Hunspell behind the UTF-8 Dictionary interface, passing words through iconv on the way in
 * and suggestions on the way out. openHunspell builds the wrapper only after both files have
 * opened for reading; the wrapper then asks the loaded dictionary for its encoding and sets up a
 * pair of converters when that is not UTF-8. The converters carry iconv state from call to call,
 * so calls on one object must not overlap.
 */
#include <iconv.h>
#include <hunspell/hunspell.hxx>

#include <cerrno>
#include <fstream>
#include <optional>

#include "Dictionary.h"

namespace tavrik::spelling {

namespace {

// Converts between two encodings; nullopt for a text the target cannot hold.
class Converter {
  public:
    Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
    ~Converter() {
        if (valid()) {
            iconv_close(handle_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // iconv_open reports failure as (iconv_t)-1, not as null. The destructor relies on this test
    // too, since there is then nothing to close.
    bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

    std::optional<std::string> operator()(const std::string& text) {
        // Puts the descriptor back in its initial state: an earlier call may have stopped in the
        // middle of a text it could not convert.
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        // Four bytes out for each byte in, plus eight: a 10-byte word gets 48. If even that ran
        // out, iconv would fail and the result would be nullopt.
        std::string out(text.size() * 4 + 8, '\0');
        char* in = const_cast<char*>(text.data());
        std::size_t inLeft = text.size();
        char* to = out.data();
        std::size_t outLeft = out.size();
        if (iconv(handle_, &in, &inLeft, &to, &outLeft) == static_cast<std::size_t>(-1)) {
            return std::nullopt;
        }
        out.resize(out.size() - outLeft);
        return out;
    }

  private:
    iconv_t handle_;
};

class HunspellDictionary : public Dictionary {
  public:
    HunspellDictionary(const std::string& aff, const std::string& dic)
        : hunspell_(aff.c_str(), dic.c_str()) {
        const std::string encoding = hunspell_.get_dict_encoding();
        if (encoding != "UTF-8" && encoding != "utf-8" && !encoding.empty()) {
            toDictionary_ = std::make_unique<Converter>(encoding.c_str(), "UTF-8");
            fromDictionary_ = std::make_unique<Converter>("UTF-8", encoding.c_str());
            // Both converters or neither: spell() and suggest() test only toDictionary_ before
            // using the pair. With neither, words go to Hunspell unconverted.
            if (!toDictionary_->valid() || !fromDictionary_->valid()) {
                toDictionary_.reset();
                fromDictionary_.reset();
            }
        }
    }

    bool spell(const std::string& word) override {
        if (!toDictionary_) {
            return hunspell_.spell(word);
        }
        const std::optional<std::string> own = (*toDictionary_)(word);
        // A word with letters the dictionary's encoding lacks is not in it.
        return own && hunspell_.spell(*own);
    }

    std::vector<std::string> suggest(const std::string& word) override {
        if (!toDictionary_) {
            return hunspell_.suggest(word);
        }
        const std::optional<std::string> own = (*toDictionary_)(word);
        std::vector<std::string> found;
        if (!own) {
            return found;
        }
        for (const std::string& suggestion : hunspell_.suggest(*own)) {
            // A suggestion that does not convert is left out; the others keep their order.
            if (std::optional<std::string> utf8 = (*fromDictionary_)(suggestion)) {
                found.push_back(std::move(*utf8));
            }
        }
        return found;
    }

  private:
    Hunspell hunspell_;
    std::unique_ptr<Converter> toDictionary_;
    std::unique_ptr<Converter> fromDictionary_;
};

bool readable(const std::string& path) {
    return std::ifstream(path).good();
}

}  // namespace

std::unique_ptr<Dictionary> openHunspell(const std::string& base) {
    const std::string aff = base + ".aff";
    const std::string dic = base + ".dic";
    // Hunspell's constructor reports no error for a missing file, so the files are tried here
    // first.
    if (!readable(aff) || !readable(dic)) {
        return nullptr;
    }
    return std::make_unique<HunspellDictionary>(aff, dic);
}

}  // namespace tavrik::spelling
