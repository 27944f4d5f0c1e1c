// The editor side of the navigation: the document/engine text bridge, the
// red mark, the caret on the last displayed line holding the text.
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextLayout>
#include <tuple>

#include "EditorText.h"
#include "ResultFixtures.h"
#include "ResultsTable.h"

using tavrik::ui::editorCheckText;
using tavrik::ui::editorSearchText;
using tavrik::ui::markFirstOccurrence;
using tavrik::ui::navigateToText;
using tavrik::ui::toEditorText;

namespace {

// The colour every character shows, line breaks left out (they carry no
// character format): an extra selection's foreground over it, else its own
// foreground, or the editor's text colour.
QList<QPair<int, QColor>> colours(const QPlainTextEdit& editor) {
    QList<QPair<int, QColor>> out;
    // These marks are display overlays that the editor keeps outside the document, so the
    // fragments below know nothing of them and the two have to be combined by position.
    const QList<QTextEdit::ExtraSelection> marks = editor.extraSelections();
    for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QBrush brush = fragment.charFormat().foreground();
            // A format without a foreground property still returns a brush, and that brush's
            // colour is black. The property test keeps such text on the palette's colour instead
            // of reporting a black that was never set.
            const QColor own = fragment.charFormat().hasProperty(QTextFormat::ForegroundBrush)
                                   ? brush.color()
                                   : editor.palette().color(QPalette::Text);
            for (int i = 0; i < fragment.length(); ++i) {
                const int position = fragment.position() + i;
                QColor colour = own;
                // Both are half-open ranges: a mark from 6 to 12 colours positions 6 to 11. The
                // loop does not stop at the first hit, so where marks overlap the last one in the
                // list decides.
                for (const QTextEdit::ExtraSelection& mark : marks) {
                    if (mark.format.hasProperty(QTextFormat::ForegroundBrush) &&
                        position >= mark.cursor.selectionStart() &&
                        position < mark.cursor.selectionEnd()) {
                        colour = mark.format.foreground().color();
                    }
                }
                out.append({position, colour});
            }
        }
    }
    return out;
}

// Every fragment of the document with its position, length and format: what
// a mark must leave as it is.
QList<std::tuple<int, int, QTextCharFormat>> documentFormats(const QTextDocument& document) {
    QList<std::tuple<int, int, QTextCharFormat>> out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            // Fragments are runs of equal format, so a colour written into part of a run would
            // split it. Comparing two of these lists therefore catches changed boundaries as well
            // as changed formats.
            out.append(
                {it.fragment().position(), it.fragment().length(), it.fragment().charFormat()});
        }
    }
    return out;
}

// Colours [from, to) in the document itself, unlike a mark. This is a real edit: it alters the
// fragments' formats and sets the modified state, so a test that watches for changes has to take
// its baseline after painting. Merging touches the foreground and leaves other character
// properties alone.
void paint(QTextDocument& document, int from, int to, const QColor& colour) {
    QTextCursor cursor(&document);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setForeground(colour);
    cursor.mergeCharFormat(format);
}

// A position with no character of its own, such as a line break or one past the end, gives an
// invalid QColor, which differs from every real colour and so fails a comparison with one.
QColor colourAt(const QPlainTextEdit& editor, int position) {
    for (const auto& [at, colour] : colours(editor)) {
        if (at == position) {
            return colour;
        }
    }
    return {};
}

// Positions [from, to) red, every other character black.
void verifyOnlyRed(const QPlainTextEdit& editor, int from, int to) {
    // Line breaks are absent from the list, so a range that spans one is checked on its letters
    // only. Text without a colour of its own takes the palette's, so the check relies on that
    // being black. QFAIL returns from this helper, not from the calling test, which runs on but is
    // still recorded as failed.
    for (const auto& [position, colour] : colours(editor)) {
        const bool inside = position >= from && position < to;
        if (colour != (inside ? QColor(Qt::red) : QColor(Qt::black))) {
            QFAIL(qPrintable(QStringLiteral("wrong colour at %1").arg(position)));
        }
    }
}

