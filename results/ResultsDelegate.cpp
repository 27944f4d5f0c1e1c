#include "ResultsDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "ResultsModel.h"

namespace tavrik::ui {

namespace {

const QColor kRed(0xFF, 0x00, 0x00);
const QColor kLime(0x00, 0xFF, 0x00);

// One line of cell text; a line break inside a snippet shows as a space.
void drawCellText(QPainter* painter, const QRect& rect, const QString& text) {
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

}  // namespace

ResultsDelegate::ResultsDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void ResultsDelegate::setHighlight(bool highlightLong, std::int32_t threshold) {
    highlightLong_ = highlightLong;
    threshold_ = threshold;
}

void ResultsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    const QRect rect = option.rect;
    if (rect.width() <= 0 || rect.height() <= 0) {
        return;  // a narrowed column is not painted
    }
    painter->save();
    painter->setClipRect(rect);
    painter->setFont(option.font);

    // The grid's own painting. Selected cells (the focused one included) take
    // the highlight colours whether or not the table has the focus.
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QPalette& palette = option.palette;
    const QColor background = selected ? palette.color(QPalette::Active, QPalette::Highlight)
                                       : palette.color(QPalette::Active, QPalette::Base);
    const QColor textColour = selected ? palette.color(QPalette::Active, QPalette::HighlightedText)
                                       : palette.color(QPalette::Active, QPalette::Text);
    const QString text = index.data(Qt::DisplayRole).toString();
    painter->fillRect(rect, background);
    painter->setPen(textColour);
    drawCellText(painter, rect.adjusted(kTextInset, kTextInset, 0, 0), text);

    // Interval rows only carry a difference; other rows are never coloured.
    const QVariant differenceValue = index.data(ResultsModel::DifferenceRole);
    if (differenceValue.isValid()) {
        const qlonglong difference = differenceValue.toLongLong();
        if (difference < 0) {
            painter->fillRect(rect, kRed);
            drawCellText(painter, rect, text);
        }
        if (highlightLong_ && threshold_ < difference) {
            painter->fillRect(rect, kLime);
            drawCellText(painter, rect, text);
        }
    }
    painter->restore();

    if (option.state.testFlag(QStyle::State_HasFocus)) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.rect = rect;
        focus.state |= QStyle::State_KeyboardFocusChange;
        focus.backgroundColor = background;
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
}

QWidget* ResultsDelegate::createEditor(QWidget*, const QStyleOptionViewItem&,
                                       const QModelIndex&) const {
    return nullptr;
}

}  // namespace tavrik::ui
