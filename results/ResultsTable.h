// The results table (objectName "StringGrid1"): five 64 px columns, 24 px
// rows, no headers, grid lines, one rectangle of selected cells, the popup
// menu "PopupMenu1" with "N1" "Скопировать" and the window's commands, Ctrl+C
// copy, Enter and the walk from row to row that run the navigation, and the
// colouring delegate. A fresh table is built by every reset; it never empties
// in place.
#pragma once

#include <QTableView>
#include <memory>

#include "tavrik/engine.h"

class QMenu;
class QAction;

namespace tavrik::ui {

class ResultsModel;
class ResultsDelegate;

class ResultsTable : public QTableView {
    Q_OBJECT
  public:
    explicit ResultsTable(QWidget* parent = nullptr);

    // Fills the table with a completed check. `highlightLong` and the
    // check's own threshold drive the lime colouring.
    void setResult(std::shared_ptr<const CheckResult> result, bool highlightLong);
    ResultsModel* resultsModel() const { return model_; }

    // Results-mode switch: columns 2 and 3 (values in seconds) narrowed to
    // width 0; they keep their texts and can still be selected.
    void narrowValueColumns();

    // Jump to the first backward timecode: selects the single cell in column 1
    // of the first interval row with a negative difference, makes that row the
    // top row and runs the navigation. False when no interval goes backwards.
    bool jumpToFirstBackward();

    // The selection as the navigation and copy see it: left..right columns,
    // top..bottom rows (inclusive); the current cell alone when nothing else.
    // Rows on lines, cells of a row joined by tabs; a cell holding a line
    // break, tab or double quote in double quotes (quotes doubled), as
    // spreadsheets read it. A single cell is exactly its text.
    QString selectedCellsText() const;
    QString lastSelectedCellText() const;  // bottom cell of the rightmost selected column

    // Makes the next (delta 1) or previous (-1) row that holds a finding
    // current, alone selected, in the current column, wrapping from the last
    // row to the first and back with a beep, and navigates to the row's
    // finding. Faultless intervals (and long ones that are not highlighted)
    // are passed over. Leaves the focus where it is. Returns true when it
    // wrapped; false with a beep and no move when no row holds a finding.
    bool stepRow(int delta);
    // Whether the row reports a finding: a backward interval, a highlighted
    // long one, or a row after the intervals.
    bool holdsFinding(int row) const;

    // Appends "Принять" and the window's commands to the popup menu, after
    // "Скопировать".
    void addMenuCommands(const QList<QAction*>& actions);

    // Handlers under their designer names.
    void StringGrid1DblClick();  // navigates to the last selected cell (navigateRequested)
    void N1Click();              // copies the selection

    QMenu* popupMenu() const { return popup_; }    // "PopupMenu1"
    QAction* copyAction() const { return copy_; }  // "N1"
    // "Принять" (Ctrl+I): the selected rows' findings accepted as right, or
    // "Вернуть" when the current row's are: acceptRequested().
    QAction* acceptAction() const { return accept_; }
    void acceptSelectedRows();

  signals:
    // A text to find in the editor (engine form, CR LF breaks), at `place`
    // (a byte offset into the checked text, CheckResult::text()) when it has
    // one, -1 otherwise (then its first occurrence).
    void navigateRequested(const QString& cellText, qint64 place);
    // Rows top..bottom to be accepted (`accept`) or no longer accepted.
    void acceptRequested(int top, int bottom, bool accept);

  protected:
    void keyPressEvent(QKeyEvent* event) override;            // StringGrid1KeyDown; Enter navigates
    void mouseDoubleClickEvent(QMouseEvent* event) override;  // StringGrid1DblClick
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;  // a right click keeps the selection
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    struct Target {
        QString text;
        qint64 place = -1;
    };
    // The row's finding: an interval's later timecode, another row's snippet,
    // each at its place.
    Target rowFinding(int row) const;
    // What a double click on the cell finds: the timecodes and the snippets
    // at their places, the values and the difference by search.
    Target cellTarget(int row, int column) const;
    void navigateToRowFinding(int row);
    struct CellRange {
        int left = 0;
        int right = 0;
        int top = 0;
        int bottom = 0;
    };
    CellRange selectedRange() const;
    // After a key moved the current cell: the selection goes with it.
    void followCurrentCell(const QKeyEvent* event, const QModelIndex& before,
                           const CellRange& selectedBefore);
    QString cellText(int row, int column) const;

    ResultsModel* model_ = nullptr;
    ResultsDelegate* delegate_ = nullptr;
    QMenu* popup_ = nullptr;
    QAction* copy_ = nullptr;
    QAction* accept_ = nullptr;
    // Whether the current row's findings are accepted, "Принять" named for it.
    bool currentRowAccepted() const;
    void updateAcceptAction();
};

}  // namespace tavrik::ui
