/*
 * Turns each timecode that pastEnd() reports into an extra finding, using one walker over the
 * checked text to resolve its byte offset to line, column and character offset.
 */
#include "PastEndFindings.h"

#include "tavrik/recording.h"
#include "tavrik/textplace.h"

namespace tavrik::reports {

ExtraFindings pastEndFindings(const CheckResult& result, std::int64_t length) {
    ExtraFindings findings;
    PlaceWalker walker(result.text());
    for (PastEnd& past : pastEnd(result, length)) {
        const TextPlace place = walker.at(past.byteOffset);
        ExtraFinding finding;
        finding.kind = kPastEndKind;
        finding.line = place.line;
        finding.column = place.column;
        finding.offset = place.offset;
        finding.byteOffset = past.byteOffset;
        // The timecode's own size, so the finding covers exactly that timecode.
        finding.length = result.timecode(past.entry).size();
        finding.message = std::move(past.message);
        findings.push_back(std::move(finding));
    }
    return findings;
}

}  // namespace tavrik::reports
