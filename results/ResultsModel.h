// The results table's model: the rows of one check, served lazily from the
// engine's result so that 100 000 rows cost nothing to show.
#pragma once

#include <QAbstractTableModel>
#include <memory>

#include "tavrik/accepted.h"
#include "tavrik/engine.h"

namespace tavrik::ui {

class ResultsModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Role {
        DifferenceRole = Qt::UserRole + 1,  // column 4 as int (qlonglong); invalid for other rows
        RowKindRole,                        // tavrik::RowKind as int
        MarkRole,                           // tavrik::IntervalMark as int: how the row is coloured
        AcceptedRole,  // bool: every finding of the row accepted by the editor (drawn greyed)
    };

    explicit ResultsModel(QObject* parent = nullptr);

    // A model without a result has one row of five empty cells. Whether
    // long intervals are highlighted is the window's choice; the threshold
    // is the one the check ran with.
    void setResult(std::shared_ptr<const CheckResult> result, bool highlightLong = false);
    const CheckResult* result() const { return result_.get(); }
    // With typo hints on, the cell of a bad interval's timecode that was
    // most likely mistyped has "возможно, 01:02:03" as its tooltip; its
    // text stays.
    void setTypoHints(bool on) { typoHints_ = on; }
    // The editor's accepted findings (kept by the caller; null: none).
    // acceptedChanged() after the list changed repaints the rows.
    void setAccepted(const AcceptedList* accepted) { accepted_ = accepted; }
    void acceptedChanged();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;  // selectable, not editable

  private:
    std::shared_ptr<const CheckResult> result_;
    bool highlightLong_ = false;
    bool typoHints_ = false;
    const AcceptedList* accepted_ = nullptr;
};

}  // namespace tavrik::ui
