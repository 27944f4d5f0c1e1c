// A finding of a kind beyond the check's own (spelling, density, …), found
// by another part of the program and handed to the reports beside the
// check's result. The reports list it among the check's findings in text
// order; the summary and the rows of the results table never count it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tavrik/memory.h"

namespace tavrik::reports {

// A kind of extra finding: its code, as json, lines and csv name it
// ("spelling"), and its name in Russian, as the reports for people show it
// ("Орфография"). Kinds are static data of the part that finds them.
struct ExtraKind {
    std::string_view code;
    std::string_view title;
};

struct ExtraFinding {
    ExtraKind kind;
    std::uint64_t line = 1;        // 1-based, as Finding::line
    std::uint64_t column = 1;      // 1-based, in characters
    std::uint64_t offset = 0;      // in characters from the start of the text
    std::uint64_t byteOffset = 0;  // the same place in bytes of the UTF-8 text
    std::size_t length = 0;        // bytes of the text it is about; 0: one character
    std::string message;           // what is wrong, in Russian, on one line
    // A finding about one word (a misspelt one): the word and what could
    // stand in its place, listed as such by json. Empty for other findings.
    std::string word;
    std::vector<std::string> suggestions;
};

// A long text's findings number hundreds of thousands: their list takes
// huge pages, as the check's own large buffers do.
using ExtraFindings = std::vector<ExtraFinding, LargeAllocator<ExtraFinding>>;

}  // namespace tavrik::reports
