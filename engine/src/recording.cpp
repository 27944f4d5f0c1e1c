// Timecodes against a recording: see tavrik/recording.h.
#include "tavrik/recording.h"

#include <algorithm>
#include <charconv>
#include <functional>

#include "extract.h"
#include "timecode.h"

namespace tavrik {

namespace {

// The same group count drives the scan in findIn() and the length in lengthOf(), so a match and
// the text cut out for it agree in size.
int groupsOf(const CheckOptions& options) {
    return options.frameNumbers ? 4 : 3;
}

// Two digits and a separator per group, less the separator the last group lacks: 3 * 3 - 1 = 8
// characters, or 4 * 3 - 1 = 11 with frames.
std::size_t lengthOf(const CheckOptions& options) {
    return static_cast<std::size_t>(groupsOf(options) * 3 - 1);
}

// Pads to two digits but never cuts: 7 gives "07", 123 hours give "123". The digit arithmetic
// needs a value that is not negative, which formatTimecode() ensures by clamping.
void appendTwoDigits(std::string& out, std::int64_t value) {
    if (value >= 100) {
        out += std::to_string(value);
        return;
    }
    out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
}

// The frame number of an entry in the full frame form, else 0.
int frameOf(std::string_view entry, const CheckOptions& options) {
    // Without this length test the last two digits of a shorter entry, its seconds, would be read
    // as frames.
    if (!options.frameNumbers || entry.size() != lengthOf(options)) {
        return 0;
    }
    return (entry[entry.size() - 2] - '0') * 10 + (entry[entry.size() - 1] - '0');
}

// The start of frame `frame` in milliseconds, rounded up: written back as a
// timecode (rounding down) it is the same frame at rates that do not divide
// 1000, as 24 or 30 a second.
std::int64_t frameMilliseconds(int frame, int framesPerSecond) {
    // A rate below 1 counts as 1, so the division never meets zero. Frame 1 at 24 a second: (1000
    // + 23) / 24 = 42 ms, and back 42 * 24 / 1000 = 1; 41 ms would give frame 0.
    const std::int64_t rate = std::max(1, framesPerSecond);
    return (std::int64_t{frame} * 1000 + rate - 1) / rate;
}

// Empty when entrySeconds() yields no value. The caller owns `storage`, so one string serves a
// whole scan.
std::optional<std::int64_t> momentOf(std::string_view entry, const CheckOptions& options,
                                     std::string& storage) {
    std::string_view rejected;
    const auto seconds = detail::entrySeconds(entry, options, storage, rejected);
    if (!seconds) {
        return std::nullopt;
    }
    const int frame = frameOf(entry, options);
    return std::int64_t{*seconds} * 1000 + frameMilliseconds(frame, options.fps);
}

// The timecodes of text[from, to), by the check's own shape: their offsets
// from `from`.
void findIn(std::string_view text, std::size_t from, std::size_t to, const CheckOptions& options,
            const std::function<void(std::size_t)>& onMatch) {
    detail::forEachTimecode(text.substr(from, to - from), separatorChar(options.separator),
                            groupsOf(options), onMatch);
}

}  // namespace

// Rounds down to the second or frame, and hours do not wrap at 24. At 25 frames a second 3661500
// ms ends in second 1, frame 500 * 25 / 1000 = 12.
std::string formatTimecode(std::int64_t milliseconds, const CheckOptions& options) {
    milliseconds = std::max<std::int64_t>(milliseconds, 0);
    const std::int64_t seconds = milliseconds / 1000;
    const char separator = separatorChar(options.separator);
    std::string out;
    appendTwoDigits(out, seconds / 3600);
    out += separator;
    appendTwoDigits(out, seconds / 60 % 60);
    out += separator;
    appendTwoDigits(out, seconds % 60);
    if (options.frameNumbers) {
        out += separator;
        appendTwoDigits(out, milliseconds % 1000 * std::max(1, options.fps) / 1000);
    }
    return out;
}

// Each further field multiplies the total by 60, so the last one is always seconds: "90" is 90 s,
// and "1:02:03" runs 1, 62, 3723 and returns 3723000.
std::optional<std::int64_t> parseDuration(std::string_view text) {
    std::int64_t total = 0;
    int fields = 0;
    std::size_t at = 0;
    while (true) {
        std::int64_t value = 0;
        const auto [end, error] =
            std::from_chars(text.data() + at, text.data() + text.size(), value);
        // An empty text or a trailing separator fails here, as no digits are left. from_chars
        // accepts a minus sign, so "1--2" reads -2 after its separator and is refused. The upper
        // bound keeps the later multiplications far from overflow.
        if (error != std::errc{} || value < 0 || value > 1'000'000) {
            return std::nullopt;
        }
        // Only the leading field may exceed 59: "90:00" is accepted, "1:90" is not.
        if (fields > 0 && value >= 60) {
            return std::nullopt;
        }
        total = total * 60 + value;
        ++fields;
        at = static_cast<std::size_t>(end - text.data());
        if (at == text.size()) {
            break;
        }
        const char separator = text[at];
        if (fields == 3 || (separator != ':' && separator != '.' && separator != '-')) {
            return std::nullopt;
        }
        ++at;
    }
    return total * 1000;
}

std::vector<TimecodeMoment> timecodeMoments(std::string_view text, const CheckOptions& options) {
    std::vector<TimecodeMoment> moments;
    std::string storage;
    const std::size_t length = lengthOf(options);
    findIn(text, 0, text.size(), options, [&](std::size_t place) {
        // A match that has the shape but yields no moment is left out.
        if (const auto moment = momentOf(text.substr(place, length), options, storage)) {
            moments.push_back({place, place + length, *moment});
        }
    });
    return moments;
}

// Finds the last timecode starting at or before `offset`, so an offset inside a timecode finds
// that one.
std::optional<TimecodeMoment> timecodeAt(std::string_view text, std::size_t offset,
                                         const CheckOptions& options) {
    offset = std::min(offset, text.size());
    const std::size_t length = lengthOf(options);
    std::string storage;
    // The line of the offset first, then the lines before it, each scanned
    // from its start as the check scans the text: a timecode never spans a
    // line break.
    std::size_t lineEnd = text.find('\n', offset);
    lineEnd = lineEnd == std::string_view::npos ? text.size() : lineEnd;
    std::size_t limit = offset;  // a timecode may start at most here
    while (true) {
        // Searching from `limit - 1` leaves out a break at `limit` itself, which ends this line.
        // The zero test keeps the subtraction from wrapping.
        const std::size_t previousBreak =
            limit == 0 ? std::string_view::npos : text.rfind('\n', limit - 1);
        const std::size_t lineStart =
            previousBreak == std::string_view::npos ? 0 : previousBreak + 1;
        std::optional<std::size_t> best;
        findIn(text, lineStart, lineEnd, options, [&](std::size_t place) {
            if (lineStart + place <= limit) {
                best = lineStart + place;
            }
        });
        if (best) {
            const auto moment = momentOf(text.substr(*best, length), options, storage);
            // The nearest match decides: when it has no moment, no earlier one is tried.
            if (!moment) {
                return std::nullopt;
            }
            return TimecodeMoment{*best, *best + length, *moment};
        }
        if (lineStart == 0) {
            return std::nullopt;
        }
        // Steps back onto the break before this line, so each round ends earlier and the loop
        // stops at the line starting at 0.
        lineEnd = lineStart - 1;
        limit = lineEnd;
    }
}

std::int64_t entryMilliseconds(const CheckResult& result, std::size_t index) {
    const int frame = frameOf(result.timecode(index), result.options);
    return std::int64_t{result.values.at(index)} * 1000 +
           frameMilliseconds(frame, result.options.fps);
}

std::vector<PastEnd> pastEnd(const CheckResult& result, std::int64_t length) {
    std::vector<PastEnd> found;
    if (!result.completed()) {
        return found;
    }
    const std::string_view text = result.text();
    for (std::size_t i = 0; i < result.values.size(); ++i) {
        // An entry exactly at `length` is not past the end.
        if (entryMilliseconds(result, i) <= length) {
            continue;
        }
        const std::string_view entry = result.timecode(i);
        PastEnd item;
        item.entry = i;
        // The offset is the distance between two pointers, which has meaning only when the entry's
        // view lies within the text; otherwise byteOffset keeps its initial value.
        if (!text.empty() && entry.data() >= text.data() &&
            entry.data() <= text.data() + text.size()) {
            item.byteOffset = static_cast<std::uint64_t>(entry.data() - text.data());
        }
        item.message = "Тайм-код ";
        item.message += entry;
        item.message += " позже конца записи (";
        item.message += formatTimecode(length, result.options);
        item.message += ")";
        found.push_back(std::move(item));
    }
    return found;
}

}  // namespace tavrik
