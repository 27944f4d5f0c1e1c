// A slow, literal model of the typography stages over a list of characters,
// for comparing the engine's byte scanners against on random texts.
#pragma once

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

}  // namespace reference
