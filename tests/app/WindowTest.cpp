// The main window: start-up, the check through Button2, the stops, results
// mode, the reset, hints, keys and the settings at start and end. Boxes go to
// a hook; a replaceable engine call lets a test watch what a check is given.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <atomic>
#include <limits>
#include <memory>

#include "AppFont.h"
#include "CommandPanel.h"
#include "EditorText.h"
#include "IntegerEdit.h"
#include "MessageBoxes.h"
#include "QtTranslation.h"
#include "ResultsModel.h"
#include "ResultsPanel.h"
#include "ResultsTable.h"
#include "SourceEditor.h"
#include "StatusBar.h"
#include "TForm1.h"
#include "TimecodeList.h"
#include "WindowFixture.h"
#include "WindowPlacement.h"

using tavrik::CheckOptions;
using tavrik::CheckResult;
using tavrik::Outcome;
using tavrik::ProgressCallback;
using tavrik::app::BoxKind;
using tavrik::app::TForm1;

namespace {

// One message box as the hook received it. The hook records it instead of opening a dialog, which
// would block the test until somebody closed it.
struct Box {
    BoxKind kind;
    QString text;
};

// Thirty characters with three spaces among them. The status bar counts expected below, 30 with
// spaces and 27 without, rest on exactly this text.
const QString kPlaceholder = QStringLiteral("Вставьте сюда текст документа.");

// The explicit colour of the character at `position`; invalid for none (also
// for a line break, which carries no character format).
QColor colourAt(const QTextDocument& document, int position) {
    // Finds the block that holds the position, then walks its fragments, which are runs of
    // characters sharing one format.
    const QTextBlock block = document.findBlock(position);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        // Fragments count from the start of the document, as `position` does, so nothing has to be
        // converted to an offset within the block.
        if (fragment.contains(position)) {
            const QBrush brush = fragment.charFormat().foreground();
            // A brush that was never set still reports black as its colour. Without the style
            // test, a character with no colour of its own would pass for one explicitly coloured
            // black.
            return brush.style() == Qt::NoBrush ? QColor() : brush.color();
        }
    }
    // Reached when no fragment covers the position, as with a line break or a position outside the
    // document.
    return {};
}

// The colour the character at `position` shows: a mark's (the editor's
// extra selections) over its own explicit one.
QColor shownColour(const QPlainTextEdit& editor, int position) {
    // The first mark that covers the position and sets a foreground decides. The range is half
    // open: a mark from 7 to 18 colours 7 to 17, and 18 falls through to the character's own
    // colour.
    for (const QTextEdit::ExtraSelection& mark : editor.extraSelections()) {
        // A mark may set other properties, such as a background, and leave the text colour alone.
        // Such a mark is passed over.
        if (mark.format.hasProperty(QTextFormat::ForegroundBrush) &&
            position >= mark.cursor.selectionStart() && position < mark.cursor.selectionEnd()) {
            return mark.format.foreground().color();
        }
    }
    return colourAt(*editor.document(), position);
}

}  // namespace

// Drives a real TForm1 as a user would and reads the outcome back from its widgets, which
// control<T>() finds by object name. The fixture base supplies form_ and the settings path. init()
// prepares a folder and clears the recorded boxes before each test, and cleanup() closes the
// window after it. A typical test opens the form, sets a text, runs clickCheck() and then inspects
// mode, table, marks and boxes. The engine works on another thread, so tests that replace it
// synchronise through semaphores and atomics.
class WindowTest : public QObject, private tavrik::test::WindowFixture {
    Q_OBJECT

  private:
    // Filled by the hook in the order the boxes come up and emptied by init(), so a size of 1
    // means exactly one box in the current test.
    std::vector<Box> boxes_;
    // An optional extra step for one test. It runs inside the hook, at the moment a real box would
    // be open, so it can observe or disturb the window in that state.
    std::function<void(const Box&)> onBox_;

    void setText(const QString& text) { form_->editor()->setPlainText(text); }

    // Presses Button2 and waits until the check it starts has ended.
    void clickCheck() {
        // The spy has to exist before the click, or a check that ended during the click would go
        // unnoticed and the wait below would run into its limit.
        QSignalSpy finished(form_.get(), &TForm1::checkFinished);
        QTest::mouseClick(control<QPushButton>("Button2"), Qt::LeftButton);
        // Waits only if a check is under way and has not reported its end. If the press started
        // nothing, the helper returns at once and the caller's own comparisons tell. A failed wait
        // leaves this helper but not the test that called it.
        if (finished.isEmpty() && form_->checkRunning()) {
            QVERIFY(finished.wait(60000));
        }
    }

    // isVisible() is true only if the parents are shown as well, so this needs an open window.
    // Panel2 and the table are tested separately because a widget can be hidden itself or merely
    // sit in a hidden parent.
    void verifyInputMode() {
        QVERIFY(!form_->inResultsMode());
        QVERIFY(control<QPushButton>("Button2")->isVisible());
        QVERIFY(!control<QPushButton>("Button3")->isVisible());
        for (const char* name : {"CheckBox1", "CheckBox2", "CheckBox3", "RadioButton1",
                                 "RadioButton2", "RadioButton3", "RzNumericEdit1"}) {
            // The name is passed along so that a failure tells which control of the loop was
            // hidden.
            QVERIFY2(control<QWidget>(name)->isVisible(), name);
        }
        QVERIFY(!control<QWidget>("Panel2")->isVisible());
        QVERIFY(!form_->resultsTable()->isVisible());
    }

    // What a stopped check must leave: input mode, no list, no rows, no
    // counters, the progress bar hidden at 0.
    void verifyStopped() {
        verifyInputMode();
        QCOMPARE(form_->timecodeList()->text(), QString());
        QCOMPARE(form_->backwardCount(), 0);
        QCOMPARE(form_->longCount(), 0);
        // Compared apart from the row count, because an empty model also reports one row. A result
        // with a single interval would give the same count of 1.
        QVERIFY(form_->resultsTable()->resultsModel()->result() == nullptr);
        QCOMPARE(form_->resultsTable()->model()->rowCount(), 1);
        auto* progress = control<QProgressBar>("ProgressBar1");
        QVERIFY(!progress->isVisible());
        QCOMPARE(progress->value(), 0);
    }

  private slots:
    // The font goes in before a form is opened, so that every window of the run is laid out with
    // it. The hook stays for the whole run and reaches the current test through boxes_ and onBox_.
    void initTestCase() {
        tavrik::app::installApplicationFont();
        tavrik::app::setMessageBoxHook([this](BoxKind kind, const QString& text) {
            // Recorded before onBox_ runs, so the callback can already find its own box at the end
            // of the list.
            boxes_.push_back({kind, text});
            if (onBox_) {
                onBox_(boxes_.back());
            }
        });
    }
    // The hook captured this object, so it is taken out while the object still exists.
    void cleanupTestCase() { tavrik::app::setMessageBoxHook({}); }

    void init() {
        makeFolder();
        boxes_.clear();
        // The callback of the preceding test refers to locals that are gone by now. Left in place,
        // it would touch them at the next box.
        onBox_ = nullptr;
    }
    void cleanup() { closeWindow(); }

    void startsInInputModeWithThePlaceholderSelected() {
        openForm();
        QCOMPARE(form_->windowTitle(), QString("Tavrik"));
        QCOMPARE(QApplication::font().pixelSize(), 11);
        // The family is compared only where the font file is installed. Elsewhere the system
        // substitutes another font and just the pixel size can be relied on.
        if (QFile::exists("/usr/share/wine/fonts/tahoma.ttf")) {
            QCOMPARE(QFontInfo(QApplication::font()).family(), QString("Tahoma"));
        }
        QCOMPARE(form_->pos(), QPoint(0, 0));
        QCOMPARE(form_->size(), QSize(816, 609));
        QCOMPARE(form_->minimumSize(), QSize(800, 600));
        verifyStopped();

        auto* editor = form_->editor();
        QCOMPARE(QApplication::focusWidget(), editor);
        QCOMPARE(editor->toPlainText(), kPlaceholder);
        QCOMPARE(editor->textCursor().selectionStart(), 0);
        // The selection covers the placeholder from 0 to 30, so the first key or paste replaces
        // it. Several tests below depend on this.
        QCOMPARE(editor->textCursor().selectionEnd(), kPlaceholder.size());
        const QTextCharFormat format = editor->textCursor().charFormat();
        QCOMPARE(format.fontFamilies().toStringList().value(0), QString("MS Sans Serif"));
        QCOMPARE(format.fontPointSize(), 8.0);
        QCOMPARE(format.foreground().color(), QColor(Qt::black));
        QVERIFY(!format.font().bold() && !format.font().italic() && !format.font().underline());
        QVERIFY(!editor->wordWrap());

        // The counts of the placeholder arrive from the counter.
        auto* status = form_->statusBar();
        // The counts arrive after the text is shown, so they are polled while events run instead
        // of being compared at once.
        QTRY_COMPARE(status->panelText(1), QString("Знаков с пробелами: 30"));
        QTRY_COMPARE(status->panelText(2), QString("Знаков без пробелов: 27"));
        QCOMPARE(status->panelText(3), QString());

        // Never shown.
        for (const char* name : {"Button1", "Memo1", "Label1", "SpeedButton1", "SpeedButton2"}) {
            QVERIFY2(!control<QWidget>(name)->isVisible(), name);
        }
        QCOMPARE(control<QPushButton>("Button1")->text(), QString("Button1"));
        QCOMPARE(control<QToolButton>("SpeedButton1")->text(), QString("Up"));
        QCOMPARE(control<QToolButton>("SpeedButton2")->text(), QString("?"));

        // No control carries a tooltip; every visible strip control has a hint.
        for (const QWidget* widget : form_->findChildren<QWidget*>()) {
            QVERIFY2(widget->toolTip().isEmpty(), qPrintable(widget->objectName()));
        }
    }

