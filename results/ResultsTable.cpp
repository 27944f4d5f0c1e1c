#include "ResultsTable.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStringList>
#include <algorithm>

#include "ResultsDelegate.h"
#include "ResultsModel.h"

namespace tavrik::ui {

namespace {

constexpr int kColumnWidth = 64;
constexpr int kRowHeight = 24;
constexpr int kNarrowedColumns[] = {2, 3};

}  // namespace

ResultsTable::ResultsTable(QWidget* parent) : QTableView(parent) {
    setObjectName(QStringLiteral("StringGrid1"));
    model_ = new ResultsModel(this);
    delegate_ = new ResultsDelegate(this);
    setModel(model_);
    setItemDelegate(delegate_);

    // No header row or column: every row is a data row, no column has a title.
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        header->hide();
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setMinimumSectionSize(0);
        header->setSectionsMovable(false);
        header->setHighlightSections(false);
    }
    horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setStretchLastSection(false);

    setShowGrid(true);
    setGridStyle(Qt::SolidLine);
    setWordWrap(false);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setDragEnabled(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::StyledPanel);
    setStatusTip(QStringLiteral("Двойной клик - выделение текста ячейки в исходном тексте"));

    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PopupMenu1"));
    copy_ = popup_->addAction(QStringLiteral("Скопировать"));
    copy_->setObjectName(QStringLiteral("N1"));
    connect(copy_, &QAction::triggered, this, &ResultsTable::N1Click);

    // A new table's selection is the single cell in column 0, row 0.
    selectionModel()->setCurrentIndex(model_->index(0, 0), QItemSelectionModel::ClearAndSelect);
}

void ResultsTable::setResult(std::shared_ptr<const CheckResult> result, bool highlightLong,
                             std::int32_t threshold) {
    model_->setResult(std::move(result), highlightLong, threshold);
    selectionModel()->setCurrentIndex(model_->index(0, 0), QItemSelectionModel::ClearAndSelect);
    viewport()->update();
}

void ResultsTable::narrowValueColumns() {
    // A zero-width section stays a normal section: it is not hidden, so its
    // cells keep their texts and remain part of any selection across it.
    for (int column : kNarrowedColumns) {
        horizontalHeader()->resizeSection(column, 0);
    }
}

bool ResultsTable::jumpToFirstBackward() {
    const CheckResult* result = model_->result();
    if (!result) {
        return false;
    }
    const std::size_t intervals =
        std::min(result->intervalRowCount(), static_cast<std::size_t>(model_->rowCount()));
    for (std::size_t row = 0; row < intervals; ++row) {
        const auto difference = result->difference(row);
        if (difference && *difference < 0) {
            const QModelIndex cell = model_->index(static_cast<int>(row), 1);
            setFocus(Qt::OtherFocusReason);
            selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
            scrollTo(cell, QAbstractItemView::PositionAtTop);
            StringGrid1DblClick();
            return true;
        }
    }
    return false;
}

ResultsTable::CellRange ResultsTable::selectedRange() const {
    const QItemSelection selection = selectionModel()->selection();
    if (selection.isEmpty()) {
        const QModelIndex current = currentIndex();
        const int row = current.isValid() ? current.row() : 0;
        const int column = current.isValid() ? current.column() : 0;
        return {column, column, row, row};
    }
    // One rectangle in practice; the bounding rectangle covers any other case.
    CellRange range{selection.front().left(), selection.front().right(), selection.front().top(),
                    selection.front().bottom()};
    for (const QItemSelectionRange& part : selection) {
        range.left = std::min(range.left, part.left());
        range.right = std::max(range.right, part.right());
        range.top = std::min(range.top, part.top());
        range.bottom = std::max(range.bottom, part.bottom());
    }
    return range;
}

QString ResultsTable::cellText(int row, int column) const {
    return model_->index(row, column).data(Qt::DisplayRole).toString();
}

QString ResultsTable::selectedCellsText() const {
    const CellRange range = selectedRange();
    QStringList lines;
    lines.reserve(range.bottom - range.top + 1);
    for (int row = range.top; row <= range.bottom; ++row) {
        QStringList cells;
        cells.reserve(range.right - range.left + 1);
        for (int column = range.left; column <= range.right; ++column) {
            cells.append(cellText(row, column));
        }
        lines.append(cells.join(QLatin1Char('\t')));
    }
    return lines.join(QLatin1Char('\n'));
}

QString ResultsTable::lastSelectedCellText() const {
    const CellRange range = selectedRange();
    return cellText(range.bottom, range.right);
}

void ResultsTable::StringGrid1DblClick() {
    // Visiting the cells column by column, each visit starting from a black
    // text, leaves only the last cell's mark: the navigation goes there.
    emit navigateRequested(lastSelectedCellText());
}

void ResultsTable::N1Click() {
    QGuiApplication::clipboard()->setText(selectedCellsText());
}

void ResultsTable::keyPressEvent(QKeyEvent* event) {
    // The C key also under a Russian keyboard layout, where it types С.
    const bool keyC = event->key() == Qt::Key_C || event->key() == 0x0421;
    if (keyC && event->modifiers().testFlag(Qt::ControlModifier)) {
        N1Click();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void ResultsTable::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
    StringGrid1DblClick();
}

void ResultsTable::contextMenuEvent(QContextMenuEvent* event) {
    popup_->popup(event->globalPos());
    event->accept();
}

void ResultsTable::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        event->accept();  // the context menu follows; the selection stays
        return;
    }
    QTableView::mousePressEvent(event);
}

void ResultsTable::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

}  // namespace tavrik::ui
