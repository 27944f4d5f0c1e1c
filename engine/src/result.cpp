// CheckResult: the results table as rows and cells.
#include <stdexcept>

#include "tavrik/engine.h"

namespace tavrik {

namespace {

std::string_view kindName(RowKind kind) {
    switch (kind) {
        case RowKind::NoEndMark:
            return kNoEndMarkName;
        case RowKind::Bracket:
            return kBracketName;
        case RowKind::Quote:
            return kQuoteName;
        case RowKind::Interval:
            break;
    }
    return {};
}

}  // namespace

std::size_t CheckResult::intervalRowCount() const {
    // Values exist only for a check that got through the interval stage, and
    // then there is one per timecode.
    return values.size() >= 2 ? values.size() - 1 : 0;
}

std::size_t CheckResult::rowCount() const {
    return intervalRowCount() + extraRows.size();
}

RowKind CheckResult::rowKind(std::size_t row) const {
    const std::size_t intervals = intervalRowCount();
    if (row < intervals) {
        return RowKind::Interval;
    }
    if (row - intervals < extraRows.size()) {
        return extraRows[row - intervals].kind;
    }
    throw std::out_of_range("CheckResult::rowKind: no row " + std::to_string(row));
}

std::string CheckResult::cell(std::size_t row, int column) const {
    const std::size_t intervals = intervalRowCount();
    if (row < intervals) {
        switch (column) {
            case 0:
                return timecodes[row];
            case 1:
                return timecodes[row + 1];
            case 2:
                return std::to_string(values[row]);
            case 3:
                return std::to_string(values[row + 1]);
            case 4:
                return std::to_string(*difference(row));
            default:
                return {};
        }
    }
    if (row - intervals >= extraRows.size()) {
        return {};
    }
    const ExtraRow& extra = extraRows[row - intervals];
    switch (column) {
        case 0:
            return extra.snippet;
        case 1:
            return std::string(kindName(extra.kind));
        default:
            return {};
    }
}

std::optional<std::int64_t> CheckResult::difference(std::size_t row) const {
    if (row >= intervalRowCount()) {
        return std::nullopt;
    }
    return std::int64_t{values[row + 1]} - std::int64_t{values[row]};
}

}  // namespace tavrik
