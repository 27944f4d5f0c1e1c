// Timecode values: the entry value of a timecode-list entry in seconds.
#include <algorithm>

#include "rules.h"
#include "tavrik/engine.h"
#include "timecode.h"
#include "utf8.h"

namespace tavrik {
namespace detail {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A cursor that moves forward over a text it does not own. take() and number() leave the position
// alone when they fail, so the caller can still test what is left.
class TimeReader {
  public:
    explicit TimeReader(std::string_view text) : text_(text) {}

    void skipSpaces() {
        while (pos_ < text_.size() && text_[pos_] == ' ') {
            ++pos_;
        }
    }

    bool take(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // A run of one or more digits; a value too large for any field is kept
    // at a bound that every range test rejects.
    std::optional<std::int32_t> number() {
        if (pos_ >= text_.size() || !isDigit(text_[pos_])) {
            return std::nullopt;
        }
        std::int32_t value = 0;
        for (; pos_ < text_.size() && isDigit(text_[pos_]); ++pos_) {
            // The value is at most 1000000 after each digit, so the next step reaches at most
            // 10000009 and cannot overflow, however long the run. The remaining digits are still
            // consumed.
            value = std::min(value * 10 + (text_[pos_] - '0'), 1000000);
        }
        return value;
    }

    bool atEnd() const { return pos_ == text_.size(); }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

std::optional<std::int32_t> parseTimeOfDay(std::string_view text) {
    TimeReader reader(text);
    std::int32_t fields[3] = {0, 0, 0};
    for (int field = 0; field < 3; ++field) {
        if (field > 0) {
            reader.skipSpaces();
            if (!reader.take(':')) {
                // A missing colon ends the fields and leaves the later ones at 0, so "7" is seven
                // hours. A colon with no number after it, as in "7:", is rejected below instead.
                break;
            }
        }
        reader.skipSpaces();
        const auto value = reader.number();
        if (!value) {
            return std::nullopt;
        }
        fields[field] = *value;
    }
    reader.skipSpaces();
    // The end test catches what the loop left unread, such as the "30" of "12 30" or the ":4" of
    // "1:2:3:4".
    if (!reader.atEnd() || !rules::timeInRange(fields[0], fields[1], fields[2])) {
        return std::nullopt;
    }
    return rules::secondsOfDay(fields[0], fields[1], fields[2]);
}

std::optional<std::int32_t> quickEntrySeconds(std::string_view entry, const CheckOptions& options) {
    const std::size_t expected = options.frameNumbers ? 11 : 8;
    // Every fixed index below depends on this exact length in bytes.
    if (entry.size() != expected) {
        return std::nullopt;
    }
    const char separator = separatorChar(options.separator);
    const auto two = [&](std::size_t at) -> int {
        // -1 marks a pair that is not two digits; real pairs give 0 to 99, so a test for a
        // negative value is enough.
        if (!isDigit(entry[at]) || !isDigit(entry[at + 1])) {
            return -1;
        }
        return (entry[at] - '0') * 10 + (entry[at + 1] - '0');
    };
    const int hours = two(0);
    const int minutes = two(3);
    const int seconds = two(6);
    // The frame number must be two digits but takes no part in the result.
    if (entry[2] != separator || entry[5] != separator || hours < 0 || minutes < 0 || seconds < 0 ||
        !rules::timeInRange(hours, minutes, seconds) || (options.frameNumbers && two(9) < 0)) {
        return std::nullopt;
    }
    return rules::secondsOfDay(hours, minutes, seconds);
}

std::string_view trimmed(std::string_view text) {
    // Without the cast, bytes of non-ASCII characters would be negative where char is signed, and
    // would be trimmed as blanks.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32U; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && blank(text[begin])) {
        ++begin;
    }
    while (end > begin && blank(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

std::string_view withoutFrameNumber(std::string_view text) {
    const std::string_view t = trimmed(text);
    const std::size_t length = utf8::length(t);
    // Trimming comes first so that trailing blanks are not counted among the three characters:
    // "01:02:03:04 " becomes "01:02:03". The length test also keeps the unsigned subtraction from
    // wrapping.
    return length <= 3 ? std::string_view() : utf8::prefix(t, length - 3);
}

std::string_view ruleText(std::string_view entry, const CheckOptions& options,
                          std::string& storage) {
    storage.assign(entry);
    if (options.separator != Separator::Colon) {
        std::replace(storage.begin(), storage.end(), separatorChar(options.separator),
                     separatorChar(Separator::Colon));
    }
    const std::string_view text =
        options.frameNumbers ? withoutFrameNumber(storage) : trimmed(storage);
    // Five characters are taken as minutes and seconds: "12:30" becomes "00:12:30", where the rule
    // alone would read twelve hours and thirty minutes.
    if (utf8::length(text) == 5) {
        // `text` views `storage`, so the longer string is built apart and swapped in only after
        // the text has been copied.
        std::string prefixed = "00:";
        prefixed.append(text);
        storage.swap(prefixed);
        return storage;
    }
    return text;
}

std::optional<std::int32_t> entrySeconds(std::string_view entry, const CheckOptions& options,
                                         std::string& storage, std::string_view& rejected) {
    // No value here is not yet a rejection: the entry may have another shape, or be out of range,
    // and the rule below decides.
    if (const auto quick = quickEntrySeconds(entry, options)) {
        return quick;
    }
    const std::string_view text = ruleText(entry, options, storage);
    const auto seconds = parseTimeOfDay(text);
    if (!seconds) {
        // Set only on failure. The view points into `storage`, so it must be used or copied before
        // that buffer is reused for the next entry.
        rejected = text;
    }
    return seconds;
}

}  // namespace detail
}  // namespace tavrik
