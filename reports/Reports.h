// The three report formats of tavrik-check: text (the summary panel and the
// results table as the window shows them), JSON (one object per line) and
// summary (one line of counts per file).
#pragma once

#include <cstdint>
#include <string_view>

#include "Output.h"
#include "tavrik/engine.h"

namespace tavrik::reports {

enum class Format : std::uint8_t { Text, Json, Summary };

struct FileReport {
    std::string_view name;  // UTF-8, as given on the command line
    const CheckResult& result;
    std::int32_t threshold;
};

// "ok", "no-timecodes", "frame-number" or "time-error".
std::string_view outcomeName(Outcome outcome);

// Writes `text` as a JSON string literal, quotes included.
void writeJsonString(Output& out, std::string_view text);

void writeReport(Output& out, Format format, const FileReport& report);

}  // namespace tavrik::reports
