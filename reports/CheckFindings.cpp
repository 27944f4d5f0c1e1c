/*
 * Translates the engine's further findings into the report's own finding type, field by field and
 * in the order the engine returned them. On the way, each engine kind is replaced by one of the
 * report's kind constants.
 */
#include "CheckFindings.h"

namespace tavrik::reports {

ExtraKind reportKind(tavrik::ExtraKind kind) {
    switch (kind) {
        case tavrik::ExtraKind::Typo:
            return kTypoKind;
        case tavrik::ExtraKind::OtherForm:
            return kOtherFormKind;
        case tavrik::ExtraKind::Density:
            // Density shares the return after the switch, which also serves any value outside the
            // listed cases.
            break;
    }
    return kDensityKind;
}

ExtraFindings checkFindings(const CheckResult& result, const ExtraOptions& options) {
    ExtraFindings findings;
    if (!any(options)) {
        return findings;
    }
    tavrik::ExtraFindings engineFindings = extraFindings(result, options);
    findings.reserve(engineFindings.size());
    for (tavrik::ExtraFinding& found : engineFindings) {
        ExtraFinding& finding = findings.emplace_back();
        finding.kind = reportKind(found.kind);
        finding.line = found.line;
        finding.column = found.column;
        finding.offset = found.offset;
        finding.byteOffset = found.byteOffset;
        finding.length = found.length;
        // The engine's list is local and discarded afterwards, so its messages can be moved.
        finding.message = std::move(found.message);
    }
    return findings;
}

}  // namespace tavrik::reports
