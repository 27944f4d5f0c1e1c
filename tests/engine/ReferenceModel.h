// A slow, literal model of the typography stages over a list of characters,
// for comparing the engine's byte scanners against on random texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tavrik/engine.h"

namespace reference {

// The text split into characters: a well-formed UTF-8 sequence is one
// character, any other byte is a character of its own.
std::vector<std::string> characters(std::string_view text);

tavrik::ScanCounts scan(std::string_view text, std::vector<tavrik::ExtraRow>& rows);

// kind: RowKind::Bracket or RowKind::Quote.
void locate(std::string_view text, tavrik::RowKind kind, bool opening,
            std::vector<tavrik::ExtraRow>& rows);

// A whole check, literally: the patterns tried at every start position, the
// entry values through the public time rule, every row as its five cells.
struct Check {
    tavrik::Outcome outcome = tavrik::Outcome::TooFewTimecodes;
    std::vector<std::string> timecodes;
    std::string stopText;
    std::vector<std::vector<std::string>> rows;  // five cells each
    std::int64_t backwardCount = 0;
    std::int64_t longCount = 0;
    tavrik::ScanCounts scan;
};

Check check(std::string_view text, const tavrik::CheckOptions& options);

// Empty when the engine's result agrees with the reference in every
// timecode, row, cell and count; otherwise what differs first.
std::string compare(std::string_view text, const tavrik::CheckOptions& options);
// The same for a result the caller got from the engine another way.
std::string compare(std::string_view text, const tavrik::CheckOptions& options,
                    const tavrik::CheckResult& actual);

}  // namespace reference
