// The rules of the check that more than one stage reads, each written once:
// the fast paths (the pass's byte classes, its timecode values) and the slow
// ones (the fallback pattern, the time-of-day rule), the messages and the
// captions are built from these.
#pragma once

#include <string_view>

namespace tavrik::detail::rules {

// A frame number (an entry's last two digits) above the highest one at the
// frame rate stops the check: 24 at 25 frames a second.
constexpr int frameLimit(int framesPerSecond) {
    return framesPerSecond - 1;
}

// Whether an entry's frame number (its last two characters, when they are
// digits) is above the highest one at the rate.
constexpr bool frameNumberTooHigh(std::string_view entry, int framesPerSecond) {
    if (entry.size() < 2) {
        return false;
    }
    const char tens = entry[entry.size() - 2];
    const char units = entry[entry.size() - 1];
    if (tens < '0' || tens > '9' || units < '0' || units > '9') {
        return false;
    }
    return (tens - '0') * 10 + (units - '0') > frameLimit(framesPerSecond);
}

// The largest hours, minutes and seconds of a time of day.
inline constexpr int kHourLimit = 23;
inline constexpr int kMinuteLimit = 59;
inline constexpr int kSecondLimit = 59;

// Whether fields that are not negative make a time of day.
constexpr bool timeInRange(int hours, int minutes, int seconds) {
    return hours <= kHourLimit && minutes <= kMinuteLimit && seconds <= kSecondLimit;
}
constexpr int secondsOfDay(int hours, int minutes, int seconds) {
    return hours * 3600 + minutes * 60 + seconds;
}

// The marks whose pairs are balanced. The guillemets are two bytes each,
// with the same lead byte: the pass finds them by their second bytes.
inline constexpr char kOpenBracket = '(';
inline constexpr char kCloseBracket = ')';
inline constexpr std::string_view kOpenQuote = "«";
inline constexpr std::string_view kCloseQuote = "»";
static_assert(kOpenQuote.size() == 2 && kCloseQuote.size() == 2 && kOpenQuote[0] == kCloseQuote[0]);

// The marks a paragraph may end in, in the order the summary names them.
inline constexpr std::string_view kEndMarks[] = {".", "!", "?", "…", ")"};

// Whether the character `c` (its bytes) is an end mark.
constexpr bool isEndMark(std::string_view c) {
    for (const std::string_view mark : kEndMarks) {
        if (c == mark) {
            return true;
        }
    }
    return false;
}

}  // namespace tavrik::detail::rules
