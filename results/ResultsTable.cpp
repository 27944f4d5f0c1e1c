#include "ResultsTable.h"

#include <QAction>
#include <QApplication>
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
    // Shown beside the item as menus show keys; the key itself is handled by
    // keyPressEvent (also under a Russian layout), so the shortcut only acts
    // while the menu is open.
    copy_->setShortcut(QKeySequence::Copy);
    copy_->setShortcutContext(Qt::WidgetShortcut);
    copy_->setShortcutVisibleInContextMenu(true);
    connect(copy_, &QAction::triggered, this, &ResultsTable::N1Click);
    // In the menu with the window's commands (addMenuCommands()): a table
    // alone has no list to keep the decision in.
    accept_ = new QAction(QStringLiteral("Принять"), this);
    accept_->setObjectName(QStringLiteral("AcceptFinding"));
    accept_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    accept_->setShortcutContext(Qt::WidgetShortcut);
    accept_->setShortcutVisibleInContextMenu(true);
    accept_->setStatusTip(
        QStringLiteral("Находка верна как написано: строка серая, в отчётах среди принятых"));
    connect(accept_, &QAction::triggered, this, &ResultsTable::acceptSelectedRows);

    // A new table's selection is the single cell in column 0, row 0.
    selectionModel()->setCurrentIndex(model_->index(0, 0), QItemSelectionModel::ClearAndSelect);
}

