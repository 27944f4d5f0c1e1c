// Paints the cells of the results table: the grid's own cell painting
// (highlight colours for selected cells, text 2 px in from the corner), then
// the colouring of interval rows: red for a negative difference, lime for a
// difference above the threshold when long intervals are highlighted, the
// text drawn again at the cell's corner. The focus rectangle comes last.
// It only paints; which rows are marked comes from ResultsModel::MarkRole.
#pragma once

#include <QStyledItemDelegate>

namespace tavrik::ui {

class ResultsDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    static constexpr int kTextInset = 2;

    explicit ResultsDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // Cells are never edited.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
};

}  // namespace tavrik::ui
