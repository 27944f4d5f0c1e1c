// The results table: configuration, colouring (checked on rendered pixels),
// selection, copy, the popup menu, narrowed columns and the jump.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <optional>

#include "ResultFixtures.h"
#include "ResultsDelegate.h"
#include "ResultsModel.h"
#include "ResultsTable.h"

using tavrik::ExtraRow;
using tavrik::RowKind;
using tavrik::test::makeDifferences;
using tavrik::test::makeResult;
using tavrik::ui::ResultsTable;

namespace {

const QColor kRed(0xFF, 0x00, 0x00);
const QColor kLime(0x00, 0xFF, 0x00);

// The first snippet, "-5", reads like a negative number on purpose of the colouring and jump
// tests: a row's kind, not its text, must decide whether it counts as an interval.
std::vector<ExtraRow> otherRows() {
    return {{RowKind::NoEndMark, "-5"}, {RowKind::Bracket, "(x"}, {RowKind::Quote, "«y"}};
}

// Bounding box of the pixels of `rect` that differ from its corner colour.
std::optional<QRect> inkBox(const QImage& image, const QRect& rect) {
    // The sample point lies 4 pixels in from the bottom right corner, clear of the cell's edges.
    // It must not fall on text, or the box would enclose the background instead.
    const QRgb background = image.pixel(rect.right() - 4, rect.bottom() - 4);
    std::optional<QRect> box;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (image.pixel(x, y) != background) {
                const QRect dot(x, y, 1, 1);
                // The first differing pixel starts the box and later ones stretch it. A cell of
                // one plain colour gives no box at all.
                box = box ? box->united(dot) : dot;
            }
        }
    }
    return box;
}

