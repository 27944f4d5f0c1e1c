// The findings of the further checks (the likely typo, speech density,
// timecodes in another form) for the reports, beside the check's own.
#pragma once

#include <vector>

#include "ExtraFinding.h"
#include "tavrik/checks.h"

namespace tavrik::reports {

inline constexpr ExtraKind kTypoKind{"typo", "Опечатка"};
inline constexpr ExtraKind kDensityKind{"density", "Плотность речи"};
inline constexpr ExtraKind kOtherFormKind{"other-form", "Тайм-код в другой форме"};

// The report's kind of an engine finding's kind.
ExtraKind reportKind(tavrik::ExtraKind kind);

// The findings of the checks chosen in `options`, in text order.
ExtraFindings checkFindings(const CheckResult& result, const ExtraOptions& options);

}  // namespace tavrik::reports
