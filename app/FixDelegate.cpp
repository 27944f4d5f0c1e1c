/*
 * Paints a proposal's row in two passes: the style draws background, selection and tick box
 * without the text, then the parts of the line follow one after another in their own colours. The
 * parts come from the roles of FixModel, and rect shrinks from the left as they are laid out.
 */
#include "FixDelegate.h"

#include <QApplication>
#include <QPainter>

#include "Colours.h"
#include "FixModel.h"

namespace tavrik::app {

void FixDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const {
    if (!index.parent().isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    // Emptied so that the style does not draw the DisplayRole text under the coloured parts.
    item.text.clear();
    const QWidget* widget = item.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

    QRect rect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
    const bool selected = (item.state & QStyle::State_Selected) != 0;
    const QColor plain = item.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    painter->save();
    painter->setClipRect(rect);
    // The inset Qt's common style leaves beside an item's text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    rect.adjust(margin, 0, -margin, 0);
    auto draw = [&](const QString& text, const QColor& colour, bool struck) {
        if (text.isEmpty() || rect.width() <= 0) {
            return;
        }
        QFont font = item.font;
        font.setStrikeOut(struck);
        painter->setFont(font);
        painter->setPen(colour);
        const QFontMetrics metrics(font);
        painter->drawText(rect, static_cast<int>(Qt::AlignVCenter | Qt::AlignLeft), text);
        // The next part starts where this one ends; once no width is left, the rest is skipped.
        rect.setLeft(rect.left() + metrics.horizontalAdvance(text));
    };
    draw(index.data(FixModel::PlaceRole).toString() + QStringLiteral("  "), plain, false);
    // The line up to the change is cut to its last part, so that the change
    // is in view.
    const QString before = index.data(FixModel::BeforeRole).toString();
    // With 55 characters before the change, an ellipsis and the last 40 are drawn.
    draw(before.size() > 40 ? QStringLiteral("…") + before.right(40) : before, plain, false);
    draw(index.data(FixModel::RemovedRole).toString(), ui::kRed, true);
    draw(index.data(FixModel::AddedRole).toString(), ui::kGreen, false);
    draw(index.data(FixModel::AfterRole).toString(), plain, false);
    painter->restore();
}

}  // namespace tavrik::app
