// Paints the cells of the results table: the grid's own cell painting
// (highlight colours for selected cells, text 2 px in from the corner), then
// the colouring of interval rows: red for a negative difference, lime for a
// difference above the threshold when long intervals are highlighted, the
// text drawn again at the cell's corner. The focus rectangle comes last.
// It only paints; the difference comes from ResultsModel::DifferenceRole.
#pragma once

#include <QStyledItemDelegate>
#include <cstdint>

namespace tavrik::ui {

class ResultsDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    static constexpr int kTextInset = 2;

    explicit ResultsDelegate(QObject* parent = nullptr);

    // The options the check ran with.
    void setHighlight(bool highlightLong, std::int32_t threshold);
    bool highlightLong() const { return highlightLong_; }
    std::int32_t threshold() const { return threshold_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // Cells are never edited.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

  private:
    bool highlightLong_ = false;
    std::int32_t threshold_ = 60;
};

}  // namespace tavrik::ui
