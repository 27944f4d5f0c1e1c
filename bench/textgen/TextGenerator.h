// Deterministic generator of realistic transcripts for benchmarks: Russian
// paragraphs with timecodes, and a sprinkling of every fault the check finds
// (backward and long intervals, spaces before breaks, double spaces,
// paragraphs without an end mark, unpaired guillemets and brackets).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavrik::bench {

struct TranscriptShape {
    char separator = ':';       // ':', '.' or '-'
    bool frameNumbers = false;  // append a frame number 00-24 to each timecode
    std::uint32_t seed = 1;
};

// About `bytes` bytes of UTF-8 text with CR LF line breaks, the same for the
// same arguments on every machine. About one timecode per 100 bytes.
std::string makeTranscript(std::size_t bytes, const TranscriptShape& shape = {});

}  // namespace tavrik::bench