    void regionsAndStripKeepTheirPlaces() {
        openForm();
        auto* panel1 = control<QWidget>("Panel1");
        QCOMPARE(panel1->height(), 57);
        QCOMPARE(panel1->mapTo(form_.get(), QPoint(0, 0)), QPoint(0, 0));
        QCOMPARE(control<QSplitter>("Splitter2")->handleWidth(), 3);
        QCOMPARE(control<QSplitter>("Splitter1")->handleWidth(), 3);
        auto* status = control<QWidget>("StatusBar1");
        QCOMPARE(status->height(), 19);
        // QRect::bottom() is the last row inside the rectangle, y + height - 1. In a form 609
        // high, a bar touching the lower edge therefore ends at 608.
        QCOMPARE(status->geometry().bottom(), form_->height() - 1);
        QCOMPARE(form_->statusBar()->panel(0)->width(), 380);
        QCOMPARE(form_->statusBar()->panel(1)->x(), 380);
        QCOMPARE(form_->statusBar()->panel(2)->width(), 220);
        QCOMPARE(control<QProgressBar>("ProgressBar1")->geometry(), QRect(0, 0, 380, 19));
        // The editor fills the middle while Panel2 is hidden.
        QCOMPARE(form_->editor()->width(), form_->width());

        // A control tied to the right edge of the strip. `fromRight` is the distance from the
        // strip's right edge to the control's left edge, so the expected x is width - fromRight:
        // for CheckBox1, 192 at a width of 816 and 576 at 1200.
        struct Place {
            const char* name;
            int fromRight, top, width, height;
        };
        const Place places[] = {
            {"CheckBox1", 624, 6, 137, 17},     {"CheckBox3", 624, 30, 137, 17},
            {"RadioButton1", 440, 6, 185, 17},  {"RadioButton2", 440, 22, 185, 17},
            {"RadioButton3", 440, 38, 185, 17}, {"CheckBox2", 232, 6, 225, 17},
            {"RzNumericEdit1", 40, 26, 27, 21}};
        // The form first grows and then shrinks to its minimum width, so controls have to follow
        // in both directions. The two buttons keep their place.
        for (int width : {816, 1200, 800}) {
            form_->resize(width, 609);
            QTRY_COMPARE(panel1->width(), width);
            QCOMPARE(control<QWidget>("Button2")->geometry(), QRect(24, 12, 121, 25));
            QCOMPARE(control<QWidget>("Button3")->geometry(), QRect(24, 12, 121, 25));
            for (const Place& place : places) {
                QCOMPARE(control<QWidget>(place.name)->geometry(),
                         QRect(width - place.fromRight, place.top, place.width, place.height));
            }
            // Clear of the buttons at every width.
            QVERIFY(control<QWidget>("CheckBox1")->x() >
                    control<QWidget>("Button2")->geometry().right());
        }
    }

    void completedCheckReachesResultsMode() {
        openForm();
        auto* progress = control<QProgressBar>("ProgressBar1");
        // Attached before the check so that the first stage is not lost. The signal fires on
        // changes alone, so a stage reported twice would show once.
        QSignalSpy values(progress, &QProgressBar::valueChanged);
        // Four timecodes give three intervals: +110, -60 and +30 seconds. The middle one goes
        // backward and, at the default threshold, 110 is the one that counts as long.
        setText("00:00:10 Первый.\n00:02:00 Второй.\n00:01:00 Назад.\n00:01:30 Конец.");
        clickCheck();

        QVERIFY(boxes_.empty());
        QVERIFY(form_->inResultsMode());
        QVERIFY(!control<QPushButton>("Button2")->isVisible());
        QVERIFY(control<QPushButton>("Button3")->isVisible());
        for (const char* name : {"CheckBox1", "CheckBox2", "RadioButton1", "RadioButton2",
                                 "RadioButton3", "RzNumericEdit1"}) {
            QVERIFY2(!control<QWidget>(name)->isVisible(), name);
        }
        QVERIFY(control<QWidget>("CheckBox3")->isVisible());
        auto* panel2 = control<QWidget>("Panel2");
        QVERIFY(panel2->isVisible());
        QCOMPARE(panel2->width(), 225);
        QCOMPARE(panel2->geometry().right(), form_->width() - 1);
        QVERIFY(form_->editor()->geometry().right() < panel2->x());

        auto* table = form_->resultsTable();
        QVERIFY(table->isVisible());
        QCOMPARE(QApplication::focusWidget(), table);
        // Columns 2 and 3 are folded away in results mode. The new table made by the reset has
        // column 2 at 64 again, which tells the two states apart.
        QCOMPARE(table->columnWidth(2), 0);
        QCOMPARE(table->columnWidth(3), 0);
        // One row per interval, not per timecode. Row 1 is the step from 00:02:00 to 00:01:00,
        // hence -60 in column 4.
        QCOMPARE(table->model()->rowCount(), 3);
        QCOMPARE(table->model()->index(1, 4).data().toString(), QString("-60"));

        // The stages as they passed, 100 at the switch, then back to 0.
        QList<int> seen;
        for (const QList<QVariant>& value : values) {
            seen.append(value.at(0).toInt());
        }
        // The closing 0 belongs to the sequence: the bar is reset after it reaches 100. A bar left
        // at 100 would carry that value into the next check.
        QCOMPARE(seen, (QList<int>{20, 40, 60, 80, 90, 100, 0}));
        QVERIFY(!progress->isVisible());
        QCOMPARE(progress->value(), 0);

        QCOMPARE(form_->timecodeList()->text(), QString("00:00:10\n00:02:00\n00:01:00\n00:01:30"));
        QCOMPARE(form_->backwardCount(), 1);
        QCOMPARE(form_->longCount(), 1);
        QCOMPARE(form_->property("Tag").toLongLong(), 1);
        QCOMPARE(control<QPushButton>("Button1")->property("Tag").toLongLong(), 1);

        // The jump: column 1 of the backward row, its timecode red in the editor.
        QCOMPARE(table->currentIndex().row(), 1);
        QCOMPARE(table->currentIndex().column(), 1);
        const QString plain = form_->editor()->toPlainText();
        // The plain text has one character per line break, as the document does, so an index found
        // here can be used as a document position.
        const int at = plain.indexOf("00:01:00");
        QCOMPARE(shownColour(*form_->editor(), at), QColor(Qt::red));
        QCOMPARE(shownColour(*form_->editor(), 0), QColor(Qt::black));
    }

    // With word wrap on, results mode narrows the editor and wraps its lines
    // anew: the jump must scroll to where the line is after that. The first
    // check places Panel2 at once; a later one leaves the narrowing to the
    // window's layout, and the jump must wait for it. The editor is made
    // short and Panel2 wide, so that the narrowing wraps the lines above the
    // caret into many more.
    void jumpWithWordWrapShowsTheLine() {
        openForm();
        form_->resize(900, 600);
        control<QCheckBox>("CheckBox3")->setChecked(true);
        QStringList lines{"00:00:01 Начало."};
        // Thirty paragraphs of more than 600 characters each. They wrap into several lines, and
        // into many more once the editor narrows, so a scroll position computed too early ends up
        // far from the target.
        for (int i = 0; i < 30; ++i) {
            lines.append(QString("длинный абзац %1 ").arg(i).repeated(40) + ".");
        }
        // These run from 00:00:10 to 00:00:14 in steps of one second. The line after them falls
        // back from 14 to 3, which is the one backward step the jump can go to.
        for (int i = 0; i < 5; ++i) {
            lines.append(QString("00:00:%1 строка.").arg(10 + i));
        }
        lines.append("00:00:03 Назад.");
        lines.append("хвост.");
        auto* editor = form_->editor();
        const auto verifyCaretShown = [&](const char* when) {
            const QTextCursor caret = editor->textCursor();
            QCOMPARE(caret.block().text(), QString("00:00:03 Назад."));
            QVERIFY(!caret.hasSelection());
            const QRect shown = editor->viewport()->rect();
            // Both rectangles are in viewport coordinates. contains() asks for the whole caret, so
            // a line cut off at the edge counts as not shown.
            QVERIFY2(shown.contains(editor->cursorRect()),
                     qPrintable(QString("%1: caret at %2, view 0..%3")
                                    .arg(when)
                                    .arg(editor->cursorRect().y())
                                    .arg(shown.height())));
        };
        // The second round begins with the sizes the first one leaves behind, an editor squeezed
        // to 200 pixels beside a wide Panel2. That makes the later layout change large enough to
        // expose a jump that did not wait for it.
        for (int round = 0; round < 2; ++round) {
            setText(lines.join('\n'));
            clickCheck();
            QVERIFY(form_->inResultsMode());
            verifyCaretShown("after the check");
            // And it stays in view once everything posted has run.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            verifyCaretShown("after the layout");
            // Panel2 as wide as the editor can spare.
            auto* splitter = control<QSplitter>("Splitter1");
            splitter->setSizes({200, splitter->width() - 200});
            // Back to input mode. Button2 is hidden in results mode, so the next round could not
            // press it otherwise.
            form_->Button3Click();
        }
    }

