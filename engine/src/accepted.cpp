/*
 * Matches a check's findings against a list of accepted ones. An entry is keyed by the finding's
 * kind and the characters around its place, not by its offset, so it still matches when edits
 * farther away move the finding. acceptedContext() cuts that stretch of text, and an entry matches
 * only if its stored context equals it byte for byte. Table rows are first turned into finding
 * kinds by rowFindingKinds(), as one row can stand for two findings.
 */
#include "tavrik/accepted.h"

namespace tavrik {

namespace {

// UTF-8 bytes after a character's first have 10 as their top bits: in C2 AB («), AB & C0 gives 80,
// while C2 & C0 gives C0.
bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

constexpr std::string_view kOpenQuote = "\xC2\xAB";  // «

}  // namespace

std::string acceptedContext(std::string_view text, std::uint64_t byteOffset) {
    // An offset past the end is clamped to the text's size, so the context is then just the last
    // characters.
    const std::size_t place =
        byteOffset < text.size() ? static_cast<std::size_t>(byteOffset) : text.size();
    std::size_t start = place;
    for (std::size_t count = 0; count < kAcceptedContextBefore && start > 0; ++count) {
        --start;
        // Stepping on to the lead byte makes each pass one whole character, so the cut never
        // splits one.
        while (start > 0 && isContinuation(text[start])) {
            --start;
        }
    }
    std::size_t end = place;
    for (std::size_t count = 0; count < kAcceptedContextAfter && end < text.size(); ++count) {
        ++end;
        while (end < text.size() && isContinuation(text[end])) {
            ++end;
        }
    }
    return std::string(text.substr(start, end - start));
}

void AcceptedList::add(AcceptedFinding finding) {
    // The key copies both strings before the finding is moved from; an entry with the same kind
    // and context is replaced.
    auto key = std::pair{finding.kind, finding.context};
    entries_.insert_or_assign(std::move(key), std::move(finding));
}

bool AcceptedList::remove(std::string_view kind, std::string_view context) {
    return entries_.erase(std::pair{std::string(kind), std::string(context)}) > 0;
}

bool AcceptedList::contains(std::string_view kind, std::string_view context) const {
    return entries_.find(std::pair{std::string(kind), std::string(context)}) != entries_.end();
}

bool AcceptedList::accepts(std::string_view kind, std::string_view text,
                           std::uint64_t byteOffset) const {
    // Without an accepted finding a report costs nothing more.
    return !entries_.empty() && contains(kind, acceptedContext(text, byteOffset));
}

std::vector<AcceptedFinding> AcceptedList::entries() const {
    std::vector<AcceptedFinding> list;
    list.reserve(entries_.size());
    for (const auto& [key, finding] : entries_) {
        list.push_back(finding);
    }
    return list;
}

std::vector<FindingKind> rowFindingKinds(const CheckResult& result, std::size_t row) {
    if (row >= result.rowCount()) {
        return {};
    }
    switch (result.rowKind(row)) {
        case RowKind::Interval: {
            std::vector<FindingKind> kinds;
            if (const auto difference = result.difference(row)) {
                // With a negative threshold both tests can hold: a difference of -5 against a
                // threshold of -10 is backward and also long.
                if (isBackward(*difference)) {
                    kinds.push_back(FindingKind::Backward);
                }
                if (isLong(*difference, result.options.threshold)) {
                    kinds.push_back(FindingKind::Long);
                }
            }
            return kinds;
        }
        case RowKind::NoEndMark:
            return {FindingKind::NoEndMark};
        case RowKind::Bracket:
        case RowKind::Quote: {
            const std::string_view text = result.text();
            const std::uint64_t place = result.rowPlace(row);
            // A place outside the text, as in a hand-built result without one, gives an empty
            // mark, which falls through to the closing kind below.
            const std::string_view mark = place < text.size() ? text.substr(place) : "";
            if (result.rowKind(row) == RowKind::Quote) {
                return {mark.starts_with(kOpenQuote) ? FindingKind::OpenQuote
                                                     : FindingKind::CloseQuote};
            }
            return {mark.starts_with('(') ? FindingKind::OpenBracket : FindingKind::CloseBracket};
        }
    }
    return {};
}

// Only kind, byte offset and row are filled in; the character offset, line and column keep their
// defaults.
std::vector<Finding> rowFindings(const CheckResult& result, std::size_t row) {
    std::vector<Finding> findings;
    for (const FindingKind kind : rowFindingKinds(result, row)) {
        Finding finding;
        finding.kind = kind;
        finding.byteOffset = result.rowPlace(row);
        finding.row = row;
        findings.push_back(finding);
    }
    return findings;
}

bool isRowAccepted(const CheckResult& result, std::size_t row, const AcceptedList& accepted) {
    if (accepted.empty()) {
        return false;
    }
    const std::vector<FindingKind> kinds = rowFindingKinds(result, row);
    if (kinds.empty()) {
        return false;
    }
    const std::string context = acceptedContext(result.text(), result.rowPlace(row));
    // A row that is both backward and long counts as accepted only when both kinds are.
    for (const FindingKind kind : kinds) {
        if (!accepted.contains(findingKindName(kind), context)) {
            return false;
        }
    }
    return true;
}

std::size_t acceptedCount(const CheckResult& result, const AcceptedList& accepted) {
    std::size_t count = 0;
    if (accepted.empty()) {
        return count;
    }
    // Counts findings rather than rows, so space faults, which have no row, are included.
    result.forEachFinding([&](const Finding& finding) {
        if (accepted.accepts(findingKindName(finding.kind), result.text(), finding.byteOffset)) {
            ++count;
        }
    });
    return count;
}

}  // namespace tavrik
