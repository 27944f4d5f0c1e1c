// The misspelt words of a text as findings for the reports: kind
// "spelling", beside the check's own.
#pragma once

#include <vector>

#include "ExtraFinding.h"
#include "Misspellings.h"

namespace tavrik::reports {

inline constexpr ExtraKind kSpellingKind{"spelling", "Орфография"};

// One finding per misspelt word, in the order given (text order), each with
// its word and suggestions.
ExtraFindings spellingFindings(std::vector<spelling::Misspelling> misspelt);

}  // namespace tavrik::reports
