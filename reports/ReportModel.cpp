/*
 * Turns a checked file's findings into what the reports print: rows with the finding's kind,
 * message, table cells and surrounding line, plus the head of the file's section. The check's own
 * findings and the extra ones pass through one wrapper, so the row building need not know which it
 * holds. The extras are put in text order first, because the merge that walks both lists takes
 * each side as sorted. Positions and lengths are counted in bytes of the UTF-8 text, and cuts are
 * moved to character boundaries before a view of the line is handed on.
 */
#include "ReportModel.h"

#include "ReportWords.h"
#include "TextDecoding.h"

namespace tavrik::reports {

namespace {

// How far the line around a finding reaches on either side, in bytes.
constexpr std::size_t kAroundBytes = 120;

// True for bytes of the form 10xxxxxx: in the pair D0 9F, D0 masks to C0 and is a lead byte, 9F
// masks to 80 and continues it.
bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Needs `at` inside the text. The first byte is counted whatever it is, so the result is at least
// 1 and a broken sequence still moves forward.
std::size_t charLengthAt(std::string_view text, std::size_t at) {
    std::size_t end = at + 1;
    while (end < text.size() && isContinuation(text[end])) {
        ++end;
    }
    return end - at;
}

// Line breaks shown as "↵", so that a message stays on one line.
void appendOneLine(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            out += c;
            continue;
        }
        out += "↵";
        // A CR LF pair is one break: "a\r\nb" becomes "a↵b", while "a\n\nb" keeps two marks.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
        }
    }
}

}  // namespace

// Each constructor sets just one of the two pointers, so testing one is enough to choose the
// source. isAccepted() looks findings up by this code.
std::string_view ReportFinding::code() const {
    return own_ ? findingKindName(own_->kind) : extra_->kind.code;
}

std::string_view ReportFinding::title() const {
    return own_ ? words::findingKindTitle(own_->kind) : extra_->kind.title;
}

void ReportFinding::appendMessage(const CheckResult& result, std::string& message) const {
    if (own_) {
        result.appendFindingMessage(*own_, message);
    } else {
        message += extra_->message;
    }
}

// A result of 0 means no known extent; lineAround() then marks the single character at the place.
std::size_t ReportFinding::length(const CheckResult& result) const {
    if (extra_) {
        return extra_->length;
    }
    const std::string_view text = result.text();
    const std::size_t place = own_->byteOffset;
    // The finding's own characters: a timecode, two spaces, or one character.
    if ((own_->kind == FindingKind::Backward || own_->kind == FindingKind::Long) && own_->row) {
        const std::string timecode = result.cell(*own_->row, 1);
        // The size test comes first because substr() throws when the position is past the end. The
        // cell is compared with the text so that a place not standing on that timecode does not
        // mark unrelated characters.
        if (place < text.size() && text.substr(place, timecode.size()) == timecode) {
            return timecode.size();
        }
    } else if (own_->kind == FindingKind::DoubleSpace && place + 1 < text.size()) {
        return 2;
    }
    return 0;
}

