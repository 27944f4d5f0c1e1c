// The editor side of the navigation: the document/engine text bridge, the
// red mark, the caret on the last displayed line holding the text.
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextLayout>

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
// character format): its own foreground, or the editor's text colour.
QList<QPair<int, QColor>> colours(const QPlainTextEdit& editor) {
    QList<QPair<int, QColor>> out;
    for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QBrush brush = fragment.charFormat().foreground();
            const QColor colour = fragment.charFormat().hasProperty(QTextFormat::ForegroundBrush)
                                      ? brush.color()
                                      : editor.palette().color(QPalette::Text);
            for (int i = 0; i < fragment.length(); ++i) {
                out.append({fragment.position() + i, colour});
            }
        }
    }
    return out;
}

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

class EditorNavigationTest : public QObject {
    Q_OBJECT

  private slots:
    void searchAndCheckTextKeepNoBreakSpaces() {
        QTextDocument document;
        document.setPlainText(QStringLiteral("а\u00A0б\nв«г»\n\nд"));
        QTextCursor cursor(&document);
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QString(QChar::LineSeparator) + QStringLiteral("е"));
        QCOMPARE(editorSearchText(document), QStringLiteral("а\u00A0б\nв«г»\n\nд\nе"));
        QCOMPARE(editorSearchText(document).size(), document.characterCount() - 1);
        QCOMPARE(editorCheckText(document), std::string("а\u00A0б\r\nв«г»\r\n\r\nд\r\nе"));
        QCOMPARE(editorCheckText(QTextDocument()), std::string());
        QCOMPARE(toEditorText(QStringLiteral("a.\r\nb\r\n")), QStringLiteral("a.\nb\n"));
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
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QString paragraph;
        for (int i = 0; i < 40; ++i) {
            paragraph += QStringLiteral("word%1 ").arg(i);
        }
        paragraph += QStringLiteral("target");
        editor.setPlainText(QStringLiteral("first target\n") + paragraph + QStringLiteral("\nend"));
        navigateToText(editor, QStringLiteral("target"));

        verifyOnlyRed(editor, 6, 12);
        const QTextBlock block = editor.document()->findBlockByNumber(1);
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
        QCOMPARE(cursor.selectionStart(), from);
        QCOMPARE(cursor.selectionEnd(), to);
    }

    void everyLocatorSnippetIsFound() {
        // Brackets followed by five characters and a break: their snippets
        // end on the break's CR. Every snippet taken from the text is found.
        QPlainTextEdit editor;
        editor.setLineWrapMode(QPlainTextEdit::NoWrap);
        editor.setPlainText(QStringLiteral("00:00:01 ab (cdefg\nx (12345\n00:00:02."));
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
            QCOMPARE(editor.textCursor().selectedText().size(), snippet.size());
            ++found;
        }
        QCOMPARE(found, 2);
    }

    void absentOrEmptyTextOnlyBlackens_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("absent") << QStringLiteral("zzz");
        QTest::newRow("empty") << QString();
        QTest::newRow("case differs") << QStringLiteral("LINE");
    }

    void absentOrEmptyTextOnlyBlackens() {
        QFETCH(QString, text);
        QPlainTextEdit editor;
        editor.setPlainText(numberedLines(5, {}));
        // Stretches of other colours, some with black between them, some not.
        const std::pair<int, int> painted[] = {{2, 5}, {5, 9}, {20, 24}, {30, 40}};
        for (const auto& [from, to] : painted) {
            QTextCursor cursor(editor.document());
            cursor.setPosition(from);
            cursor.setPosition(to, QTextCursor::KeepAnchor);
            QTextCharFormat format;
            format.setForeground(from == 20 ? QColor(Qt::black) : QColor(Qt::blue));
            cursor.mergeCharFormat(format);
        }
        navigateToText(editor, QStringLiteral("line 3"));
        navigateToText(editor, text);
        verifyOnlyRed(editor, 0, 0);
        QCOMPARE(editor.textCursor().position(), 0);
        QVERIFY(!editor.textCursor().hasSelection());
    }

    void noBreakSpaceIsNotASpace() {
        QPlainTextEdit editor;
        editor.setLineWrapMode(QPlainTextEdit::NoWrap);
        editor.setPlainText(QStringLiteral("x a b\ny a\u00A0b"));
        navigateToText(editor, QStringLiteral("a\u00A0b"));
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
        table.setResult(result, true, 60);
        QPlainTextEdit editor;
        editor.setLineWrapMode(QPlainTextEdit::NoWrap);
        editor.setPlainText(
            QStringLiteral("00:00:01 a\n00:00:04 b\n00:00:05 c\n00:00:06 d\n00:00:07 e\n00:00:06"));
        QObject::connect(&table, &tavrik::ui::ResultsTable::navigateRequested, &editor,
                         [&editor](const QString& text) { navigateToText(editor, text); });
        auto* model = table.model();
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
        navigateToText(editor, QStringLiteral("aa"));
        QVERIFY(!markFirstOccurrence(editor, QStringLiteral("99:99")));
        verifyOnlyRed(editor, 0, 2);
        QVERIFY(markFirstOccurrence(editor, QStringLiteral("12:00:30:25")));
        for (int position : {0, 1, 3, 13}) {
            QCOMPARE(colourAt(editor, position), QColor(Qt::red));
        }
        QCOMPARE(colourAt(editor, 2), QColor(Qt::black));
        QCOMPARE(colourAt(editor, 18), QColor(Qt::black));
        QCOMPARE(editor.textCursor().position(), 15);
    }
};

QTEST_MAIN(EditorNavigationTest)
#include "EditorNavigationTest.moc"