// Looks for an exact match, so smoothed edge pixels of a glyph do not count; one pixel in the full
// colour is enough.
bool hasPixel(const QImage& image, const QRect& rect, const QColor& colour) {
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (image.pixelColor(x, y) == colour) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

// A test first calls shownTable, which fills table_; cellRect, render, selectCells and click then
// work on that table and must not be called before it. Tests that need no rendering or mouse input
// use a table or model of their own.
class ResultsTableTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<ResultsTable> table_;

    // The table of `result` as a check with `threshold` would have it.
    ResultsTable& shownTable(std::shared_ptr<tavrik::CheckResult> result, bool highlight,
                             int threshold) {
        // Set before the result is handed over, so the table never sees the fixture's default
        // threshold.
        result->options.threshold = threshold;
        table_ = std::make_unique<ResultsTable>();
        table_->setResult(std::move(result), highlight);
        // Five columns of 64 pixels take 320; the other 40 leave room for a scroll bar and the
        // frame, so column 4 stays in view.
        table_->resize(5 * 64 + 40, 270);
        table_->show();
        // QVERIFY contains a plain return, which does not compile in a function that returns a
        // reference. Inside the lambda it does, but a failure is only recorded and shownTable
        // carries on.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(table_.get())); }();
        return *table_;
    }

    // The rectangle is in viewport coordinates, which is why render grabs the viewport and click
    // sends its events there.
    QRect cellRect(int row, int column) const {
        return table_->visualRect(table_->model()->index(row, column));
    }

    QImage render() const { return table_->viewport()->grab().toImage(); }

    QColor background(const QImage& image, int row, int column) const {
        const QRect rect = cellRect(row, column);
        return image.pixelColor(rect.right() - 4, rect.bottom() - 4);  // inside any focus frame
    }

    // The corners are given as row and column pairs, both inclusive: selectCells(0, 0, 2, 1) takes
    // three rows of two columns.
    void selectCells(int top, int left, int bottom, int right) {
        auto* model = table_->model();
        table_->selectionModel()->select(
            QItemSelection(model->index(top, left), model->index(bottom, right)),
            QItemSelectionModel::ClearAndSelect);
        // Moves the current cell to the bottom right corner without touching the selection just
        // made. The focus frame therefore belongs to that cell.
        table_->selectionModel()->setCurrentIndex(model->index(bottom, right),
                                                  QItemSelectionModel::NoUpdate);
    }

    void click(int row, int column, Qt::KeyboardModifiers modifiers = {},
               Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(table_->viewport(), button, modifiers, cellRect(row, column).center());
    }

  private slots:
    // Qt Test calls this after each test and after each data row, so a table never outlives its
    // case.
    void cleanup() { table_.reset(); }

    // The grid's pixel layout, its names and its texts; how it behaves is
    // left to the tests below.
    void configuration() {
        // Without a result the grid still has one row of five empty cells, as the checks below
        // expect.
        ResultsTable table;
        QCOMPARE(table.objectName(), QStringLiteral("StringGrid1"));
        QCOMPARE(table.model()->rowCount(), 1);
        QCOMPARE(table.model()->columnCount(), 5);
        for (int column = 0; column < 5; ++column) {
            QCOMPARE(table.columnWidth(column), 64);
            QVERIFY(table.model()->index(0, column).data().toString().isEmpty());
        }
        QCOMPARE(table.rowHeight(0), 24);
        QVERIFY(table.horizontalHeader()->isHidden());
        QVERIFY(table.verticalHeader()->isHidden());
        QCOMPARE(table.statusTip(),
                 QStringLiteral("Двойной клик - выделение текста ячейки в исходном тексте"));
        QVERIFY(table.toolTip().isEmpty());
        QCOMPARE(table.popupMenu()->objectName(), QStringLiteral("PopupMenu1"));
        QCOMPARE(table.popupMenu()->actions(), QList<QAction*>{table.copyAction()});
        QCOMPARE(table.copyAction()->objectName(), QStringLiteral("N1"));
        QCOMPARE(table.copyAction()->text(), QStringLiteral("Скопировать"));
        // The first cell is current and selected from the start, so there is always a cell for
        // keys and copying to act on.
        QCOMPARE(table.currentIndex(), table.model()->index(0, 0));
        QVERIFY(table.selectionModel()->isSelected(table.model()->index(0, 0)));
        // An editable cell could open an editor on a double click, which here is meant for
        // navigation.
        QVERIFY(!(table.model()->flags(table.model()->index(0, 0)) & Qt::ItemIsEditable));
    }

    void modelRoles() {
        // One interval, 7 - 10 = -3, takes row 0; the three other rows follow as rows 1 to 3 in
        // the order given.
        auto result = makeResult({{"00:00:10", 10}, {"00:00:07", 7}}, otherRows());
        tavrik::ui::ResultsModel model;
        model.setResult(result);
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("00:00:10"));
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("00:00:07"));
        QCOMPARE(model.index(0, 4).data().toString(), QStringLiteral("-3"));
        QCOMPARE(model.index(0, 4).data(tavrik::ui::ResultsModel::DifferenceRole).toLongLong(),
                 -3LL);
        QCOMPARE(model.index(3, 0).data().toString(), QStringLiteral("«y"));
        QCOMPARE(model.index(3, 1).data().toString(), QStringLiteral("Кавычка"));
        // Rows that are not intervals give an invalid value rather than 0, so they cannot be
        // mistaken for an interval of no length.
        QVERIFY(!model.index(3, 4).data(tavrik::ui::ResultsModel::DifferenceRole).isValid());
        // Asked in column 2, where this row has no text: the kind belongs to the row, not to one
        // of its cells.
        QCOMPARE(model.index(2, 2).data(tavrik::ui::ResultsModel::RowKindRole).toInt(),
                 static_cast<int>(RowKind::Bracket));
        // Asks the model afresh on each call, so the same lambda serves before and after the
        // options change.
        const auto mark = [&](int row) {
            return static_cast<tavrik::IntervalMark>(
                model.index(row, 0).data(tavrik::ui::ResultsModel::MarkRole).toInt());
        };
        QCOMPARE(mark(0), tavrik::IntervalMark::Backward);
        QCOMPARE(mark(3), tavrik::IntervalMark::None);
        // The options the check ran with decide the marks: -3 is long above -5.
        result->options.threshold = -5;
        // -3 is both below zero and above -5. With highlighting on, the long mark wins over the
        // backward one.
        model.setResult(result, true);
        QCOMPARE(mark(0), tavrik::IntervalMark::Long);
        // A null result is allowed and brings back the single row of an empty grid.
        model.setResult(nullptr);
        QCOMPARE(model.rowCount(), 1);
    }

    void colouring_data() {
        // The rule behind the rows: lime when the option is on and the difference is strictly
        // above the threshold, otherwise red when it is negative, otherwise plain. So 60 at
        // threshold 60 is plain and 61 is lime. Switching the option off removes lime but keeps
        // red.
        QTest::addColumn<bool>("highlight");
        QTest::addColumn<int>("threshold");
        QTest::addColumn<int>("difference");
        QTest::addColumn<QString>("expected");  // "red", "lime" or "none"
        QTest::newRow("negative is red") << true << 60 << -3 << "red";
        QTest::newRow("at the threshold") << true << 60 << 60 << "none";
        QTest::newRow("above the threshold") << true << 60 << 61 << "lime";
        QTest::newRow("zero") << true << 60 << 0 << "none";
        QTest::newRow("option off, above") << false << 60 << 61 << "none";
        QTest::newRow("option off, negative") << false << 60 << -3 << "red";
        // Lime is tested first: -3 is above -5, so it is lime although it is negative. In the next
        // row -10 is not above -5 and stays red.
        QTest::newRow("negative threshold, both hold") << true << -5 << -3 << "lime";
        QTest::newRow("negative threshold, below it") << true << -5 << -10 << "red";
        QTest::newRow("negative threshold, zero") << true << -5 << 0 << "lime";
    }

    void colouring() {
        QFETCH(bool, highlight);
        QFETCH(int, threshold);
        QFETCH(int, difference);
        QFETCH(QString, expected);
        ResultsTable& table =
            shownTable(makeDifferences({difference}, otherRows()), highlight, threshold);
        // A selected cell is painted in the highlight colour, so the selection is parked in the
        // last row. That is also why the loop over the other rows ends at row 2.
        selectCells(3, 4, 3, 4);  // away from the interval row
        const QImage image = render();
        const QColor base = table.palette().color(QPalette::Active, QPalette::Base);
        const QColor want = expected == "red" ? kRed : expected == "lime" ? kLime : base;
        for (int column = 0; column < 5; ++column) {
            QCOMPARE(background(image, 0, column), want);
        }
        // Other rows are never coloured, whatever the options and their texts.
        for (int row = 1; row <= 2; ++row) {
            for (int column = 0; column < 5; ++column) {
                QCOMPARE(background(image, row, column), base);
            }
        }
    }

    void otherRowsNeverColoured() {
        ResultsTable& table = shownTable(makeDifferences({5}, otherRows()), true, -100);
        // With a threshold of -100, the text "-5" or an empty cell read as 0 would count as long,
        // so colouring by text would show up here.
        selectCells(3, 4, 3, 4);
        const QImage image = render();
        QCOMPARE(background(image, 0, 0), kLime);
        const QColor base = table.palette().color(QPalette::Active, QPalette::Base);
        for (int row = 1; row <= 3; ++row) {
            // Cell (3, 4) holds the selection and is left out.
            for (int column = 0; column < (row == 3 ? 4 : 5); ++column) {
                QCOMPARE(background(image, row, column), base);
            }
        }
    }

    void colouredTextSitsAtTheCorner() {
        // Rows 0 and 2 are red, row 1 is plain; column 0 has the same text.
        ResultsTable& table = shownTable(makeDifferences({-3, 10, -4}), true, 60);
        // Selects in column 4 so that the cells compared in column 0 are both unselected and
        // differ only in their row's colouring.
        selectCells(1, 4, 1, 4);
        const QImage image = render();
        const auto plain = inkBox(image, cellRect(1, 0));
        const auto red = inkBox(image, cellRect(0, 0));
        QVERIFY(plain && red);
        // Row 0 lies 24 pixels above row 1, and coloured text is drawn 2 pixels further left and
        // up. Plain ink starting at (5, 30) would mean red ink starting at (3, 4).
        QCOMPARE(red->topLeft(), plain->topLeft() - QPoint(2, 2) - QPoint(0, 24));
        // The same text must cover the same area: it is moved, neither clipped nor drawn in
        // another font.
        QCOMPARE(red->size(), plain->size());
        const QColor text = table.palette().color(QPalette::Active, QPalette::Text);
        QVERIFY(hasPixel(image, cellRect(0, 0), text));
    }

    void selectedCellsKeepHighlightColours() {
        ResultsTable& table = shownTable(makeDifferences({-3, 10}), true, 60);
        selectCells(0, 0, 1, 1);  // a red and a plain row; (1,1) is the focused cell
        table.activateWindow();
        // The palette's active colours and the focus frame need a window that has the focus. It
        // may arrive late, so the test waits for it before rendering.
        table.setFocus();
        QTRY_VERIFY(table.hasFocus());
        const QImage image = render();
        const QPalette palette = table.palette();
        const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
        const QColor highlightText = palette.color(QPalette::Active, QPalette::HighlightedText);
        QCOMPARE(background(image, 1, 0), highlight);
        QCOMPARE(background(image, 1, 1), highlight);
        QCOMPARE(background(image, 1, 2), palette.color(QPalette::Active, QPalette::Base));
        QCOMPARE(background(image, 0, 0), kRed);  // colouring paints over the highlight
        // The red fill replaces the highlight, but the text keeps the colour of selected text; the
        // next check makes sure the normal text colour is not there as well.
        QVERIFY(hasPixel(image, cellRect(0, 0), highlightText));
        QVERIFY(!hasPixel(image, cellRect(0, 0), palette.color(QPalette::Active, QPalette::Text)));
        // The focus rectangle: dotted along the focused cell's edges only.
        const auto topEdge = [&](int row, int column) {
            // A strip one pixel high along the cell's top, where the frame can be told from the
            // cell's text.
            const QRect rect = cellRect(row, column);
            return QRect(rect.left(), rect.top(), rect.width(), 1);
        };
        QVERIFY(hasPixel(image, topEdge(1, 1), highlightText));
        // Cell (1, 0) is selected but not current, so it must have no frame.
        QVERIFY(!hasPixel(image, topEdge(1, 0), highlightText));
    }

    void narrowedColumnsStaySelectable() {
        ResultsTable& table =
            shownTable(makeResult({{"00:00:10", 10}, {"00:00:07", 7}, {"00:00:20", 20}}), true, 60);
        table.narrowValueColumns();
        QCOMPARE(table.columnWidth(2), 0);
        QCOMPARE(table.columnWidth(3), 0);
        // Qt's cursor keys skip hidden columns. A width of 0 takes the columns out of sight but
        // keeps them within reach of keys and selections.
        QVERIFY(!table.isColumnHidden(2));
        QVERIFY(!table.isColumnHidden(3));
        QCOMPARE(table.columnWidth(4), 64);

        // Shift with the arrow keys walks through the narrowed columns.
        click(0, 1);
        // Three steps lead from column 1 through 2 and 3 to 4, so the two narrowed values are part
        // of the copied text.
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(&table, Qt::Key_Right, Qt::ShiftModifier);
        }
        QCOMPARE(table.selectedCellsText(), QStringLiteral("00:00:07\t10\t7\t-3"));
        QCOMPARE(table.currentIndex(), table.model()->index(0, 4));
        click(0, 1);
        QTest::keyClick(&table, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(&table, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(table.selectedCellsText(), QStringLiteral("00:00:07\t10\t7"));
        // Going back with Shift held shrinks the range by one column instead of starting a new
        // one.
        QTest::keyClick(&table, Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(table.selectedCellsText(), QStringLiteral("00:00:07\t10"));

        // Without Shift the selection is the current cell, hidden or not.
        click(0, 1);
        const char* expected[] = {"10", "7", "-3"};
        for (const char* text : expected) {
            QTest::keyClick(&table, Qt::Key_Right);
            QCOMPARE(table.selectedCellsText(), QString::fromUtf8(text));
            QVERIFY(table.selectionModel()->isSelected(table.currentIndex()));
        }
        QTest::keyClick(&table, Qt::Key_Left);
        QCOMPARE(table.currentIndex(), table.model()->index(0, 3));
        QCOMPARE(table.selectedCellsText(), QStringLiteral("7"));
        // Moves from (0, 3) to (1, 3), the end value of the second interval, with the current cell
        // still in a column of no width.
        QTest::keyClick(&table, Qt::Key_Down);
        QCOMPARE(table.selectedCellsText(), QStringLiteral("20"));

        // Shift+click across them takes them too, and the red row still shows.
        click(1, 0);
        // The range is drawn upwards, from row 1 to row 0, yet its text comes out from the top row
        // down.
        click(0, 4, Qt::ShiftModifier);
        QCOMPARE(table.selectedCellsText(),
                 QStringLiteral("00:00:10\t00:00:07\t10\t7\t-3\n00:00:07\t00:00:20\t7\t20\t13"));
        click(1, 4);
        const QImage image = render();
        // Columns 2 and 3 take no space, so column 4 starts right after the first two: 2 * 64 =
        // 128.
        QCOMPARE(cellRect(0, 4).left(), 2 * 64);
        QCOMPARE(background(image, 0, 4), kRed);
    }

    void copy_data() {
        // x is the column and y the row. Building the rectangle from two points makes both corners
        // inclusive, so right() and bottom() give back the second point.
        QTest::addColumn<QRect>("cells");  // left, top, right, bottom as x, y
        QTest::addColumn<QString>("expected");
        QTest::newRow("one cell") << QRect(QPoint(1, 1), QPoint(1, 1)) << "00:00:20";
        // Copying an empty cell still replaces the clipboard's content, with an empty text.
        QTest::newRow("an empty cell") << QRect(QPoint(4, 3), QPoint(4, 3)) << "";
        QTest::newRow("a snippet") << QRect(QPoint(0, 2), QPoint(0, 2)) << "ab.\r\nc";
        // A cell with a line break, tab or quote is quoted as spreadsheets
        // read tab-separated text; a single cell is exactly its text.
        QTest::newRow("a range")
            << QRect(QPoint(0, 0), QPoint(1, 2))
            << "00:00:10\t00:00:07\n00:00:07\t00:00:20\n\"ab.\r\nc\"\tНет знака";
        // Quotes inside a quoted cell are doubled. Only the cell that needs it is quoted; its
        // neighbour stays bare.
        QTest::newRow("quotes and a tab")
            << QRect(QPoint(0, 4), QPoint(1, 4)) << "\"say \"\"hi\"\"\tnow\"\tКавычка";
        QTest::newRow("one such cell") << QRect(QPoint(0, 4), QPoint(0, 4)) << "say \"hi\"\tnow";
        // Empty cells keep their place: five cells always give four tabs, three of them trailing
        // here.
        QTest::newRow("a row") << QRect(QPoint(0, 3), QPoint(4, 3)) << "(x\tСкобка\t\t\t";
    }

    void copy() {
        QFETCH(QRect, cells);
        QFETCH(QString, expected);
        ResultsTable& table =
            shownTable(makeResult({{"00:00:10", 10}, {"00:00:07", 7}, {"00:00:20", 20}},
                                  {{RowKind::NoEndMark, "ab.\r\nc"},
                                   {RowKind::Bracket, "(x"},
                                   {RowKind::Quote, "say \"hi\"\tnow"}}),
                       true, 60);
        QClipboard* clipboard = QGuiApplication::clipboard();
        selectCells(cells.top(), cells.left(), cells.bottom(), cells.right());

        // Put back before each way of copying, so that a shortcut that does nothing cannot pass on
        // the text left by the one before it.
        clipboard->setText(QStringLiteral("before"));
        QTest::keyClick(&table, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), expected);

        clipboard->setText(QStringLiteral("before"));
        QTest::keyClick(&table, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(clipboard->text(), expected);

        // Ctrl with the same key under a Russian layout, where it types С.
        clipboard->setText(QStringLiteral("before"));
        // The key code is the Cyrillic letter, not Key_C, so a shortcut bound to the Latin key
        // alone need not match it.
        QTest::sendKeyEvent(QTest::Click, &table, static_cast<Qt::Key>(0x0421), QStringLiteral("с"),
                            Qt::ControlModifier);
        QCOMPARE(clipboard->text(), expected);

        clipboard->setText(QStringLiteral("before"));
        table.copyAction()->trigger();
        QCOMPARE(clipboard->text(), expected);

        clipboard->setText(QStringLiteral("before"));
        // Without Ctrl the key must not copy, so the marker text stays.
        QTest::keyClick(&table, Qt::Key_C);
        QCOMPARE(clipboard->text(), QStringLiteral("before"));
    }

    void rightClickKeepsSelection() {
        ResultsTable& table =
            shownTable(makeResult({{"00:00:10", 10}, {"00:00:07", 7}, {"00:00:20", 20}}), true, 60);
        click(0, 0);
        click(1, 1, Qt::ShiftModifier);
        const QModelIndexList before = table.selectionModel()->selectedIndexes();
        // Two rows by two columns, from (0, 0) to (1, 1).
        QCOMPARE(before.size(), 4);

        // A right click, then the context menu event the platform sends with it.
        const QPoint at = cellRect(1, 4).center();
        // Aimed at a cell outside the selection, where an ordinary click would move it. QTest
        // sends just the mouse events, so the menu event is built by hand.
        click(1, 4, {}, Qt::RightButton);
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at,
                                    table.viewport()->mapToGlobal(at));
        QApplication::sendEvent(table.viewport(), &menuEvent);
        QTRY_VERIFY(table.popupMenu()->isVisible());
        QCOMPARE(table.selectionModel()->selectedIndexes(), before);
        QCOMPARE(table.currentIndex(), table.model()->index(1, 1));
        table.copyAction()->trigger();
        // Closes the popup so that it does not stay open and hold the input when the test ends.
        table.popupMenu()->hide();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("00:00:10\t00:00:07\n00:00:07\t00:00:20"));
    }

    void doubleClickNavigatesToTheLastCell() {
        ResultsTable& table = shownTable(
            makeResult({{"00:00:10", 10}, {"00:00:07", 7}, {"00:00:20", 20}, {"00:00:30", 30}}),
            true, 60);
        QSignalSpy spy(&table, &ResultsTable::navigateRequested);
        QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, cellRect(1, 0).center());
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("00:00:07"));

        // Columns 0..1, rows 0..2: the bottom cell of the rightmost column.
        selectCells(0, 0, 2, 1);
        // Puts the current cell in another corner than the expected one, which shows that the
        // answer comes from the selection and not from the current cell.
        table.selectionModel()->setCurrentIndex(table.model()->index(0, 0),
                                                QItemSelectionModel::NoUpdate);
        // Called directly, because a real double click would first replace the selected range with
        // the clicked cell.
        table.StringGrid1DblClick();
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("00:00:30"));
        QCOMPARE(table.lastSelectedCellText(), QStringLiteral("00:00:30"));
    }

    void jumpToFirstBackward() {
        // There are two backward intervals, in rows 20 and 30; the jump must take the earlier one,
        // not the larger step back.
        std::vector<int> differences(60, 5);
        differences[20] = -3;
        differences[30] = -7;
        ResultsTable& table = shownTable(makeDifferences(differences, {}, "12:00:00"), true, 60);
        QSignalSpy spy(&table, &ResultsTable::navigateRequested);
        QVERIFY(table.jumpToFirstBackward());
        // Column 1 holds the later timecode of the pair, the one that steps back.
        QCOMPARE(table.currentIndex(), table.model()->index(20, 1));
        QCOMPARE(table.selectionModel()->selectedIndexes(),
                 QModelIndexList{table.model()->index(20, 1)});
        // Row 20 has to be the first visible row, not merely somewhere in view. The 39 rows after
        // it are more than the table's height of 270 holds at 24 pixels each.
        QCOMPARE(table.rowAt(0), 20);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("12:00:00"));
    }

    void jumpWithoutBackwardInterval() {
        // A zero and a long interval are not backward, and neither is the "-5" snippet in the rows
        // after them.
        ResultsTable& table = shownTable(makeDifferences({5, 0, 70}, otherRows()), true, 60);
        QSignalSpy spy(&table, &ResultsTable::navigateRequested);
        QVERIFY(!table.jumpToFirstBackward());
        QCOMPARE(spy.size(), 0);
        // A jump that finds nothing leaves the current cell where it was and asks for no
        // navigation.
        QCOMPARE(table.currentIndex(), table.model()->index(0, 0));
    }
};

QTEST_MAIN(ResultsTableTest)
#include "ResultsTableTest.moc"