namespace detail {

// The pointers refer to the caller's elements, which must outlive the result.
std::vector<const ExtraFinding*> inTextOrder(std::span<const ExtraFinding> extras) {
    std::vector<const ExtraFinding*> ordered;
    ordered.reserve(extras.size());
    for (const ExtraFinding& extra : extras) {
        ordered.push_back(&extra);
    }
    const auto byPlace = [](const ExtraFinding* a, const ExtraFinding* b) {
        return a->byteOffset < b->byteOffset;
    };
    // The further checks hand theirs over in text order already.
    if (!std::is_sorted(ordered.begin(), ordered.end(), byPlace)) {
        // Stable, so extras at the same place keep the order they were given in.
        std::stable_sort(ordered.begin(), ordered.end(), byPlace);
    }
    return ordered;
}

LineAround lineAround(std::string_view text, std::size_t place, std::size_t length) {
    LineAround around;
    if (place >= text.size()) {
        return around;
    }
    if (length == 0) {
        length = charLengthAt(text, place);
    }
    std::size_t end = std::min(place + length, text.size());

    // The line's start, at most kAroundBytes back, on a character boundary.
    std::size_t start = place;
    while (start > 0 && place - start < kAroundBytes && text[start - 1] != '\n' &&
           text[start - 1] != '\r') {
        --start;
    }
    around.cutBefore = start > 0 && text[start - 1] != '\n' && text[start - 1] != '\r';
    // The byte limit can land inside a character; its remaining bytes are dropped, so `before` may
    // be a little shorter than the limit.
    while (start < place && isContinuation(text[start])) {
        ++start;
    }
    // The line's end, at most kAroundBytes on, before a character that is cut.
    std::size_t stop = end;
    while (stop < text.size() && stop - end < kAroundBytes && text[stop] != '\r' &&
           text[stop] != '\n') {
        ++stop;
    }
    around.cutAfter = stop < text.size() && text[stop] != '\r' && text[stop] != '\n';
    // If the 120th byte is the lead of a two-byte character, text[stop] is its second byte;
    // stepping back once leaves 119 whole-character bytes.
    while (stop > end && stop < text.size() && isContinuation(text[stop])) {
        --stop;
    }
    around.before = text.substr(start, place - start);
    around.marked = text.substr(place, end - place);
    around.after = text.substr(end, stop - end);
    return around;
}

}  // namespace detail

std::string reportName(const FileReport& report) {
    return files::validUtf8(report.name);
}

ReportHead reportHead(const FileReport& report) {
    const CheckResult& result = report.result;
    ReportHead head;
    head.name = reportName(report);
    head.options = detail::optionsText(result.options);
    if (report.highlightLong) {
        head.options += words::kHighlightNote;
    }
    head.date = report.date;
    head.completed = result.completed();
    if (head.completed) {
        head.summary = summarize(result);
    } else {
        head.stop = stopMessage(result);
    }
    // Outside the branch above, so a stopped check gets its counts too.
    if (listsAccepted(report)) {
        const FindingCounts counts = countFindings(report);
        head.counts = std::string(words::kToFixLabel) + ": " + std::to_string(counts.toFix) + "; " +
                      std::string(words::kAcceptedLabel) + ": " + std::to_string(counts.accepted);
    }
    return head;
}

// Without an accepted list nothing is accepted, and countFindings() puts every finding under
// toFix.
bool isAccepted(const FileReport& report, const ReportFinding& finding) {
    return report.accepted != nullptr &&
           report.accepted->accepts(finding.code(), report.result.text(), finding.byteOffset());
}

FindingCounts countFindings(const FileReport& report) {
    FindingCounts counts;
    forEachFindingOfReport(report, [&](const ReportFinding& finding) {
        ++(isAccepted(report, finding) ? counts.accepted : counts.toFix);
    });
    return counts;
}

void forEachReportRow(const FileReport& report, const std::function<void(const ReportRow&)>& visit,
                      bool accepted) {
    const CheckResult& result = report.result;
    // One row is refilled for each finding to reuse its strings, so every field must be set or
    // cleared each time. A visitor must copy what it wants to keep: the row changes at the next
    // finding, and its finding pointer holds only during the call.
    ReportRow row;
    std::string message;
    const auto toRow = [&](const ReportFinding& finding) {
        row.finding = &finding;
        row.kind = finding.title();
        message.clear();
        finding.appendMessage(result, message);
        row.message.clear();
        appendOneLine(row.message, message);
        const auto tableRow = finding.row();
        row.hasCells = tableRow.has_value();
        row.interval = false;
        row.colour = detail::RowColour::None;
        if (tableRow) {
            row.interval = result.difference(*tableRow).has_value();
            row.colour = detail::rowColour(result, *tableRow, report.highlightLong);
            for (int column = 0; column < kColumnCount; ++column) {
                row.cells[static_cast<std::size_t>(column)] = result.cell(*tableRow, column);
            }
        } else {
            // Without this an extra finding would carry the cells of the finding before it.
            for (std::string& cell : row.cells) {
                cell.clear();
            }
        }
        row.around =
            detail::lineAround(result.text(), finding.byteOffset(), finding.length(result));
        visit(row);
    };
    if (accepted) {
        forEachAcceptedFinding(report, toRow);
    } else {
        forEachReportFinding(report, toRow);
    }
}

}  // namespace tavrik::reports