    // Word wrap off: the jump brings a line wider than the editor into view,
    // just above the caret's line, and with it the horizontal scroll bar. The caret's line must not
    // end up under that bar.
    void jumpKeepsTheLineAboveTheHorizontalScrollBar() {
        openForm();
        form_->resize(900, 600);
        QStringList lines{"00:00:01 Начало."};
        // Two hundred lines above and, further down, two hundred below put the target far outside
        // the first view, so the jump has to scroll and has room to do so on both sides.
        for (int i = 0; i < 200; ++i) {
            lines.append(QString("строка %1.").arg(i));
        }
        // More than 250 characters, wider than the form, and placed directly above the target. The
        // step from 00:00:10 to 00:00:03 is the backward one.
        lines.append("00:00:10 " + QString("очень длинная строка ").repeated(12) + ".");
        lines.append("00:00:03 Назад.");
        for (int i = 0; i < 200; ++i) {
            lines.append(QString("хвост %1.").arg(i));
        }
        setText(lines.join('\n'));
        auto* editor = form_->editor();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // A precondition: the wide line is in the document but not in view, so there is no bar
        // yet. If the bar were already there, the viewport would not shrink during the jump and
        // the test would prove nothing.
        QVERIFY(!editor->horizontalScrollBar()->isVisible());
        clickCheck();
        QVERIFY(form_->inResultsMode());
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // The bar must really have appeared, or the caret comparison below would hold for the
        // wrong reason.
        QVERIFY(editor->horizontalScrollBar()->isVisible());
        QCOMPARE(editor->textCursor().block().text(), QString("00:00:03 Назад."));
        QVERIFY2(editor->viewport()->rect().contains(editor->cursorRect()),
                 qPrintable(QString("caret at %1..%2, view 0..%3")
                                .arg(editor->cursorRect().top())
                                .arg(editor->cursorRect().bottom())
                                .arg(editor->viewport()->height())));
    }

