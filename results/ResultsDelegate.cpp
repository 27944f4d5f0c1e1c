#include "ResultsDelegate.h"

#include <QPainter>
#include <QStyle>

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

    // A dotted rectangle along the focused cell's edges, in the colour of its
    // text. Drawn here rather than by the style: some styles tint the whole
    // focused cell, which would change the colours the rules above chose.
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        painter->save();
        QPen pen(textColour, 1, Qt::DotLine);
        pen.setCosmetic(true);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }
}

QWidget* ResultsDelegate::createEditor(QWidget*, const QStyleOptionViewItem&,
                                       const QModelIndex&) const {
    return nullptr;
}

}  // namespace tavrik::ui
