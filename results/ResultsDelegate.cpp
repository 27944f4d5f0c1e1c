#include "ResultsDelegate.h"

#include <QPainter>
#include <QStyle>

#include "Colours.h"
#include "ResultsModel.h"

namespace tavrik::ui {

namespace {

// One line of cell text; a line break inside a snippet shows as a space.
void drawCellText(QPainter* painter, const QRect& rect, const QString& text) {
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

}  // namespace

ResultsDelegate::ResultsDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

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
    // An accepted finding's row is greyed and loses its mark's colour: it
    // is no longer a fault to fix.
    const bool accepted = index.data(ResultsModel::AcceptedRole).toBool();
    const QColor textColour = selected ? palette.color(QPalette::Active, QPalette::HighlightedText)
                              : accepted ? kAcceptedText
                                         : palette.color(QPalette::Active, QPalette::Text);
    const QString text = index.data(Qt::DisplayRole).toString();
    painter->fillRect(rect, background);
    painter->setPen(textColour);
    drawCellText(painter, rect.adjusted(kTextInset, kTextInset, 0, 0), text);

    // A marked row takes its colour, the text drawn again at the cell's corner.
    const auto mark = static_cast<IntervalMark>(index.data(ResultsModel::MarkRole).toInt());
    if (mark != IntervalMark::None && !accepted) {
        painter->fillRect(rect, mark == IntervalMark::Long ? kLime : kRed);
        drawCellText(painter, rect, text);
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