    void stopsLeaveInputMode_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("frameNumbers");
        // The kind travels as an int, so the table does not need the enum registered as a
        // metatype.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("placeholder") << kPlaceholder << false << int(BoxKind::Plain)
                                     << "Не обнаружено ни одного подходящего тайм-кода. "
                                        "Проверьте настройки и текст.";
        // A lone 12:34 has two parts and does not count as a timecode here, so this ends with the
        // same message as a text without digits.
        QTest::newRow("one timecode") << "Только 12:34 здесь." << false << int(BoxKind::Plain)
                                      << "Не обнаружено ни одного подходящего тайм-кода. "
                                         "Проверьте настройки и текст.";
        // Frames run from 0 to 24, so 25 is the first value refused. The row needs frame numbers
        // switched on, which is what its second column does.
        QTest::newRow("frame number")
            << "10:00:00:25 а\n10:00:05:00 б" << true << int(BoxKind::Plain)
            << "Номер кадра не может быть более 24 [10:00:00:25]";
        // With frame numbers off, the four-part 12:34:56:78 is reported as 00:56:78; the seconds,
        // 78, are what make it invalid.
        QTest::newRow("invalid time")
            << "12:34:56:78" << false << int(BoxKind::Error) << "«00:56:78» — недопустимое время.";
    }
    void stopsLeaveInputMode() {
        QFETCH(QString, text);
        QFETCH(bool, frameNumbers);
        QFETCH(int, kind);
        QFETCH(QString, message);
        openForm();
        control<QCheckBox>("CheckBox1")->setChecked(frameNumbers);
        setText(text);
        bool progressShownDuringBox = false;
        // Looks at the bar while the box is open. It is still shown at that moment and hidden by
        // the time verifyStopped() looks, so it is put away after the message, not before.
        onBox_ = [&](const Box&) {
            progressShownDuringBox = control<QProgressBar>("ProgressBar1")->isVisible();
        };
        clickCheck();
        QCOMPARE(boxes_.size(), std::size_t{1});
        QCOMPARE(int(boxes_[0].kind), kind);
        QCOMPARE(boxes_[0].text, message);
        QVERIFY(progressShownDuringBox);
        verifyStopped();
        // A stop keeps the user's text. Only a reset puts the placeholder back.
        QCOMPARE(form_->editor()->toPlainText(), text);
    }

    void frameNumberStopMarksTheTimecode() {
        openForm();
        control<QCheckBox>("CheckBox1")->setChecked(true);
        setText("начало\n10:00:00:25 раз\nсередина\nи снова 10:00:00:25\n10:00:05:00 конец");
        clickCheck();
        QCOMPARE(boxes_.size(), std::size_t{1});
        verifyStopped();

        auto* editor = form_->editor();
        const QTextDocument& document = *editor->document();
        // The first line is six letters and a break, so the timecode starts at 7. Its 11
        // characters take 7 to 17; the space at 18 and the break at 6 must not be red.
        const int first = editor->toPlainText().indexOf("10:00:00:25");
        for (int i = 0; i < 11; ++i) {
            QCOMPARE(shownColour(*editor, first + i), QColor(Qt::red));
        }
        QVERIFY(shownColour(*editor, first + 11) != QColor(Qt::red));
        QVERIFY(shownColour(*editor, first - 1) != QColor(Qt::red));
        // The caret at the start of the last line that holds it, nothing selected.
        const QTextCursor caret = editor->textCursor();
        QVERIFY(!caret.hasSelection());
        QCOMPARE(caret.position(), document.findBlockByNumber(3).position());
    }

    // A rejected time is told in Russian in the separator the text uses, and
    // marked where it stands.
    void invalidTimeIsToldAsWrittenAndMarked() {
        openForm();
        control<QRadioButton>("RadioButton3")->setChecked(true);
        setText("00-00-10 раз\n00-61-00 два\nи 00-61-00 ещё");
        clickCheck();
        QCOMPARE(boxes_.size(), std::size_t{1});
        QCOMPARE(int(boxes_[0].kind), int(BoxKind::Error));
        QCOMPARE(boxes_[0].text, QStringLiteral("«00-61-00» — недопустимое время."));
        auto* editor = form_->editor();
        // The first line has 12 characters and a break, which puts the timecode at 13. Its eight
        // characters end at 20, so at + 7 is the last red one and at + 8 the first that is not.
        const int at = editor->toPlainText().indexOf("00-61-00");
        QCOMPARE(shownColour(*editor, at), QColor(Qt::red));
        QCOMPARE(shownColour(*editor, at + 7), QColor(Qt::red));
        QVERIFY(shownColour(*editor, at + 8) != QColor(Qt::red));
        // The mark is laid over the text instead of being written into it, so showing an error
        // does not make the document count as edited.
        QVERIFY(!editor->document()->isModified());
    }

    void errorInTheEngineIsShownAndTheWindowGoesOn() {
        openForm();
        form_->setCheckRunner([](std::shared_ptr<const std::string>, const CheckOptions&,
                                 const ProgressCallback& report) -> CheckResult {
            // One stage is reported before the failure, so the bar has a value that the window
            // must clear.
            report(20);
            // Thrown on the engine's thread, where nothing may escape. It has to be carried to the
            // window's thread and end as an ordinary error box, whose text gains the full stop.
            throw std::runtime_error("engine failed");
        });
        setText("00:00:01\n00:00:02");
        clickCheck();
        QCOMPARE(boxes_.size(), std::size_t{1});
        QCOMPARE(int(boxes_[0].kind), int(BoxKind::Error));
        QCOMPARE(boxes_[0].text, QString("engine failed."));
        verifyStopped();
        QVERIFY(!form_->checkRunning());
    }

    void optionsAreReadWhenTheCheckStarts() {
        openForm();
        control<QRadioButton>("RadioButton3")->setChecked(true);
        control<QCheckBox>("CheckBox1")->setChecked(true);
        form_->commandPanel()->threshold()->setValue(-30);
        // Written by the engine's thread and read here. The reads are ordered by the semaphore and
        // the end of the check, which is why a plain vector is enough.
        std::vector<CheckOptions> seen;
        QSemaphore started;
        // Starts without permits, so the engine halts at its acquire until the test lets it
        // continue.
        QSemaphore release;
        // On every way out: let the engine go, and the window wait for it.
        const auto unblock = qScopeGuard([&] {
            release.release(100);
            form_.reset();
        });
        form_->setCheckRunner([&](std::shared_ptr<const std::string> text,
                                  const CheckOptions& options, const ProgressCallback& report) {
            seen.push_back(options);
            started.release();
            release.acquire();
            return tavrik::runCheck(text, options, report);
        });
        setText("x");
        QSignalSpy finished(form_.get(), &TForm1::checkFinished);
        QTest::mouseClick(control<QPushButton>("Button2"), Qt::LeftButton);
        // This blocks the window's thread without running events. It returns once the runner has
        // stored its options, so the change that follows is certain to come after the options were
        // read.
        QVERIFY(started.tryAcquire(1, 10000));
        // A change during the check holds for the next one only.
        control<QRadioButton>("RadioButton1")->setChecked(true);
        release.release();
        QVERIFY(finished.wait());
        QCOMPARE(seen.size(), std::size_t{1});
        QCOMPARE(seen[0].separator, tavrik::Separator::Hyphen);
        QVERIFY(seen[0].frameNumbers);
        QCOMPARE(seen[0].threshold, -30);
        // The second run gets its permit in advance, because clickCheck() returns only after the
        // check has ended and could not hand one over meanwhile.
        release.release();
        clickCheck();
        QCOMPARE(seen.size(), std::size_t{2});
        QCOMPARE(seen[1].separator, tavrik::Separator::Colon);
    }

    // The engine runs on its own thread over a copy of the text: the window
    // repaints and shows the stages, the editor is read-only, Button2 takes
    // no press; the results reach the window when the engine is done.
    void windowStaysResponsiveDuringACheck() {
        openForm();
        // Incremented on the engine's thread and read on this one.
        std::atomic<int> runs{0};
        QSemaphore release;
        // On every way out: let the engine go, and the window wait for it.
        const auto unblock = qScopeGuard([&] {
            release.release(100);
            form_.reset();
        });
        form_->setCheckRunner([&](std::shared_ptr<const std::string> text,
                                  const CheckOptions& options, const ProgressCallback& report) {
            ++runs;
            // Reported before the engine halts, so the value can reach the bar only if the window
            // handles events while the check is still unfinished.
            report(20);
            release.acquire();
            return tavrik::runCheck(text, options, report);
        });
        auto* editor = form_->editor();
        const QString text("00:00:10 а.\n00:00:05 б.");
        setText(text);
        QSignalSpy finished(form_.get(), &TForm1::checkFinished);
        QTest::mouseClick(control<QPushButton>("Button2"), Qt::LeftButton);
        // True as soon as the press returns, without an event in between. A second press right
        // behind the first therefore already finds a check running.
        QVERIFY(form_->checkRunning());
        auto* progress = control<QProgressBar>("ProgressBar1");
        QVERIFY(progress->isVisible());
        QTRY_COMPARE(progress->value(), 20);  // handed over while the engine runs

        QVERIFY(editor->isReadOnly());
        editor->setFocus();
        QTest::keyClicks(editor, "xyz");
        QTest::keyClick(editor, Qt::Key_Delete);
        QCOMPARE(editor->toPlainText(), text);
        QTest::mouseClick(control<QPushButton>("Button2"), Qt::LeftButton);
        // Called directly as well, past whatever state the button is in, so the refusal must lie
        // in the method itself and not just in a disabled button.
        form_->Button2Click();
        QVERIFY(!form_->inResultsMode());

        release.release();
        QVERIFY(finished.wait());
        // One end and one run: the two refused presses were neither carried out nor queued for
        // later.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(runs.load(), 1);
        QVERIFY(!form_->checkRunning());
        QVERIFY(!editor->isReadOnly());
        QVERIFY(form_->inResultsMode());
        QCOMPARE(form_->backwardCount(), 1);
        QVERIFY(!progress->isVisible());
    }

    // Closing the window while the engine still runs: the settings are
    // written, the result is dropped, nothing is shown, nothing is left.
    void closingDuringACheckEndsCleanly() {
        openForm();
        QSemaphore started;
        QSemaphore release;
        // On every way out: let the engine go, and the window wait for it.
        const auto unblock = qScopeGuard([&] {
            release.release(100);
            form_.reset();
        });
        form_->setCheckRunner([&](std::shared_ptr<const std::string> text,
                                  const CheckOptions& options, const ProgressCallback& report) {
            started.release();
            release.acquire();
            return tavrik::runCheck(text, options, report);
        });
        control<QRadioButton>("RadioButton2")->setChecked(true);
        setText("00.00.10 а\n00.00.05 б");
        QTest::mouseClick(control<QPushButton>("Button2"), Qt::LeftButton);
        QVERIFY(started.tryAcquire(1, 10000));
        form_->close();
        // The file exists while the engine is still held, so writing the settings does not wait
        // for the check.
        QVERIFY(QFile::exists(iniPath()));
        release.release();
        QTRY_VERIFY(!form_->checkRunning());  // the result came and was dropped
        QVERIFY(!form_->inResultsMode());
        QVERIFY(boxes_.empty());
        form_.reset();
        // A new window on the same settings path shows that the choice made before the early close
        // was really stored.
        openForm();
        QVERIFY(control<QRadioButton>("RadioButton2")->isChecked());
    }

    // Destroyed while the engine runs: the window waits for it.
    void destroyedDuringACheckWaitsForTheEngine() {
        openForm();
        QSemaphore started;
        // Set as the runner's last act before returning. If the destructor came back without
        // waiting, the flag could still be false and the runner would go on using locals that are
        // about to go.
        std::atomic<bool> engineDone{false};
        form_->setCheckRunner([&](std::shared_ptr<const std::string> text,
                                  const CheckOptions& options, const ProgressCallback& report) {
            started.release();
            for (int i = 0; i < 50; ++i) {
                // This thread does not handle events until the window is gone, so these reports
                // pile up as messages to a window that no longer exists when they are due.
                report(20);  // progress handed to a window about to go
            }
            auto result = tavrik::runCheck(text, options, report);
            engineDone = true;
            return result;
        });
        setText("00:00:10 а\n00:00:05 б");
        QTest::mouseClick(control<QPushButton>("Button2"), Qt::LeftButton);
        QVERIFY(started.tryAcquire(1, 10000));
        form_.reset();
        QVERIFY(engineDone);
        QVERIFY(QFile::exists(iniPath()));
        // Gives leftover progress or result messages the chance to arrive. None may reach the
        // destroyed window or open a box.
        QCoreApplication::processEvents();
        QVERIFY(boxes_.empty());
    }

    void noBreakSpaceAndLineBreaksReachTheEngine() {
        openForm();
        std::string given;
        form_->setCheckRunner([&](std::shared_ptr<const std::string> text,
                                  const CheckOptions& options, const ProgressCallback& report) {
            given = *text;
            return tavrik::runCheck(text, options, report);
        });
        form_->editor()->clear();
        QTextCursor cursor(form_->editor()->document());
        // toPlainText() turns U+00A0 into an ordinary space, so a window that passed its result on
        // would fail here. The engine is to get the character itself, in UTF-8, with the line
        // break as CR LF.
        cursor.insertText(QStringLiteral("00:00:01\u00A0а\n00:00:02 б."));
        clickCheck();
        QCOMPARE(given, std::string("00:00:01\u00A0а\r\n00:00:02 б."));
    }

    void noSecondCheckWhileTheStopIsTold() {
        openForm();
        std::atomic<int> runs{0};
        form_->setCheckRunner([&](std::shared_ptr<const std::string> text,
                                  const CheckOptions& options, const ProgressCallback& report) {
            ++runs;
            return tavrik::runCheck(text, options, report);
        });
        // A second press while the check's own message box is open.
        onBox_ = [&](const Box&) {
            QVERIFY(form_->checkRunning());
            form_->Button2Click();
        };
        setText("без тайм-кодов");
        clickCheck();
        QCOMPARE(runs.load(), 1);
        QCOMPARE(boxes_.size(), std::size_t{1});
        QVERIFY(!form_->checkRunning());
        clickCheck();  // and the next press is a check again
        // The second check opens a box too and its inner press is refused again, so the count
        // rises by one and not by two.
        QCOMPARE(runs.load(), 2);
    }

    void resetReturnsToAFreshInputMode() {
        openForm();
        control<QRadioButton>("RadioButton2")->setChecked(true);
        control<QCheckBox>("CheckBox3")->setChecked(true);
        form_->commandPanel()->threshold()->setValue(30);
        // Steps of +10 and -70 seconds, so the first result has two rows. The later check, after
        // the reset, has one, and rows left over would show in its count.
        setText("01.00.00 раз\n01.00.10 два\n00.59.00 три");
        clickCheck();
        QVERIFY(form_->inResultsMode());
        auto* oldTable = form_->resultsTable();
        // The reset makes a new table. The guarded pointer turns null if the old one is deleted at
        // once and stays valid if deletion is deferred; the condition below accepts either and
        // never looks into the old object.
        QPointer<QWidget> oldTableGuard(oldTable);

        QTest::mouseClick(control<QPushButton>("Button3"), Qt::LeftButton);
        QVERIFY(oldTableGuard.isNull() || oldTableGuard != form_->resultsTable());
        verifyStopped();
        auto* table = form_->resultsTable();
        // The new table carries the old one's name, so lookups by name go on working after a
        // reset.
        QCOMPARE(table->objectName(), QString("StringGrid1"));
        QCOMPARE(table->columnWidth(2), 64);
        QVERIFY(!control<QLabel>("Label1")->isVisible());

        // Options and word wrap stay as they were.
        QVERIFY(control<QRadioButton>("RadioButton2")->isChecked());
        QVERIFY(control<QCheckBox>("CheckBox3")->isChecked());
        QVERIFY(form_->editor()->wordWrap());
        QCOMPARE(form_->commandPanel()->threshold()->value(), 30);

        auto* editor = form_->editor();
        QCOMPARE(QApplication::focusWidget(), editor);
        QCOMPARE(editor->toPlainText(), kPlaceholder);
        QCOMPARE(editor->textCursor().selectedText(), kPlaceholder);
        // Every character is looked at, because a red mark left over from the check would cover
        // just a few of them.
        for (int i = 0; i < kPlaceholder.size(); ++i) {
            QCOMPARE(shownColour(*editor, i), QColor(Qt::black));
        }
        QTRY_COMPARE(form_->statusBar()->panelText(1), QString("Знаков с пробелами: 30"));

        // The next check starts from an empty table, and the new table's
        // navigation reaches the editor.
        setText("01.00.00 раз.\n00.59.00 два.");
        clickCheck();
        QVERIFY(form_->inResultsMode());
        QCOMPARE(form_->resultsTable()->model()->rowCount(), 1);
        QCOMPARE(form_->backwardCount(), 1);
        const int at = editor->toPlainText().indexOf("00.59.00");
        QCOMPARE(shownColour(*editor, at), QColor(Qt::red));
    }

    // Two reels, each from 00:00:00: the jump marks the backward timecode
    // itself, not the first text that reads the same.
    void jumpMarksTheBackwardTimecodeAtItsPlace() {
        openForm();
        QStringList lines;
        for (int i = 0; i < 40; ++i) {
            lines << QStringLiteral("00:%1:00 Первая катушка.").arg(i, 2, 10, QLatin1Char('0'));
        }
        lines << QStringLiteral("00:00:00 Вторая катушка.") << QStringLiteral("00:00:30 Дальше.");
        setText(lines.join('\n'));
        clickCheck();
        QVERIFY(form_->inResultsMode());
        auto* editor = form_->editor();
        const int at = editor->document()->findBlockByNumber(40).position();
        QCOMPARE(shownColour(*editor, at), QColor(Qt::red));
        QCOMPARE(shownColour(*editor, 0), QColor(Qt::black));
        QCOMPARE(editor->textCursor().block().blockNumber(), 40);
        QVERIFY(editor->viewport()->rect().contains(editor->cursorRect()));
    }

    void hintsFollowThePointer() {
        openForm();
        // The editor's viewport is the widget under the pointer, so the hint has to be found from
        // there and not only from the editor itself.
        QTest::mouseMove(form_->editor()->viewport(), QPoint(50, 50));
        QTRY_COMPARE(form_->statusBar()->panelText(0),
                     QString("Сюда вставляется проверяемый текст"));
        QTest::mouseMove(control<QWidget>("Button2"), QPoint(5, 5));
        QTRY_COMPARE(form_->statusBar()->panelText(0), QString("Перед нажатием вставьте текст"));
        QTest::mouseMove(control<QWidget>("RadioButton3"), QPoint(30, 8));
        QTRY_COMPARE(form_->statusBar()->panelText(0),
                     QString("Используйте, если формат тайм-кодов вида (00-00-00)"));
        QTest::mouseMove(control<QWidget>("RzNumericEdit1"), QPoint(5, 5));
        QTRY_COMPARE(form_->statusBar()->panelText(0),
                     QString("Интервал между тайм-кодами в секундах"));
        // The status bar and the strip's free space have none.
        QTest::mouseMove(form_->statusBar()->panel(1), QPoint(5, 5));
        QTRY_COMPARE(form_->statusBar()->panelText(0), QString());
        // The pointer returns to the editor first, so the panel holds a text again. Otherwise the
        // empty text expected from Panel1 could be the one left by the status bar.
        QTest::mouseMove(form_->editor()->viewport(), QPoint(50, 50));
        QTRY_COMPARE(form_->statusBar()->panelText(0),
                     QString("Сюда вставляется проверяемый текст"));
        QTest::mouseMove(control<QWidget>("Panel1"), QPoint(300, 50));
        QTRY_COMPARE(form_->statusBar()->panelText(0), QString());
    }

    void ctrlASelectsTheWholeText_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Ctrl+A") << int(Qt::Key_A) << int(Qt::ControlModifier);
        QTest::newRow("Ctrl+Shift+A")
            << int(Qt::Key_A) << int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("Ctrl+Alt+A") << int(Qt::Key_A) << int(Qt::ControlModifier | Qt::AltModifier);
        // The same key under a Russian keyboard layout types Ф.
        QTest::newRow("Ctrl+Ф") << 0x0424 << int(Qt::ControlModifier);
    }
    void ctrlASelectsTheWholeText() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        openForm();
        auto* editor = form_->editor();
        setText("первая строка\nвторая");
        QTextCursor cursor = editor->textCursor();
        // Moves the caret into the text without a selection, so a selection found afterwards comes
        // from the key.
        cursor.setPosition(3);
        editor->setTextCursor(cursor);
        QTest::sendKeyEvent(QTest::Click, editor, static_cast<Qt::Key>(key), QString(),
                            Qt::KeyboardModifiers(modifiers));
        QCOMPARE(editor->textCursor().selectionStart(), 0);
        // characterCount() includes the final paragraph mark, which cannot be selected. Here it is
        // 21 for 20 characters, and the selection ends at 20.
        QCOMPARE(editor->textCursor().selectionEnd(), editor->document()->characterCount() - 1);
        QCOMPARE(editor->toPlainText(), QString("первая строка\nвторая"));
    }

    void pasteKeepsFormattingButNeverSpaces_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("formatted");
        QTest::newRow("formatting kept") << "<b>жирный</b> текст"
                                         << "жирный текст"
                                         << "жирный текст" << true;
        QTest::newRow("no-break space kept") << "а&nbsp;б"
                                             << "а\u00A0б"
                                             << "а\u00A0б" << true;
        // HTML folds two spaces into one, so the formatted version would lose a character. The
        // plain version on the clipboard keeps both, and it wins at the price of the formatting.
        QTest::newRow("double space") << "<p>а  б.</p>"
                                      << "а  б."
                                      << "а  б." << false;
        // The space before the end of a paragraph is lost in HTML in the same way. The CR LF of
        // the plain version becomes a single break.
        QTest::newRow("space before a break") << "<p>а </p><p>б.</p>"
                                              << "а \r\nб."
                                              << "а \nб." << false;
    }
    void pasteKeepsFormattingButNeverSpaces() {
        QFETCH(QString, html);
        QFETCH(QString, plain);
        QFETCH(QString, expected);
        QFETCH(bool, formatted);
        openForm();
        auto* mime = new QMimeData;
        mime->setHtml(html);
        mime->setText(plain);
        // The clipboard takes ownership of the data, which is why it is created with new and not
        // deleted here.
        QGuiApplication::clipboard()->setMimeData(mime);
        form_->editor()->paste();  // over the selected placeholder

        // toPlainText() would show a no-break space as an ordinary one and hide the difference
        // that the second row tests.
        QString text = tavrik::ui::editorSearchText(*form_->editor()->document());
        QCOMPARE(text, expected);
        QTextCursor cursor(form_->editor()->document());
        // charFormat() describes the character before the cursor, so position 1 asks about the
        // first character.
        cursor.setPosition(1);
        // Bold is expected in the first row alone, the one whose text starts with ж. The no-break
        // space row keeps its formatting too but has nothing bold in it.
        QCOMPARE(cursor.charFormat().fontWeight() == QFont::Bold,
                 formatted && expected.startsWith("ж"));
    }

    void pasteOrDropWithNothingUsableDoesNothing_data() {
        QTest::addColumn<QStringList>("formats");
        // No clipboard owner: nothing copied since login, or the program
        // that copied has ended.
        QTest::newRow("empty clipboard") << QStringList{};
        QTest::newRow("no format the editor takes")
            << QStringList{"application/x-unknown", "image/png"};
    }
    void pasteOrDropWithNothingUsableDoesNothing() {
        QFETCH(QStringList, formats);
        openForm();
        // Builds a new object on each call, because the clipboard takes over the one it is given
        // and the drop needs another.
        const auto makeData = [&] {
            auto* mime = new QMimeData;
            for (const QString& format : formats) {
                mime->setData(format, "x");
            }
            return mime;
        };
        auto* editor = form_->editor();
        QGuiApplication::clipboard()->setMimeData(makeData());
        // The placeholder is still selected, so a paste that removed the selection before finding
        // nothing to insert would empty the editor. The key and the direct call are tried
        // separately.
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(editor->toPlainText(), kPlaceholder);
        editor->paste();
        QCOMPARE(editor->toPlainText(), kPlaceholder);

        // A drag event does not own its data, so it is kept here until both events have been
        // handled.
        const std::unique_ptr<QMimeData> dropped(makeData());
        const QPointF at = editor->viewport()->rect().center();
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, dropped.get(), Qt::LeftButton, {});
        QApplication::sendEvent(editor->viewport(), &enter);
        QDropEvent drop(at, Qt::CopyAction, dropped.get(), Qt::LeftButton, {});
        QApplication::sendEvent(editor->viewport(), &drop);
        QCOMPARE(editor->toPlainText(), kPlaceholder);
    }

    // A paste over the whole text goes in at once; Undo brings back what it
    // replaced, Redo the paste again.
    void pasteOverTheWholeTextIsOneUndoableStep() {
        openForm();
        auto* editor = form_->editor();
        auto* mime = new QMimeData;
        // 13, 14 and 5 characters in three lines: 32 without the breaks, as the status bar counts,
        // and 34 with the two breaks, each stored as one character.
        const QString pasted("00:00:10 а\u00A0б.\r\n00:00:05 в  г.\r\nконец");
        mime->setText(pasted);
        QGuiApplication::clipboard()->setMimeData(mime);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(tavrik::ui::editorSearchText(*editor->document()),
                 QString("00:00:10 а\u00A0б.\n00:00:05 в  г.\nконец"));
        // The caret after the paste; the text takes the replaced text's format.
        QCOMPARE(editor->textCursor().position(), editor->document()->characterCount() - 1);
        QVERIFY(!editor->textCursor().hasSelection());
        QTextCursor probe(editor->document());
        // A place inside the pasted text, where the font and colour must be those of the replaced
        // placeholder.
        probe.setPosition(3);
        QCOMPARE(probe.charFormat().fontFamilies().toStringList().value(0),
                 QString("MS Sans Serif"));
        QCOMPARE(probe.charFormat().foreground().color(), QColor(Qt::black));
        QTRY_COMPARE(form_->statusBar()->panelText(1), QString("Знаков с пробелами: 32"));
        // A text pasted without a file is nothing to save yet.
        QVERIFY(!editor->document()->isModified());

        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor->toPlainText(), kPlaceholder);
        QCOMPARE(editor->textCursor().selectedText(), kPlaceholder);  // as it was
        QTRY_COMPARE(form_->statusBar()->panelText(1), QString("Знаков с пробелами: 30"));
        QTest::keyClick(editor, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(tavrik::ui::editorSearchText(*editor->document()).size(), 34);
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor->toPlainText(), kPlaceholder);

        // Typing after the undo drops the paste from the history for good.
        QTest::keyClicks(editor, "x");
        QCOMPARE(editor->toPlainText(), QString("x"));
        QVERIFY(!editor->document()->isRedoAvailable());
        // Carries out pending deleteLater() calls now, so the steps below run with the discarded
        // documents already freed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // A paste into part of the text is an ordinary insertion.
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(tavrik::ui::editorSearchText(*editor->document()),
                 QString("x00:00:10 а\u00A0б.\n00:00:05 в  г.\nконец"));

        // And a pasted text checks and navigates as typed text does.
        editor->selectAll();
        // Selected in full, the text is replaced as a whole again. The check must then work on the
        // document now in the editor: from 00:00:10 to 00:00:05 is a backward step, and its mark
        // must appear there.
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        clickCheck();
        QVERIFY(form_->inResultsMode());
        const int at = editor->toPlainText().indexOf("00:00:05");
        QCOMPARE(shownColour(*editor, at), QColor(Qt::red));
    }

    // Deleting or cutting the whole text empties the editor in one step that
    // Undo takes back; what is typed next takes the removed text's format.
    void erasingTheWholeTextIsOneUndoableStep_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("copies");
        QTest::newRow("Delete") << int(Qt::Key_Delete) << int(Qt::NoModifier) << false;
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier) << false;
        QTest::newRow("Ctrl+X") << int(Qt::Key_X) << int(Qt::ControlModifier) << true;
        QTest::newRow("Shift+Delete") << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << true;
    }
    void erasingTheWholeTextIsOneUndoableStep() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, copies);
        openForm();
        auto* editor = form_->editor();
        // A known earlier content. Delete and Backspace have to leave it alone, while the two cut
        // keys replace it.
        QGuiApplication::clipboard()->setText(QStringLiteral("прежнее"));
        // 13 and 11 characters make the 24 counted after the undo. The no-break space shows
        // whether cutting and undoing keep it.
        const QString text = QStringLiteral("00:00:01 а\u00A0б.\n00:00:02 в.");
        QTextCursor cursor(editor->document());
        cursor.select(QTextCursor::Document);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        // Bold, so that the letter typed after the erasing can show whether it took over the
        // removed text's format instead of the default one.
        cursor.insertText(text, bold);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::sendKeyEvent(QTest::Click, editor, static_cast<Qt::Key>(key), QString(),
                            Qt::KeyboardModifiers(modifiers));
        QCOMPARE(editor->toPlainText(), QString());
        QTRY_COMPARE(form_->statusBar()->panelText(1), QString("Знаков с пробелами: 0"));
        QCOMPARE(QGuiApplication::clipboard()->text(), copies ? text : QString("прежнее"));

        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(tavrik::ui::editorSearchText(*editor->document()), text);
        QTRY_COMPARE(form_->statusBar()->panelText(1), QString("Знаков с пробелами: 24"));
        QTest::keyClick(editor, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(editor->toPlainText(), QString());
        QTest::keyClicks(editor, "x");
        QCOMPARE(editor->toPlainText(), QString("x"));
        QTextCursor probe(editor->document());
        probe.setPosition(1);
        QCOMPARE(probe.charFormat().fontWeight(), int(QFont::Bold));

        // Part of the text deletes as usual.
        editor->setPlainText(QStringLiteral("абв"));
        editor->moveCursor(QTextCursor::End);
        editor->moveCursor(QTextCursor::Left, QTextCursor::KeepAnchor);
        QTest::keyClick(editor, Qt::Key_Delete);
        QCOMPARE(editor->toPlainText(), QString("аб"));
    }

    // HTML pasted into part of the text keeps its character formats too.
    void pasteIntoPartKeepsFormatting() {
        openForm();
        auto* editor = form_->editor();
        setText(QStringLiteral("начало конец"));
        QTextCursor at = editor->textCursor();
        // Position 7 lies behind the space, in front of the second word. The 15 pasted characters
        // move the caret to 22.
        at.setPosition(7);
        editor->setTextCursor(at);
        auto* mime = new QMimeData;
        mime->setHtml(
            QStringLiteral("<b>жирный</b> <i><span style=\"color:#ff0000; "
                           "font-size:20pt\">красный</span></i> "));
        mime->setText(QStringLiteral("жирный красный "));
        QGuiApplication::clipboard()->setMimeData(mime);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(editor->toPlainText(), QString("начало жирный красный конец"));
        QTextCursor probe(editor->document());
        // The cursor reports the character before it: 9 falls inside the bold word at 7 to 12, and
        // 17 below inside the red one at 14 to 20.
        probe.setPosition(9);
        QCOMPARE(probe.charFormat().fontWeight(), int(QFont::Bold));
        probe.setPosition(17);
        QVERIFY(probe.charFormat().fontItalic());
        QCOMPARE(probe.charFormat().foreground().color(), QColor(Qt::red));
        QCOMPARE(probe.charFormat().fontPointSize(), 20.0);
        QCOMPARE(editor->textCursor().position(), 22);
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor->toPlainText(), QString("начало конец"));
    }

    // Whole-text replacements keep the texts they replace for Ctrl+Z only up
    // to a bound: the oldest go, the newest stay.
    void undoHistoryKeepsTheNewestTextsWithinItsBound() {
        openForm();
        auto* editor = form_->editor();
        editor->setUndoCharacterLimit(2500);
        QList<QPointer<QTextDocument>> documents;
        // Each round stores the document about to be replaced, so the list holds the placeholder,
        // a, b and c, while d ends up in the editor.
        for (char letter : {'a', 'b', 'c', 'd'}) {
            documents << editor->document();
            QMimeData mime;
            mime.setText(QString(1000, QLatin1Char(letter)));
            QVERIFY(editor->replaceWholeText(mime));
            // Before the last replacement 30 + 1000 + 1000 = 2030 characters fit. Adding c makes
            // 3030: without the placeholder it is 3000, without a 2000, which is within the bound.
            QVERIFY(editor->keptUndoCharacters() <= 2500);
        }
        // The placeholder's and a's documents are gone; b and c are kept.
        QVERIFY(documents[0].isNull());
        QVERIFY(documents[1].isNull());
        QVERIFY(!documents[2].isNull());
        QVERIFY(!documents[3].isNull());
        editor->undo();
        QCOMPARE(editor->toPlainText(), QString(1000, QLatin1Char('c')));
        editor->undo();
        QCOMPARE(editor->toPlainText(), QString(1000, QLatin1Char('b')));
        editor->undo();  // the step to a is gone: nothing changes
        QCOMPARE(editor->toPlainText(), QString(1000, QLatin1Char('b')));
        // Redo takes the empty step again, then the texts.
        for (int i = 0; i < 3; ++i) {
            editor->redo();
        }
        QCOMPARE(editor->toPlainText(), QString(1000, QLatin1Char('d')));
    }

    void replaceWholeTextTakesAPreparedDocument() {
        openForm();
        auto* editor = form_->editor();
        QSignalSpy replaced(editor, &tavrik::app::SourceEditor::documentReplaced);
        auto prepared = std::make_unique<QTextDocument>();
        QTextCursor cursor(prepared.get());
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        cursor.insertText("жирный", bold);
        cursor.insertText(" текст");
        // Taken before the pointer is moved away. It shows that the editor displays the very
        // document it was given and not a copy, and later that the document was freed.
        QPointer<QTextDocument> shown(prepared.get());
        QVERIFY(editor->replaceWholeText(std::move(prepared)));
        QCOMPARE(editor->document(), shown.data());
        QCOMPARE(replaced.size(), 1);
        QCOMPARE(editor->toPlainText(), QString("жирный текст"));
        QTextCursor probe(editor->document());
        probe.setPosition(2);
        QCOMPARE(probe.charFormat().fontWeight(), int(QFont::Bold));
        QTRY_COMPARE(form_->statusBar()->panelText(1), QString("Знаков с пробелами: 12"));
        editor->undo();
        QCOMPARE(editor->toPlainText(), kPlaceholder);

        // Not while a check runs.
        editor->setReadOnly(true);
        QVERIFY(!editor->replaceWholeText(std::make_unique<QTextDocument>()));
        QMimeData mime;
        mime.setText("x");
        QVERIFY(!editor->replaceWholeText(mime));
        QCOMPARE(editor->toPlainText(), kPlaceholder);
        editor->setReadOnly(false);
        // A reset frees the documents the history no longer reaches.
        form_->Button3Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(shown.isNull());
    }

    void letterAWithoutCtrlIsTyped() {
        openForm();
        // Ctrl with this key selects the text, so the plain letter has to be shown to get through
        // as typing.
        QTest::keyClicks(form_->editor(), "a");  // replaces the selected placeholder
        QCOMPARE(form_->editor()->toPlainText(), QString("a"));
    }

    void enterInTheThresholdMovesToTheCheckButton() {
        openForm();
        std::atomic<int> runs{0};
        form_->setCheckRunner([&](std::shared_ptr<const std::string> text,
                                  const CheckOptions& options, const ProgressCallback& report) {
            ++runs;
            return tavrik::runCheck(text, options, report);
        });
        auto* edit = form_->commandPanel()->threshold();
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        edit->selectAll();
        QTest::keyClicks(edit, "45");
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), control<QWidget>("Button2"));
        // Enter moves the focus and does no more. The number is kept, and the check starts only
        // with the second Enter, pressed on the button.
        QCOMPARE(runs.load(), 0);
        QCOMPARE(edit->value(), 45);
        QSignalSpy finished(form_.get(), &TForm1::checkFinished);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // presses it
        QVERIFY(finished.wait());
        QCOMPARE(runs.load(), 1);
    }

    void wordWrapSwitchesAndKeepsTheText() {
        openForm();
        auto* editor = form_->editor();
        // A line of 1200 characters, far wider than the form, so the horizontal bar is needed once
        // wrapping is off again.
        const QString text = QString("слово ").repeated(200) + "\nконец";
        setText(text);
        auto* wrap = control<QCheckBox>("CheckBox3");
        // Clicked near the left edge, at the box itself and halfway down.
        QTest::mouseClick(wrap, Qt::LeftButton, {}, QPoint(5, wrap->height() / 2));
        QVERIFY(wrap->isChecked());
        QCOMPARE(editor->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(editor->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(editor->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        QCOMPARE(editor->toPlainText(), text);
        QTest::mouseClick(wrap, Qt::LeftButton, {}, QPoint(5, wrap->height() / 2));
        QCOMPARE(editor->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(editor->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        QTRY_VERIFY(editor->horizontalScrollBar()->isVisible());
        QCOMPARE(editor->toPlainText(), text);
    }

    void focusOrderFollowsTheStrip() {
        openForm();
        // The chain as the widgets are linked, starting after the editor. It includes Button3
        // although it is hidden, so it differs from where Tab actually lands below.
        const char* order[] = {"Button3",      "CheckBox1",  "CheckBox3",      "RadioButton2",
                               "RadioButton1", "CheckBox2",  "RzNumericEdit1", "Button2",
                               "RadioButton3", "StringGrid1"};
        QWidget* widget = form_->editor();
        std::vector<QString> chain;
        for (std::size_t i = 0; i < std::size(order); ++i) {
            // The chain also links widgets that take no focus and Qt's own inner ones, whose names
            // start with qt_. Both kinds are skipped.
            do {
                widget = widget->nextInFocusChain();
            } while (widget->focusPolicy() == Qt::NoFocus ||
                     widget->objectName().startsWith("qt_"));
            chain.push_back(widget->objectName());
        }
        std::vector<QString> expected(std::begin(order), std::end(order));
        QCOMPARE(chain, expected);

        // Tab from the editor skips the hidden Button3 and lands on CheckBox1.
        QTest::keyClick(form_->editor(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QString("CheckBox1"));
        // Of the radio group only the selected button takes the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QString("CheckBox3"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // RadioButton2 comes first in the chain, but RadioButton1 is the checked one at the start,
        // so Tab lands there.
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QString("RadioButton1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QString("CheckBox2"));
        // Inside the group the arrow keys still move the choice.
        control<QRadioButton>("RadioButton1")->setFocus();
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QString("RadioButton1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QString("RadioButton2"));
        QVERIFY(control<QRadioButton>("RadioButton2")->isChecked());
        // And Tab from CheckBox3 now enters the group at the dot.
        control<QCheckBox>("CheckBox3")->setFocus();
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QString("CheckBox3"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QString("RadioButton2"));
    }

    void settingsAreReadAtStart() {
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Written by hand with CR LF and one hexadecimal number: 0x1E is 16 + 14 = 30. The stored
        // size of 100 by 100 is below the minimum and comes out as 800 by 600.
        file.write(
            "[Options]\r\nNumber=1\r\nWrap=1\r\nInter=0\r\ntime=0x1E\r\npunkt=1\r\n"
            "dvoe=0\r\ndefis=0\r\n[Position]\r\nX=20\r\nY=30\r\nH=100\r\nW=100\r\n");
        file.close();
        openForm();
        QVERIFY(control<QCheckBox>("CheckBox1")->isChecked());
        QVERIFY(control<QCheckBox>("CheckBox3")->isChecked());
        QVERIFY(form_->editor()->wordWrap());
        QVERIFY(!control<QCheckBox>("CheckBox2")->isChecked());
        QCOMPARE(form_->commandPanel()->threshold()->value(), 30);
        QVERIFY(control<QRadioButton>("RadioButton2")->isChecked());
        QCOMPARE(form_->size(), QSize(800, 600));
        QCOMPARE(form_->pos(), QPoint(20, 30));
    }

    // A stored place or size the screen cannot hold: the size is cut to the
    // screen's available area, a place off every screen goes to its corner.
    void settingsBeyondTheScreenStillOpenOnIt_data() {
        QTest::addColumn<QPoint>("stored");
        QTest::addColumn<QSize>("storedSize");
        QTest::addColumn<bool>("placeKept");
        const int max = std::numeric_limits<int>::max();
        const int min = std::numeric_limits<int>::min();
        QTest::newRow("int32 size") << QPoint(0, 0) << QSize(max, max) << true;
        QTest::newRow("16777215 x 600") << QPoint(0, 0) << QSize(16777215, 600) << true;
        QTest::newRow("50000 x 50000") << QPoint(10, 10) << QSize(50000, 50000) << true;
        // 2147483647 + 816 does not fit in an int, so a right edge computed in int would wrap
        // around and might look as if it were on the screen.
        QTest::newRow("far right and down") << QPoint(max, max) << QSize(816, 609) << false;
        QTest::newRow("far left and up") << QPoint(min, min) << QSize(max, max) << false;
        QTest::newRow("just off the left") << QPoint(-5000, 0) << QSize(816, 609) << false;
        // From -300, a width of 816 still leaves 516 pixels in view, so the place is kept as
        // stored.
        QTest::newRow("partly on screen") << QPoint(-300, 20) << QSize(816, 609) << true;
    }
    void settingsBeyondTheScreenStillOpenOnIt() {
        QFETCH(QPoint, stored);
        QFETCH(QSize, storedSize);
        QFETCH(bool, placeKept);
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[Position]\r\nX=%1\r\nY=%2\r\nH=%3\r\nW=%4\r\n")
                       .arg(stored.x())
                       .arg(stored.y())
                       .arg(storedSize.height())
                       .arg(storedSize.width())
                       .toLatin1());
        file.close();
        openForm();
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // The offscreen platform draws no frame: the window counts the one a
        // window manager would add.
        const QSize room = available.size().shrunkBy(tavrik::app::kFrameEstimate);
        // Cut to the room first, raised to the minimum second. The order matters where the room is
        // smaller than 800 by 600: the minimum then wins.
        QCOMPARE(form_->size(), storedSize.boundedTo(room).expandedTo(QSize(800, 600)));
        QCOMPARE(form_->pos(), placeKept ? stored : available.topLeft());
        QVERIFY(!form_->editor()->grab().isNull());  // it paints
        // And the next start finds what this run leaves.
        form_->close();
        form_.reset();
        openForm();
        QCOMPARE(form_->size(), storedSize.boundedTo(room).expandedTo(QSize(800, 600)));
    }

    void placeFitsTheScreens_data() {
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("expectedPosition");
        QTest::addColumn<QSize>("expectedSize");
        QTest::addColumn<QMargins>("frame");
        // Primary 1920 x 1080 with a 40 px bar at the bottom; a second screen
        // of 1280 x 1024 at its right.
        QTest::newRow("fits") << QPoint(100, 50) << QSize(816, 609) << QPoint(100, 50)
                              << QSize(816, 609) << QMargins();
        QTest::newRow("too large on the primary")
            << QPoint(0, 0) << QSize(5000, 5000) << QPoint(0, 0) << QSize(1920, 1040) << QMargins();
        // The place lies on the second screen, so that screen's 1280 by 1024 is the limit. The
        // position stays at 2000 even though the window then runs past the right edge.
        QTest::newRow("too large on the second")
            << QPoint(2000, 10) << QSize(5000, 5000) << QPoint(2000, 10) << QSize(1280, 1024)
            << QMargins();
        QTest::newRow("below the minimum")
            << QPoint(0, 0) << QSize(100, 100) << QPoint(0, 0) << QSize(800, 600) << QMargins();
        QTest::newRow("off every screen") << QPoint(-3000, 2000) << QSize(816, 609) << QPoint(0, 0)
                                          << QSize(816, 609) << QMargins();
        // The second screen ends at row 1023 and the first at column 1919, so this point is on
        // neither, although it lies inside the rectangle around both.
        QTest::newRow("below the second screen") << QPoint(2000, 1100) << QSize(816, 609)
                                                 << QPoint(0, 0) << QSize(816, 609) << QMargins();
        // The window reaches to 3616 and the screens end at 3200. With 400 pixels still in view it
        // is left where it is.
        QTest::newRow("half on the second") << QPoint(2800, 500) << QSize(816, 609)
                                            << QPoint(2800, 500) << QSize(816, 609) << QMargins();
        // The window manager's frame must be on the screen too, or the status
        // bar at the bottom is off it.
        QTest::newRow("too large, with a frame")
            << QPoint(0, 0) << QSize(5000, 5000) << QPoint(0, 0) << QSize(1912, 1006)
            << QMargins(4, 30, 4, 4);
        QTest::newRow("fits with its frame") << QPoint(0, 0) << QSize(1000, 700) << QPoint(0, 0)
                                             << QSize(1000, 700) << QMargins(4, 30, 4, 4);
    }
    void placeFitsTheScreens() {
        QFETCH(QPoint, position);
        QFETCH(QSize, size);
        QFETCH(QPoint, expectedPosition);
        QFETCH(QSize, expectedSize);
        QFETCH(QMargins, frame);
        // Each entry holds the whole screen and the part left free by bars. On the second screen
        // the two are the same.
        const QList<tavrik::app::ScreenArea> screens{
            {QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)},
            {QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024)}};
        const tavrik::app::WindowPlace place =
            tavrik::app::fitToScreens(position, size, QSize(800, 600), screens, 0, frame);
        QCOMPARE(place.position, expectedPosition);
        QCOMPARE(place.size, expectedSize);
    }

    // On a screen smaller than the window's minimum size the size is cut to
    // the screen and then raised to the minimum again (it never goes below
    // it), also when the stored size was larger than both.
    void clampedSizeIsRaisedToTheMinimumOnASmallScreen() {
        const QList<tavrik::app::ScreenArea> screens{
            {QRect(0, 0, 640, 480), QRect(0, 0, 640, 450)}};
        // 5000 by 5000 and 700 by 500 are both cut to 640 by 450, and 900 by 300 to 640 by 300.
        // Each is then raised to 800 by 600.
        for (const QSize stored : {QSize(5000, 5000), QSize(700, 500), QSize(900, 300)}) {
            const tavrik::app::WindowPlace place =
                tavrik::app::fitToScreens(QPoint(10, 10), stored, QSize(800, 600), screens, 0);
            QCOMPARE(place.size, QSize(800, 600));
            QCOMPARE(place.position, QPoint(10, 10));
        }
    }

    void settingsAreWrittenOnceAtTheEnd() {
        openForm();
        control<QRadioButton>("RadioButton3")->setChecked(true);
        form_->commandPanel()->threshold()->setValue(-7);
        form_->close();
        QVERIFY(QFile::exists(iniPath()));
        // With the file removed between closing and destruction, a second write would show by
        // bringing it back.
        QFile::remove(iniPath());
        form_.reset();  // the destruction does not write a second time
        QVERIFY(!QFile::exists(iniPath()));
        // Built directly and not shown, on a path with no file, so RadioButton1 is checked by
        // default and not because the earlier choice was lost while writing.
        form_ = std::make_unique<TForm1>(iniPath());  // nothing there: defaults
        QVERIFY(control<QRadioButton>("RadioButton1")->isChecked());
    }

    void settingsRoundTrip() {
        openForm();
        control<QRadioButton>("RadioButton3")->setChecked(true);
        control<QCheckBox>("CheckBox1")->setChecked(true);
        form_->commandPanel()->threshold()->setValue(-7);
        form_->resize(900, 700);
        // The close writes and the new window reads the same path, so each value passes through
        // the file and none survives in memory.
        form_->close();
        form_.reset();
        openForm();
        QVERIFY(control<QRadioButton>("RadioButton3")->isChecked());
        QVERIFY(control<QCheckBox>("CheckBox1")->isChecked());
        QCOMPARE(form_->commandPanel()->threshold()->value(), -7);
        QCOMPARE(form_->size(), QSize(900, 700));
    }

    // Qt's own texts (the standard context menus) in Russian. Last of all:
    // the translation stays installed for the rest of the process (it sits
    // near the end of the list).
    void qtTextsAreRussian() {
        QVERIFY(tavrik::app::installQtTranslation());
        openForm();
        const auto texts = [](const QMenu& menu) {
            QStringList out;
            for (const QAction* action : menu.actions()) {
                if (!action->isSeparator()) {
                    // Menu texts carry an & before the shortcut letter and may have the key
                    // combination after a tab. Both are removed so that whole entries can be
                    // compared.
                    out.append(action->text().remove(QLatin1Char('&')).section(u'\t', 0, 0));
                }
            }
            return out;
        };
        // The caller owns a menu created this way, so it is held until the test ends.
        const std::unique_ptr<QMenu> editorMenu(form_->editor()->createContextMenu(QPoint(5, 5)));
        const std::unique_ptr<QMenu> entryMenu(
            form_->commandPanel()->threshold()->createStandardContextMenu());
        for (const QStringList& entries : {texts(*editorMenu), texts(*entryMenu)}) {
            for (const char* russian : {"Вырезать", "Копировать", "Вставить", "Удалить"}) {
                QVERIFY2(entries.contains(QString::fromUtf8(russian)),
                         qPrintable(entries.join('|')));
            }
            for (const char* english : {"Undo", "Cut", "Copy", "Paste", "Select All"}) {
                // contains() compares complete entries, so an English word inside a longer text
                // would not count as a match.
                QVERIFY2(!entries.contains(QString::fromUtf8(english)),
                         qPrintable(entries.join('|')));
            }
        }
    }

    // Copying out of the editor keeps no-break spaces in the plain text too.
    void copyKeepsNoBreakSpaces() {
        openForm();
        auto* editor = form_->editor();
        setText(QStringLiteral("а\u00A0б\nв"));
        editor->selectAll();
        editor->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("а\u00A0б\nв"));
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasHtml());
        // The HTML flavour carries the character formats to a word processor.
        QTextCursor bold(editor->document());
        bold.setPosition(0);
        // Moves the end and leaves the anchor at 0, which selects the first character alone.
        bold.setPosition(1, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setFontWeight(QFont::Bold);
        bold.mergeCharFormat(format);
        editor->selectAll();
        editor->copy();
        QTextDocument back;
        // The HTML is read back into a document and its format examined, so the test does not
        // depend on how the markup is spelled.
        back.setHtml(QGuiApplication::clipboard()->mimeData()->html());
        QTextCursor probe(&back);
        probe.setPosition(1);
        QCOMPARE(probe.charFormat().fontWeight(), int(QFont::Bold));
    }

    void failedSettingsWriteIsShownAndTheProgramEnds() {
        // The folders in this path do not exist, so the file cannot be created and the write on
        // closing fails.
        const QString path = dir_->filePath("missing/folder/Settings.ini");
        form_ = std::make_unique<TForm1>(path);
        form_->show();
        // Starts as true, so the comparison below holds only if the callback ran and found the
        // window hidden.
        bool visibleDuringBox = true;
        onBox_ = [&](const Box&) { visibleDuringBox = form_->isVisible(); };
        form_->close();
        QCOMPARE(boxes_.size(), std::size_t{1});
        QVERIFY(!visibleDuringBox);  // hidden first, then written
        QCOMPARE(int(boxes_[0].kind), int(BoxKind::Error));
        QCOMPARE(boxes_[0].text, QString("Unable to write to %1.").arg(path));
    }
};

QTEST_MAIN(WindowTest)
#include "WindowTest.moc"
