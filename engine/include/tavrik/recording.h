// The transcript against its recording: positions written as timecodes, the
// timecode a place in the text stands for, and the timecodes that lie past
// the recording's end.
//
// A recording's position is kept in milliseconds. A timecode's moment is its
// entry value (the check's own rule), plus its frame number at the options'
// frame rate when they carry frame numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tavrik/engine.h"

namespace tavrik {

// A position as a timecode in the options' form: "HH:MM:SS" with the chosen
// separator, and ":FF" (the frame within the second) with frame numbers. A
// negative position is written as 0; hours past 99 take more digits.
std::string formatTimecode(std::int64_t milliseconds, const CheckOptions& options);

// Reads "HH:MM:SS" (or "MM:SS", or a number of seconds) with any of the three
// separators, as a recording's length is given on a command line.
std::optional<std::int64_t> parseDuration(std::string_view text);

struct TimecodeMoment {
    std::size_t begin = 0;  // byte offsets of the timecode in the text
    std::size_t end = 0;
    std::int64_t milliseconds = 0;
};

// The timecode in the options' form under a byte offset of the text (the
// offset inside it or right after it); failing that, the last one before the
// offset. Nothing when there is none or its time is not valid.
std::optional<TimecodeMoment> timecodeAt(std::string_view text, std::size_t offset,
                                         const CheckOptions& options);

// Every timecode of the text in the options' form with a valid time, in text
// order.
std::vector<TimecodeMoment> timecodeMoments(std::string_view text, const CheckOptions& options);

// The moment of entry `index` of a completed check, in milliseconds.
std::int64_t entryMilliseconds(const CheckResult& result, std::size_t index);

// A timecode of a completed check that lies past the end of a recording of
// `length` milliseconds: kind "past-end".
inline constexpr std::string_view kPastEndKind = "past-end";
struct PastEnd {
    std::size_t entry = 0;         // index in the timecode list
    std::uint64_t byteOffset = 0;  // the timecode's place in the text
    std::string message;  // "Тайм-код 01:02:03 позже конца записи (00:59:00)"
};
std::vector<PastEnd> pastEnd(const CheckResult& result, std::int64_t length);

}  // namespace tavrik
