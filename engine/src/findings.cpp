// Findings: the faults of a check, each at its place in the text.
//
// The check records the byte offset of every row's place as it makes the
// row. Characters and lines are counted here, in one forward walk over the
// text that also finds the space faults again (the check only counts them),
// so a check that nobody asks for its findings pays nothing for them.
#include <algorithm>

#include "tavrik/engine.h"
#include "utf8.h"

namespace tavrik {

std::string_view findingKindName(FindingKind kind) {
    switch (kind) {
        case FindingKind::Backward:
            return "backward";
        case FindingKind::Long:
            return "long";
        case FindingKind::FrameNumber:
            return "frame-number";
        case FindingKind::TimeError:
            return "time-error";
        case FindingKind::NoEndMark:
            return "no-end-mark";
        case FindingKind::SpaceBeforeBreak:
            return "space-before-break";
        case FindingKind::DoubleSpace:
            return "double-space";
        case FindingKind::OpenQuote:
            return "open-quote";
        case FindingKind::CloseQuote:
            return "close-quote";
        case FindingKind::OpenBracket:
            return "open-bracket";
        case FindingKind::CloseBracket:
            return "close-bracket";
    }
    return {};
}

void CheckResult::setText(std::string_view text, std::shared_ptr<const std::string> owner) {
    textOwner_ = std::move(owner);
    text_ = text;
}

namespace {

// A finding whose byte offset is known but whose line and column are not.
struct Place {
    std::size_t byte = 0;
    FindingKind kind = FindingKind::Backward;
    std::optional<std::size_t> row;
};

bool placeBefore(const Place& a, const Place& b) {
    if (a.byte != b.byte) {
        return a.byte < b.byte;
    }
    if (a.kind != b.kind) {
        return a.kind < b.kind;
    }
    return a.row < b.row;
}

FindingKind markKind(std::string_view text, std::size_t at, RowKind row) {
    const bool opening =
        at < text.size() &&
        (row == RowKind::Quote ? text.substr(at, 2) == "\xC2\xAB" : text[at] == '(');
    if (row == RowKind::Quote) {
        return opening ? FindingKind::OpenQuote : FindingKind::CloseQuote;
    }
    return opening ? FindingKind::OpenBracket : FindingKind::CloseBracket;
}

// The places of the rows (and of a stop), in text order.
std::vector<Place> rowPlaces(const CheckResult& result) {
    std::vector<Place> places;
    const std::string_view text = result.text();
    const bool placed = result.timecodePlaces.size() == result.timecodes.size();
    if (!result.completed()) {
        if (placed && result.stopEntry && *result.stopEntry < result.timecodePlaces.size() &&
            result.outcome != Outcome::TooFewTimecodes) {
            places.push_back({result.timecodePlaces[*result.stopEntry],
                              result.outcome == Outcome::FrameNumber ? FindingKind::FrameNumber
                                                                     : FindingKind::TimeError,
                              std::nullopt});
        }
        return places;
    }
    const std::size_t intervals = result.intervalRowCount();
    if (placed) {
        for (std::size_t r = 0; r < intervals; ++r) {
            const std::int64_t difference = *result.difference(r);
            if (difference < 0) {
                places.push_back({result.timecodePlaces[r + 1], FindingKind::Backward, r});
            }
            if (difference > result.options.threshold) {
                places.push_back({result.timecodePlaces[r + 1], FindingKind::Long, r});
            }
        }
    }
    for (std::size_t i = 0; i < result.extraRows.size(); ++i) {
        const ExtraRow& extra = result.extraRows[i];
        const FindingKind kind = extra.kind == RowKind::NoEndMark
                                     ? FindingKind::NoEndMark
                                     : markKind(text, extra.place, extra.kind);
        places.push_back({extra.place, kind, intervals + i});
    }
    // Interval places are out of order only where the fallback search added
    // to a main-search entry; the other kinds come in order, kind by kind.
    std::stable_sort(places.begin(), places.end(), placeBefore);
    return places;
}

}  // namespace

void CheckResult::forEachFinding(const std::function<void(const Finding&)>& visit) const {
    const std::vector<Place> places = rowPlaces(*this);
    const std::string_view text = text_;
    const std::size_t size = text.size();
    const bool spaces = completed();
    std::size_t next = 0;  // the next row place to hand over
    Finding finding;
    std::uint64_t offset = 0;
    std::uint64_t line = 1;
    std::uint64_t lineStart = 0;  // character offset of the current line's first character
    const auto emit = [&](std::size_t byte, FindingKind kind, std::optional<std::size_t> row) {
        finding.kind = kind;
        finding.offset = offset;
        finding.line = line;
        finding.column = offset - lineStart + 1;
        finding.byteOffset = byte;
        finding.row = row;
        visit(finding);
    };
    for (std::size_t pos = 0; pos < size;) {
        while (next < places.size() && places[next].byte <= pos) {
            emit(places[next].byte, places[next].kind, places[next].row);
            ++next;
        }
        const char c = text[pos];
        if (c == ' ' && spaces && pos + 1 < size) {
            const std::size_t after = pos + 1 + utf8::charLength(text, pos + 1);
            if (after < size && text[after] == '\n') {
                emit(pos, FindingKind::SpaceBeforeBreak, std::nullopt);
            }
            if (text[pos + 1] == ' ') {
                emit(pos, FindingKind::DoubleSpace, std::nullopt);
            }
        }
        const std::size_t length =
            static_cast<unsigned char>(c) < 0x80U ? 1 : utf8::charLength(text, pos);
        pos += length;
        ++offset;
        if (c == '\n') {
            ++line;
            lineStart = offset;
        }
    }
    // Places at the very end (a hand-built result, or a text that changed).
    for (; next < places.size(); ++next) {
        emit(places[next].byte, places[next].kind, places[next].row);
    }
}

std::vector<Finding> CheckResult::findings() const {
    std::vector<Finding> all;
    forEachFinding([&all](const Finding& finding) { all.push_back(finding); });
    return all;
}

namespace {

// A snippet on one line: each line break (CR LF, a lone CR or LF) as "↵".
std::string oneLine(std::string_view snippet) {
    std::string line;
    for (std::size_t i = 0; i < snippet.size(); ++i) {
        const char c = snippet[i];
        if (c == '\r' || c == '\n') {
            line += "↵";
            if (c == '\r' && i + 1 < snippet.size() && snippet[i + 1] == '\n') {
                ++i;
            }
            continue;
        }
        line += c;
    }
    return line;
}

}  // namespace

std::string CheckResult::findingMessage(const Finding& finding) const {
    const auto cellOf = [&](int column) {
        return finding.row && *finding.row < rowCount() ? cell(*finding.row, column)
                                                        : std::string();
    };
    const auto interval = [&]() {
        return cellOf(0) + " → " + cellOf(1) + ", разница " + cellOf(4);
    };
    switch (finding.kind) {
        case FindingKind::Backward:
            return "Ошибочный тайм-код: " + interval();
        case FindingKind::Long: {
            const std::string n = std::to_string(options.threshold);
            return "Интервал более " + n + " " + secondsWord(n) + ": " + interval();
        }
        case FindingKind::FrameNumber:
        case FindingKind::TimeError:
            return stopMessage(*this);
        case FindingKind::NoEndMark:
            return std::string(kNoEndMarkName) + ": " + oneLine(cellOf(0));
        case FindingKind::SpaceBeforeBreak:
            return "Лишний пробел в конце абзаца";
        case FindingKind::DoubleSpace:
            return "Лишний двойной пробел";
        case FindingKind::OpenQuote:
            return "Открывающая кавычка без пары: " + oneLine(cellOf(0));
        case FindingKind::CloseQuote:
            return "Закрывающая кавычка без пары: " + oneLine(cellOf(0));
        case FindingKind::OpenBracket:
            return "Открывающая скобка без пары: " + oneLine(cellOf(0));
        case FindingKind::CloseBracket:
            return "Закрывающая скобка без пары: " + oneLine(cellOf(0));
    }
    return {};
}

}  // namespace tavrik
