/*
 * Turns each misspelt word into one finding of the spelling kind, moving the word and its
 * suggestions out of the by-value list instead of copying them.
 */
#include "SpellingFindings.h"

namespace tavrik::reports {

ExtraFindings spellingFindings(std::vector<spelling::Misspelling> misspelt) {
    ExtraFindings findings;
    findings.reserve(misspelt.size());
    for (spelling::Misspelling& word : misspelt) {
        ExtraFinding finding;
        finding.kind = kSpellingKind;
        finding.line = word.line;
        finding.column = word.column;
        finding.offset = word.offset;
        finding.byteOffset = word.byteOffset;
        finding.length = word.length;
        // Built before the moves below, while the word still holds its text and suggestions.
        finding.message = spelling::misspellingMessage(word);
        finding.word = std::move(word.word);
        finding.suggestions = std::move(word.suggestions);
        findings.push_back(std::move(finding));
    }
    return findings;
}

}  // namespace tavrik::reports
