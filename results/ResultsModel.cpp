/*
 * Serves the rows of one shared check result to the view, computing every cell when it is asked
 * for instead of storing texts. setResult swaps the result within a model reset, while
 * acceptedChanged reports a new AcceptedRole for rows that stay. rowCount and data() work together
 * on a model without rows: the first reports one row, and the second answers it with invalid
 * values.
 */
#include "ResultsModel.h"

#include "tavrik/checks.h"

#include <algorithm>
#include <limits>

namespace tavrik::ui {

ResultsModel::ResultsModel(QObject* parent) : QAbstractTableModel(parent) {}

void ResultsModel::setResult(std::shared_ptr<const CheckResult> result, bool highlightLong) {
    // The row count may change with the result, so the swap stands inside the reset: views drop
    // their old indexes and selection instead of keeping rows past the new end.
    beginResetModel();
    result_ = std::move(result);
    highlightLong_ = highlightLong;
    endResetModel();
}

void ResultsModel::acceptedChanged() {
    if (rowCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1), {AcceptedRole});
    }
}

int ResultsModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    if (!result_ || result_->rowCount() == 0) {
        return 1;  // a table always has at least one row of empty cells
    }
    // Qt counts rows in int; a larger count is cut to the int maximum rather than wrapping in the
    // cast.
    constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<int>::max());
    return static_cast<int>(std::min(result_->rowCount(), kMax));
}

int ResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !result_) {
        return {};
    }
    const auto row = static_cast<std::size_t>(index.row());
    // With an empty result the placeholder row 0 ends here, as 0 >= 0, before the engine is asked
    // for a row it does not have.
    if (row >= result_->rowCount()) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole: {
            const std::string text = result_->cell(row, index.column());
            return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        }
        case DifferenceRole: {
            const auto difference = result_->difference(row);
            // An invalid value keeps "no difference" apart from a difference of 0.
            if (!difference) {
                return {};
            }
            return QVariant::fromValue(static_cast<qlonglong>(*difference));
        }
        case Qt::ToolTipRole: {
            if (!typoHints_ || index.column() > 1) {
                return {};
            }
            const auto typo = suggestTypo(*result_, row);
            // Row r pairs entries r and r + 1: in row 4 a typo in entry 4 gives column 0 the
            // tooltip, one in entry 5 gives it to column 1.
            if (!typo || typo->entry != row + static_cast<std::size_t>(index.column())) {
                return {};
            }
            return QString::fromStdString(typoHint(*typo));
        }
        case RowKindRole:
            return static_cast<int>(result_->rowKind(row));
        case AcceptedRole:
            return accepted_ != nullptr && isRowAccepted(*result_, row, *accepted_);
        case MarkRole: {
            const auto difference = result_->difference(row);
            return static_cast<int>(
                difference ? intervalMark(*difference, result_->options.threshold, highlightLong_)
                           : IntervalMark::None);
        }
        default:
            return {};
    }
}

Qt::ItemFlags ResultsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

}  // namespace tavrik::ui
