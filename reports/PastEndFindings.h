// The timecodes past the end of a recording as findings for the reports:
// kind "past-end", beside the check's own.
#pragma once

#include <cstdint>
#include <vector>

#include "ExtraFinding.h"
#include "tavrik/engine.h"

namespace tavrik::reports {

inline constexpr ExtraKind kPastEndKind{"past-end", "После конца записи"};

// The timecodes of a completed check past `length` milliseconds, in text order.
ExtraFindings pastEndFindings(const CheckResult& result, std::int64_t length);

}  // namespace tavrik::reports