void ResultsTable::setResult(std::shared_ptr<const CheckResult> result, bool highlightLong) {
    model_->setResult(std::move(result), highlightLong);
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
        if (difference && isBackward(*difference)) {
            const QModelIndex cell = model_->index(static_cast<int>(row), 1);
            setFocus(Qt::OtherFocusReason);
            selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
            scrollTo(cell, QAbstractItemView::PositionAtTop);
            navigateToRowFinding(cell.row());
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

namespace {

// A cell as spreadsheets read tab-separated text: one holding a line break, a
// tab or a double quote goes in double quotes, its quotes doubled.
QString tsvCell(const QString& text) {
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')) &&
        !text.contains(QLatin1Char('\t')) && !text.contains(QLatin1Char('"'))) {
        return text;
    }
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace

QString ResultsTable::selectedCellsText() const {
    const CellRange range = selectedRange();
    if (range.left == range.right && range.top == range.bottom) {
        return cellText(range.top, range.left);  // one cell: exactly its text
    }
    QStringList lines;
    lines.reserve(range.bottom - range.top + 1);
    for (int row = range.top; row <= range.bottom; ++row) {
        QStringList cells;
        cells.reserve(range.right - range.left + 1);
        for (int column = range.left; column <= range.right; ++column) {
            cells.append(tsvCell(cellText(row, column)));
        }
        lines.append(cells.join(QLatin1Char('\t')));
    }
    return lines.join(QLatin1Char('\n'));
}

QString ResultsTable::lastSelectedCellText() const {
    const CellRange range = selectedRange();
    return cellText(range.bottom, range.right);
}

bool ResultsTable::holdsFinding(int row) const {
    const QModelIndex cell = model_->index(row, 0);
    if (static_cast<RowKind>(cell.data(ResultsModel::RowKindRole).toInt()) != RowKind::Interval) {
        return true;  // "Нет знака", "Кавычка", "Скобка"
    }
    return static_cast<IntervalMark>(cell.data(ResultsModel::MarkRole).toInt()) !=
           IntervalMark::None;
}

bool ResultsTable::stepRow(int delta) {
    const int rows = model_->rowCount();
    if (rows <= 0 || model_->result() == nullptr) {
        return false;
    }
    const QModelIndex current = currentIndex();
    const int column = current.isValid() ? current.column() : 0;
    const int start = current.isValid() ? current.row() : (delta > 0 ? -1 : rows);
    // The next row holding a finding; faultless intervals are passed over.
    bool wrapped = false;
    int row = start;
    for (int visited = 0; visited < rows; ++visited) {
        row += delta > 0 ? 1 : -1;
        if (row >= rows) {
            row = 0;
            wrapped = true;
        } else if (row < 0) {
            row = rows - 1;
            wrapped = true;
        }
        if (holdsFinding(row)) {
            break;
        }
    }
    if (!holdsFinding(row)) {
        QApplication::beep();  // nothing found anywhere: nowhere to go
        return false;
    }
    if (wrapped) {
        QApplication::beep();
    }
    const QModelIndex cell = model_->index(row, column);
    selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
    scrollTo(cell);
    navigateToRowFinding(row);
    return wrapped;
}

ResultsTable::Target ResultsTable::rowFinding(int row) const {
    const CheckResult* result = model_->result();
    const bool interval =
        static_cast<RowKind>(model_->index(row, 0).data(ResultsModel::RowKindRole).toInt()) ==
        RowKind::Interval;
    // An interval's finding is its later timecode; another row's, its snippet.
    Target target{cellText(row, interval ? 1 : 0), -1};
    if (result != nullptr && !result->text().empty() && row >= 0 &&
        static_cast<std::size_t>(row) < result->rowCount()) {
        target.place = static_cast<qint64>(result->rowPlace(static_cast<std::size_t>(row)));
    }
    return target;
}

ResultsTable::Target ResultsTable::cellTarget(int row, int column) const {
    const CheckResult* result = model_->result();
    const bool placed = result != nullptr && !result->text().empty() && row >= 0 &&
                        static_cast<std::size_t>(row) < result->rowCount();
    if (!placed || column > 1) {
        return {cellText(row, column), -1};  // the values, the difference: searched for
    }
    const auto index = static_cast<std::size_t>(row);
    if (result->rowKind(index) != RowKind::Interval || column == 1) {
        return rowFinding(row);
    }
    // The earlier timecode stands where the row before has its later one.
    Target target{cellText(row, column), -1};
    if (index > 0) {
        target.place = static_cast<qint64>(result->rowPlace(index - 1));
    }
    return target;
}

void ResultsTable::navigateToRowFinding(int row) {
    const Target target = rowFinding(row);
    emit navigateRequested(target.text, target.place);
}

void ResultsTable::addMenuCommands(const QList<QAction*>& actions) {
    popup_->addAction(accept_);
    popup_->addSeparator();
    popup_->addActions(actions);
}

void ResultsTable::StringGrid1DblClick() {
    // Visiting the cells column by column, each visit clearing the mark
    // before, leaves only the last cell's mark: the navigation goes there.
    const CellRange range = selectedRange();
    const Target target = cellTarget(range.bottom, range.right);
    emit navigateRequested(target.text, target.place);
}

bool ResultsTable::currentRowAccepted() const {
    return model_->index(selectedRange().bottom, 0).data(ResultsModel::AcceptedRole).toBool();
}

void ResultsTable::updateAcceptAction() {
    const CellRange range = selectedRange();
    const CheckResult* result = model_->result();
    bool any = false;
    for (int row = range.top; result != nullptr && row <= range.bottom && !any; ++row) {
        any = !rowFindingKinds(*result, static_cast<std::size_t>(row)).empty();
    }
    accept_->setEnabled(any);
    accept_->setText(currentRowAccepted() ? QStringLiteral("Вернуть") : QStringLiteral("Принять"));
}

void ResultsTable::acceptSelectedRows() {
    if (model_->result() == nullptr) {
        return;
    }
    const CellRange range = selectedRange();
    emit acceptRequested(range.top, range.bottom, !currentRowAccepted());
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
    // The I key also under a Russian keyboard layout, where it types Ш.
    const bool keyI = event->key() == Qt::Key_I || event->key() == 0x0428;
    if (keyI && event->modifiers() == Qt::ControlModifier) {
        acceptSelectedRows();
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // By the row's finding, whichever cell is current (also a narrowed
        // column's, which shows nothing to search for).
        const CellRange range = selectedRange();
        if (model_->result() != nullptr) {
            navigateToRowFinding(range.bottom);
        } else {
            StringGrid1DblClick();
        }
        event->accept();
        return;
    }
    const QModelIndex before = currentIndex();
    const CellRange selectedBefore = selectedRange();
    QTableView::keyPressEvent(event);
    followCurrentCell(event, before, selectedBefore);
}

void ResultsTable::followCurrentCell(const QKeyEvent* event, const QModelIndex& before,
                                     const CellRange& selectedBefore) {
    // Qt's view extends a keyboard selection through the cells' places on
    // the screen, where the zero-width columns 2 and 3 have none: the
    // selection would stay behind while the current cell moves on. The
    // selection is set from the cells themselves instead: with Shift, the
    // rectangle from the corner opposite the old current cell to the new
    // one; without, the new current cell alone.
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            break;
        default:
            return;
    }
    const QModelIndex now = currentIndex();
    if (!now.isValid() || now == before) {
        return;
    }
    QItemSelection selection;
    if (event->modifiers().testFlag(Qt::ShiftModifier) && before.isValid()) {
        const int anchorColumn =
            before.column() == selectedBefore.left ? selectedBefore.right : selectedBefore.left;
        const int anchorRow =
            before.row() == selectedBefore.top ? selectedBefore.bottom : selectedBefore.top;
        selection.select(
            model_->index(std::min(anchorRow, now.row()), std::min(anchorColumn, now.column())),
            model_->index(std::max(anchorRow, now.row()), std::max(anchorColumn, now.column())));
    } else {
        selection.select(now, now);
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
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
    updateAcceptAction();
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
