// Paints a proposal of the corrections preview as its place and its line
// with the change marked: what goes red and struck through, what comes
// green. A kind's row is painted as usual.
#pragma once

#include <QStyledItemDelegate>

namespace tavrik::app {

class FixDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

}  // namespace tavrik::app
