// Engine-internal pieces of the timecode values: the time-of-day rule
// without exceptions, and the text that an entry hands to it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tavrik/engine.h"

namespace tavrik::detail {

// The time-of-day rule: hours[:minutes[:seconds]], each a run of digits,
// spaces passed over before numbers, before colons and at the end; hours
// 0-23, minutes and seconds 0-59; nothing else left over.
std::optional<std::int32_t> parseTimeOfDay(std::string_view text);

// The text that the entry value hands to the time-of-day rule: separators
// replaced by colons, trimmed or stripped of its frame number, and "00:" in
// front of a five-character text. Built in `storage`, which callers reuse
// so that a long list of entries costs no allocations.
std::string_view ruleText(std::string_view entry, const CheckOptions& options,
                          std::string& storage);

// The entry value of an entry in the exact shape the main pattern gives
// ("dd s dd s dd", or with a frame number "dd s dd s dd s dd") when it is a
// valid time; nullopt for anything else, which then takes the general path.
std::optional<std::int32_t> quickEntrySeconds(std::string_view entry, const CheckOptions& options);

// The entry value as a check computes it: the quick path for the main
// pattern's exact shape, the time-of-day rule on ruleText() for the rest.
// nullopt when the rule rejects the entry; `rejected` then views the text the
// rule was handed (in `storage` or in `entry`).
std::optional<std::int32_t> entrySeconds(std::string_view entry, const CheckOptions& options,
                                         std::string& storage, std::string_view& rejected);

// Leading and trailing characters with codes up to 32 removed.
std::string_view trimmed(std::string_view text);

// The trimmed text without its last three characters.
std::string_view withoutFrameNumber(std::string_view text);

}  // namespace tavrik::detail