QString numberedLines(int count, const QHash<int, QString>& extra) {
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        lines.append(QStringLiteral("line %1 %2").arg(i).arg(extra.value(i)));
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills a table for its
// namesake, which then runs once per row and reads the columns with QFETCH. The class has no
// fields, so nothing carries over from one test to the next.
class EditorNavigationTest : public QObject {
    Q_OBJECT

  private slots:
    void searchAndCheckTextKeepNoBreakSpaces() {
        QTextDocument document;
        document.setPlainText(QStringLiteral("а\u00A0б\nв«г»\n\nд"));
        QTextCursor cursor(&document);
        cursor.movePosition(QTextCursor::End);
        // A line separator breaks the line inside a block, whereas a newline given to setPlainText
        // starts a new block. Both kinds must come out as an ordinary break in the two texts
        // compared below.
        cursor.insertText(QString(QChar::LineSeparator) + QStringLiteral("е"));
        QCOMPARE(editorSearchText(document), QStringLiteral("а\u00A0б\nв«г»\n\nд\nе"));
        // characterCount() includes the document's final paragraph separator, hence the minus one:
        // 13 characters here against a count of 14. Equal lengths let an index in the search text
        // serve directly as a cursor position.
        QCOMPARE(editorSearchText(document).size(), document.characterCount() - 1);
        QCOMPARE(editorCheckText(document), std::string("а\u00A0б\r\nв«г»\r\n\r\nд\r\nе"));
        QCOMPARE(editorCheckText(QTextDocument()), std::string());
        QCOMPARE(toEditorText(QStringLiteral("a.\r\nb\r\n")), QStringLiteral("a.\nb\n"));
        // A CR without its LF still becomes one break. Text cut in the middle of a CR LF pair
        // depends on this to match the document.
        QCOMPARE(toEditorText(QStringLiteral("(abcde\r")), QStringLiteral("(abcde\n"));
    }

    void firstOccurrenceRedCaretOnLastLine_data() {
        QTest::addColumn<bool>("wrap");
        QTest::newRow("wrap off") << false;
        QTest::newRow("wrap on") << true;
    }

    void firstOccurrenceRedCaretOnLastLine() {
        QFETCH(bool, wrap);
        QPlainTextEdit editor;
        editor.setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        editor.resize(600, 200);
        editor.setPlainText(numberedLines(12, {{3, "ABC"}, {8, "ABC"}}));
        // Red left over from an earlier navigation turns black.
        navigateToText(editor, QStringLiteral("line 1 "));
        navigateToText(editor, QStringLiteral("ABC"));

        const QTextDocument& document = *editor.document();
        const int first = document.findBlockByNumber(3).position() + 7;
        QCOMPARE(editorSearchText(document).mid(first, 3), QStringLiteral("ABC"));
        verifyOnlyRed(editor, first, first + 3);
        QVERIFY(!editor.textCursor().hasSelection());
        QCOMPARE(editor.textCursor().position(), document.findBlockByNumber(8).position());
    }

    void wrappedLinesCountAsLines() {
        QPlainTextEdit editor;
        editor.setLineWrapMode(QPlainTextEdit::WidgetWidth);
        editor.resize(200, 300);
        editor.show();
        // Wrapping and scrolling depend on the real viewport size, so the window has to be on
        // screen before the text is laid out and measured.
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QString paragraph;
        for (int i = 0; i < 40; ++i) {
            paragraph += QStringLiteral("word%1 ").arg(i);
        }
        paragraph += QStringLiteral("target");
        // The word occurs at 6 to 12 in the first block and again at the very end of the long
        // paragraph, which puts the second occurrence on that paragraph's last wrapped line.
        editor.setPlainText(QStringLiteral("first target\n") + paragraph + QStringLiteral("\nend"));
        navigateToText(editor, QStringLiteral("target"));

        verifyOnlyRed(editor, 6, 12);
        const QTextBlock block = editor.document()->findBlockByNumber(1);
        // Without real wrapping the last displayed line would begin where the block begins, and
        // the caret check below could not tell displayed lines from blocks.
        QVERIFY(block.layout()->lineCount() > 2);
        const QTextLine last = block.layout()->lineAt(block.layout()->lineCount() - 1);
        QCOMPARE(editor.textCursor().position(), block.position() + last.textStart());
        QVERIFY(!editor.textCursor().hasSelection());
        // Scrolled into view.
        QVERIFY(editor.viewport()->rect().contains(editor.cursorRect()));
    }

    void textOverALineBreakStaysSelected_data() {
        QTest::addColumn<QString>("cellText");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        // The cell has 7 characters but covers 6 editor positions, since CR LF is a single break
        // there: "ab." at 4 to 6, the break at 7, "cd" at 8 and 9. The same text occurs again at
        // 15, and the first occurrence is the one expected.
        QTest::newRow("whole break") << QStringLiteral("ab.\r\ncd") << 4 << 10;
        // A ten-character locator snippet can end between the CR and the LF
        // of a break, or a paragraph-end snippet begin between them.
        QTest::newRow("ends on the CR") << QStringLiteral("ne ab.\r") << 1 << 8;
        QTest::newRow("starts on the LF") << QStringLiteral("\ncd two") << 7 << 14;
    }

    void textOverALineBreakStaysSelected() {
        QFETCH(QString, cellText);
        QFETCH(int, from);
        QFETCH(int, to);
        QPlainTextEdit editor;
        editor.setPlainText(QStringLiteral("one ab.\ncd two\nab.\ncd"));
        navigateToText(editor, cellText);
        verifyOnlyRed(editor, from, to);
        const QTextCursor cursor = editor.textCursor();
        // The red check cannot see the break, so the selection's bounds are what prove that the
        // break belongs to the match. Here the selection stays, unlike a match within one line,
        // where the caret is left without one.
        QCOMPARE(cursor.selectionStart(), from);
        QCOMPARE(cursor.selectionEnd(), to);
    }

    void everyLocatorSnippetIsFound() {
        // Brackets followed by five characters and a break: their snippets
        // end on the break's CR. Every snippet taken from the text is found.
        QPlainTextEdit editor;
        editor.setLineWrapMode(QPlainTextEdit::NoWrap);
        editor.setPlainText(QStringLiteral("00:00:01 ab (cdefg\nx (12345\n00:00:02."));
        // The checker gets the UTF-8 text with CR LF breaks, not the editor's own text, so its
        // snippets can hold a CR that the editor never shows.
        const tavrik::CheckResult result =
            tavrik::runCheck(editorCheckText(*editor.document()), tavrik::CheckOptions{});
        QVERIFY(result.completed());
        int found = 0;
        for (std::size_t row = 0; row < result.rowCount(); ++row) {
            if (result.rowKind(row) != tavrik::RowKind::Bracket) {
                continue;
            }
            const QString snippet = QString::fromStdString(result.cell(row, 0));
            QVERIFY(snippet.endsWith(QLatin1Char('\r')));
            navigateToText(editor, snippet);
            QVERIFY2(editor.textCursor().hasSelection(), qPrintable(snippet));
            // The sizes agree because the snippet's lone CR corresponds to one break character in
            // the selection. A match that dropped the break would be one shorter.
            QCOMPARE(editor.textCursor().selectedText().size(), snippet.size());
            ++found;
        }
        // Guards against a loop that checked nothing: the text has two unclosed brackets, and each
        // must have given a row.
        QCOMPARE(found, 2);
    }

    void absentOrEmptyTextMarksNothing_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("absent") << QStringLiteral("zzz");
        QTest::newRow("empty") << QString();
        QTest::newRow("case differs") << QStringLiteral("LINE");
    }

    void absentOrEmptyTextMarksNothing() {
        QFETCH(QString, text);
        QPlainTextEdit editor;
        editor.setPlainText(numberedLines(5, {}));
        paint(*editor.document(), 2, 9, Qt::blue);
        navigateToText(editor, QStringLiteral("line 3"));
        navigateToText(editor, text);
        // The earlier mark is gone; the text's own colours stay.
        QVERIFY(editor.extraSelections().isEmpty());
        QCOMPARE(colourAt(editor, 4), QColor(Qt::blue));
        QCOMPARE(colourAt(editor, 20), QColor(Qt::black));
        QCOMPARE(editor.textCursor().position(), 0);
        QVERIFY(!editor.textCursor().hasSelection());
    }

    void markIsAViewNotAnEdit() {
        // A document with colours of its own: marks never change its
        // formats, take no undo step and leave it unmodified.
        QPlainTextEdit editor;
        editor.setLineWrapMode(QPlainTextEdit::NoWrap);
        editor.setPlainText(QStringLiteral("00:00:01 a\n00:00:05 b\n00:00:03 c\n00:00:04 d"));
        for (int line = 0; line < 4; ++line) {
            // Each line is an 8-character timecode, a space, a letter and a break, 11 positions in
            // all, so line * 11 is where its timecode starts.
            paint(*editor.document(), line * 11, line * 11 + 8, QColor(0x80, 0, 0));
        }
        QTextDocument& document = *editor.document();
        // Painting has just modified the document. The flag is cleared and the baselines are taken
        // after it, so that any difference later comes from the marks.
        document.setModified(false);
        const auto before = documentFormats(document);
        const int undoSteps = document.availableUndoSteps();
        const int revision = document.revision();

        // The cells cover a plain match, a match across a line break ("b\r\n00" starts at 20 and
        // ends in the next line) and a text that is not found, since each of these could touch the
        // document in its own way.
        for (const char* cell : {"00:00:05", "00:00:03", "b\r\n00", "zzz", "00:00:04"}) {
            navigateToText(editor, QString::fromUtf8(cell));
        }
        QVERIFY(markFirstOccurrence(editor, QStringLiteral("00:00:03")));
        QCOMPARE(documentFormats(document), before);
        QCOMPARE(document.availableUndoSteps(), undoSteps);
        QCOMPARE(document.revision(), revision);
        QVERIFY(!document.isModified());
        // What shows: the last mark red, the text's dark red elsewhere.
        QCOMPARE(colourAt(editor, 22), QColor(Qt::red));
        QCOMPARE(colourAt(editor, 0), QColor(0x80, 0, 0));
        // The loop's last visit marked this timecode at 33. Its own colour is back because the
        // next mark replaced that one, which is also why a single extra selection remains.
        QCOMPARE(colourAt(editor, 33), QColor(0x80, 0, 0));
        QCOMPARE(editor.extraSelections().size(), 1);
    }

    // The place is an editor position, with -1 for none, and the mark need not start there. In the
    // second row place 33 is the last letter of a word at 28 to 34: the occurrence around the
    // place is marked, not the earlier one at 10. In the third, place 11 is the space before the
    // timecode at 12.
    void markGoesToTheFindingsPlace_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<int>("place");
        QTest::addColumn<int>("markedAt");
        QTest::addColumn<int>("markedLength");
        // Two reels: the backward timecode on the second reel's first line.
        QTest::newRow("equal timecodes") << QStringLiteral("00:00:00 a.\n00:00:09 b.\n00:00:00 c.")
                                         << QStringLiteral("00:00:00") << 24 << 24 << 8;
        // A paragraph-end snippet that also ends an earlier sentence.
        QTest::newRow("snippet found earlier")
            << QStringLiteral("Говорим о погоде.\nИ снова о погоде") << QStringLiteral("погоде")
            << 33 << 28 << 6;
        // A timecode's match may begin before its trimmed text.
        QTest::newRow("place before the text") << QStringLiteral("00:00:01 x\n 00:00:01")
                                               << QStringLiteral("00:00:01") << 11 << 12 << 8;
        // A snippet that stands for a pair by a space is not in the text: the
        // place's own character is marked.
        QTest::newRow("snippet not in the text")
            << QStringLiteral("ab (c) d (e") << QStringLiteral("d  (e") << 9 << 9 << 1;
        // Without a place: the first occurrence.
        QTest::newRow("no place") << QStringLiteral("aa bb aa") << QStringLiteral("aa") << -1 << 0
                                  << 2;
    }

    void markGoesToTheFindingsPlace() {
        QFETCH(QString, text);
        QFETCH(QString, cell);
        QFETCH(int, place);
        QFETCH(int, markedAt);
        QFETCH(int, markedLength);
        QPlainTextEdit editor;
        editor.setLineWrapMode(QPlainTextEdit::NoWrap);
        editor.setPlainText(text);
        navigateToText(editor, cell, place);
        QCOMPARE(editor.extraSelections().size(), 1);
        // The bounds are read from the mark and not from the editor's caret, which may stand at
        // the start of a line with no selection.
        const QTextCursor mark = editor.extraSelections().front().cursor;
        QCOMPARE(mark.selectionStart(), markedAt);
        QCOMPARE(mark.selectionEnd(), markedAt + markedLength);
        verifyOnlyRed(editor, markedAt, markedAt + markedLength);
    }

    // Offsets count UTF-8 bytes with two-byte CR LF breaks, while positions count UTF-16 units
    // with one per break. In "ab\r\ncd\r\ne" the e is byte 8, and dropping the two CRs gives
    // position 6. An offset past the end gives the text's length.
    void editorPositionOfABytePlace_data() {
        QTest::addColumn<QByteArray>("checkText");
        QTest::addColumn<int>("byteOffset");
        QTest::addColumn<int>("position");
        QTest::newRow("ascii") << QByteArray("abc def") << 4 << 4;
        QTest::newRow("CR LF is one break") << QByteArray("ab\r\ncd\r\ne") << 8 << 6;
        QTest::newRow("two-byte letters") << QByteArray("аб в") << 5 << 3;
        // The emoji takes four bytes and two UTF-16 units, so b is byte 5 and position 3. The
        // literal is split because b is a hex digit and would otherwise be read as part of the
        // \x80 escape.
        QTest::newRow("four bytes: a surrogate pair") << QByteArray(
                                                             "a\xF0\x9F\x98\x80"
                                                             "b")
                                                      << 5 << 3;
        QTest::newRow("past the end") << QByteArray("ab") << 10 << 2;
    }

    void editorPositionOfABytePlace() {
        QFETCH(QByteArray, checkText);
        QFETCH(int, byteOffset);
        QFETCH(int, position);
        // The view does not own its bytes. It stays valid because checkText lives until the end of
        // the test.
        const std::string_view text(checkText.constData(),
                                    static_cast<std::size_t>(checkText.size()));
        QCOMPARE(tavrik::ui::editorPosition(text, static_cast<std::uint64_t>(byteOffset)),
                 position);
    }

    void markAtTheEndOfALongLineScrollsSideways() {
        QPlainTextEdit editor;
        editor.setLineWrapMode(QPlainTextEdit::NoWrap);
        editor.resize(400, 200);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        const QString line = QString(20'000, QLatin1Char('x')) + QStringLiteral(" 00:00:07");
        editor.setPlainText(QStringLiteral("00:00:01\n") + line + QStringLiteral("\nend"));
        navigateToText(editor, QStringLiteral("00:00:07"));
        // Both ends are tested, since a view scrolled just far enough for one could cut off the
        // other. setPosition drops the copied selection, so each cursor stands at a single point.
        // A mark must exist, because front() is called on the list.
        const auto markInView = [&editor] {
            const QTextCursor mark = editor.extraSelections().front().cursor;
            QTextCursor start = mark;
            start.setPosition(mark.selectionStart());
            QTextCursor end = mark;
            end.setPosition(mark.selectionEnd());
            const QRect view = editor.viewport()->rect();
            return view.contains(editor.cursorRect(start).center()) &&
                   view.contains(editor.cursorRect(end).center());
        };
        QVERIFY(markInView());
        // Still in view once the queued scrolling has run.
        QCoreApplication::processEvents();
        QVERIFY(markInView());
        // The mark lies 20,001 characters into its line, far beyond a 400-pixel view, so being
        // visible must have come from scrolling sideways.
        QVERIFY(editor.horizontalScrollBar()->value() > 0);
    }

    void noBreakSpaceIsNotASpace() {
        QPlainTextEdit editor;
        editor.setLineWrapMode(QPlainTextEdit::NoWrap);
        editor.setPlainText(QStringLiteral("x a b\ny a\u00A0b"));
        navigateToText(editor, QStringLiteral("a\u00A0b"));
        // If the two kinds of space matched each other, the first occurrence would be the plain "a
        // b" at 2.
        verifyOnlyRed(editor, 8, 11);
        QCOMPARE(editor.textCursor().position(), 6);
        navigateToText(editor, QStringLiteral("a b"));
        verifyOnlyRed(editor, 2, 5);
        QCOMPARE(editor.textCursor().position(), 0);
    }

    void multiCellSelectionEndsOnItsLastCell() {
        // Cells (0,3)..(1,5): the visit ends on (1,5), whose text alone is red.
        auto result = tavrik::test::makeResult({{"00:00:01", 1},
                                                {"00:00:02", 2},
                                                {"00:00:03", 3},
                                                {"00:00:04", 4},
                                                {"00:00:05", 5},
                                                {"00:00:06", 6},
                                                {"00:00:07", 7}});
        tavrik::ui::ResultsTable table;
        table.setResult(result, true);
        QPlainTextEdit editor;
        editor.setLineWrapMode(QPlainTextEdit::NoWrap);
        // Lines are 11 positions apart, which puts 00:00:07 at 44 to 52. 00:00:06 occurs at 33 and
        // again on the last line at 55, so stopping on a cell with that text would show in both
        // the mark and the caret.
        editor.setPlainText(
            QStringLiteral("00:00:01 a\n00:00:04 b\n00:00:05 c\n00:00:06 d\n00:00:07 e\n00:00:06"));
        // The text alone is passed on, without a place, so navigation falls back to searching for
        // it.
        QObject::connect(&table, &tavrik::ui::ResultsTable::navigateRequested, &editor,
                         [&editor](const QString& text) { navigateToText(editor, text); });
        auto* model = table.model();
        // index() takes the row first, so this selects rows 3 to 5 in columns 0 and 1. The cell
        // names in the comments put the column first.
        table.selectionModel()->select(QItemSelection(model->index(3, 0), model->index(5, 1)),
                                       QItemSelectionModel::ClearAndSelect);
        table.StringGrid1DblClick();
        // Cell (1,5) holds 00:00:07.
        verifyOnlyRed(editor, 44, 52);
        QCOMPARE(editor.textCursor().position(), 44);
    }

    void markFirstOccurrenceKeepsOtherColours() {
        QPlainTextEdit editor;
        editor.setLineWrapMode(QPlainTextEdit::NoWrap);
        editor.setPlainText(QStringLiteral("aa 12:00:30:25\nbb 12:00:30:25"));
        paint(*editor.document(), 15, 17, Qt::blue);
        navigateToText(editor, QStringLiteral("aa"));
        // This differs from navigateToText, which removes the earlier mark when the text is
        // absent. Here the result is false and the display stays as it was.
        QVERIFY(!markFirstOccurrence(editor, QStringLiteral("99:99")));
        QCOMPARE(colourAt(editor, 0), QColor(Qt::red));  // a failed mark leaves the earlier one
        QVERIFY(markFirstOccurrence(editor, QStringLiteral("12:00:30:25")));
        // The timecode covers 3 to 13 and the break is at 14, so these are the first and last
        // characters of the mark.
        for (int position : {3, 13}) {
            QCOMPARE(colourAt(editor, position), QColor(Qt::red));
        }
        QCOMPARE(colourAt(editor, 0), QColor(Qt::black));
        QCOMPARE(colourAt(editor, 15), QColor(Qt::blue));
        QCOMPARE(colourAt(editor, 18), QColor(Qt::black));
        // Found by search: the caret on the last line holding the text.
        QCOMPARE(editor.textCursor().position(), 15);
        // At its place: the second occurrence.
        QVERIFY(markFirstOccurrence(editor, QStringLiteral("12:00:30:25"), 18));
        // Place 18 is where the second timecode starts, after "bb " at 15. The mark moves there
        // from 3, while the caret keeps to the start of that same line.
        QCOMPARE(colourAt(editor, 18), QColor(Qt::red));
        QCOMPARE(colourAt(editor, 3), QColor(Qt::black));
        QCOMPARE(editor.textCursor().position(), 15);
    }
};

// Supplies main() with the application object that widgets need. The moc include after it has to
// stay, because a class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_MAIN(EditorNavigationTest)
#include "EditorNavigationTest.moc"
