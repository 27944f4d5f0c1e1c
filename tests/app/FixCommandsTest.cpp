// "Исправить…" in the window: the preview grouped by kind, "Применить" as
// one undo step that keeps the formats around each change and checks again,
// navigation to a proposal, and the kinds remembered in Settings.ini.
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTreeView>
#include <memory>

#include "AppFont.h"
#include "EditorText.h"
#include "FixCommands.h"
#include "FixDialog.h"
#include "FixModel.h"
#include "IniFile.h"
#include "MessageBoxes.h"
#include "ResultsTable.h"
#include "SourceEditor.h"
#include "WindowFixture.h"

using tavrik::FixKind;
using tavrik::app::FixDialog;
using tavrik::app::FixModel;

namespace {

// The characters of a document with their weight and colour, for
// comparing formats char by char.
QString formatsOf(const QTextDocument& document) {
    // Builds one line per block, with one bracket per run of equal format, so a changed weight or
    // colour shows up as a different string. A document whose text ends in a line break has a last
    // empty block, which adds one more bare newline.
    QString out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const bool bold = fragment.charFormat().fontWeight() >= QFont::Bold;
            // The three-argument arg() substitutes in a single pass, so a "%2" inside the
            // fragment's text would stay as it is. Chained calls would replace it.
            out += QStringLiteral("[%1%2|%3]")
                       .arg(bold ? QStringLiteral("b:") : QString(), fragment.text(),
                            fragment.charFormat().foreground().color().name());
        }
        out += QLatin1Char('\n');
    }
    return out;
}

}  // namespace

// QObject has to come first among the bases because moc requires it. Qt Test runs the private
// slots as tests, with init() and cleanup() around each one.
class FixCommandsTest : public QObject, public tavrik::test::WindowFixture {
    Q_OBJECT

    QStringList boxes_;

    // A document with a bold run that holds and borders double spaces, and
    // a character beyond the BMP before the changes.
    std::unique_ptr<QTextDocument> formattedDocument() {
        // The caller owns the document and hands it to replaceWholeText(). It holds three
        // stretches to correct: a double space in the plain run, one inside the bold run, and a
        // single space before the line break.
        auto document = std::make_unique<QTextDocument>();
        QTextCursor cursor(document.get());
        QTextCharFormat plain;
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        bold.setForeground(QColor(0, 0, 255));
        // The emoji is one character but two UTF-16 units, so from here on a column counted in
        // characters falls one behind a QTextCursor position.
        cursor.insertText(QStringLiteral("00:00:01 \U0001F600 Раз  "), plain);
        cursor.insertText(QStringLiteral("два  три"), bold);
        cursor.insertText(QStringLiteral(" \n00:00:05 Конец.\n"), plain);
        return document;
    }

    FixDialog* openPreview() {
        // trigger() returns with the preview still open, so the tests can work on it straight
        // away. The result is null when there was nothing to propose, so callers test it before
        // use.
        form_->fixCommands()->fixAction()->trigger();
        return form_->fixCommands()->preview();
    }

    void check() {
        // The spy must exist before the check starts, and wait() counts only signals that arrive
        // while its own event loop runs. A failed QVERIFY here leaves this helper alone, and the
        // calling test goes on.
        QSignalSpy finished(form_.get(), &tavrik::app::TForm1::checkFinished);
        form_->Button2Click();
        QVERIFY(finished.wait(30000));
    }

  private slots:
    void initTestCase() {
        tavrik::app::installApplicationFont();
        // Set once for the whole class. Boxes land in boxes_ as text, and init() empties the list
        // so that each test sees only its own.
        tavrik::app::setMessageBoxHook(
            [this](tavrik::app::BoxKind, const QString& text) { boxes_.append(text); });
    }
    void init() {
        boxes_.clear();
        makeFolder();
        openForm();
    }
    // Qt Test calls this after a failed test too, so a preview left open by an early return does
    // not reach the next test's window.
    void cleanup() { closeWindow(); }

    void previewGroupsByKind() {
        form_->editor()->replaceWholeText(formattedDocument());
        check();
        FixDialog* dialog = openPreview();
        QVERIFY(dialog != nullptr);
        QVERIFY(dialog->isVisible());
        const FixModel& model = *dialog->model();
        // The model has a top row for each kind, even one with no proposals, and the row number is
        // the enum's value. The index() calls below depend on both.
        QCOMPARE(model.rowCount(), static_cast<int>(tavrik::kFixKindCount));
        const QModelIndex doubles = model.index(static_cast<int>(FixKind::DoubleSpace), 0);
        const QModelIndex ends = model.index(static_cast<int>(FixKind::SpaceBeforeBreak), 0);
        const QModelIndex dashes = model.index(static_cast<int>(FixKind::Dash), 0);
        QCOMPARE(doubles.data().toString(), QStringLiteral("Двойные пробелы: 2"));
        QCOMPARE(model.rowCount(doubles), 2);
        QCOMPARE(model.rowCount(ends), 1);
        QCOMPARE(doubles.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
        // Kinds start with different ticks: double spaces are on and dashes are off, before
        // anything has been remembered in the settings.
        QCOMPARE(dashes.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
        const QModelIndex first = model.index(0, 0, doubles);
        // The place is line and column, both from 1, counted in characters: nine for the timecode
        // and its space, the emoji, a space and three letters make 14, so the double space starts
        // at column 15.
        QCOMPARE(first.data(FixModel::PlaceRole).toString(), QStringLiteral("1:15"));
        // Spaces are shown as middle dots. The proposal takes out the whole stretch of two and
        // puts one back.
        QCOMPARE(first.data(FixModel::RemovedRole).toString(), QStringLiteral("··"));
        QCOMPARE(first.data(FixModel::AddedRole).toString(), QStringLiteral("·"));
        QCOMPARE(first.data(FixModel::BeforeRole).toString(),
                 QStringLiteral("00:00:01 \U0001F600 Раз"));
        // Unticking one proposal leaves its kind ticked in part.
        QVERIFY(dialog->model()->setData(first, Qt::Unchecked, Qt::CheckStateRole));
        // The parent's state follows from its children: one of the two double spaces is still
        // ticked.
        QCOMPARE(doubles.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::PartiallyChecked);
        // Three proposals were ticked at first, two double spaces and one space before the break,
        // and one has just been unticked.
        QCOMPARE(dialog->model()->tickedFixes().size(), 2U);

        // Activating a proposal selects its stretch in the editor.
        const QModelIndex second = model.index(1, 0, doubles);
        // Emitting the view's signal directly stands for a double click or Enter on the row,
        // without depending on where the row is drawn.
        emit dialog->list()->activated(second);
        QCOMPARE(form_->editor()->textCursor().selectedText(), QStringLiteral("  "));
        // Editor positions count UTF-16 units from 0: the plain run fills 0 to 16 and "два" fills
        // 17 to 19, so the second double space starts at 20.
        QCOMPARE(form_->editor()->textCursor().selectionStart(), 20);  // the emoji counts two
        dialog->reject();
        // Rejecting clears the pointer at once, with no event loop run in between.
        QCOMPARE(form_->fixCommands()->preview(), nullptr);
    }

    void applyIsOneStepKeepingFormats() {
        form_->editor()->replaceWholeText(formattedDocument());
        check();
        // This reference is used through the apply, the undo and the redo, so the test counts on
        // them editing this same document and not putting another in its place.
        QTextDocument& document = *form_->editor()->document();
        const QString beforeText = document.toPlainText();
        const QString beforeFormats = formatsOf(document);
        FixDialog* dialog = openPreview();
        QVERIFY(dialog != nullptr);
        // Applying starts a new check by itself, so the spy is set up before the click.
        QSignalSpy rechecked(form_.get(), &tavrik::app::TForm1::checkFinished);
        QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
        QVERIFY(rechecked.wait(30000));
        // Only the kinds ticked by default are applied here, and they cover the three stretches of
        // formattedDocument().
        QCOMPARE(document.toPlainText(),
                 QStringLiteral("00:00:01 \U0001F600 Раз два три\n00:00:05 Конец.\n"));
        // The space between the runs stays plain, the one inside bold stays bold.
        QCOMPARE(formatsOf(document),
                 QStringLiteral("[00:00:01 \U0001F600 Раз |#000000][b:два три|#0000ff]\n"
                                "[00:00:05 Конец.|#000000]\n\n"));
        // The text was edited, yet the window ends in results mode, because the check that
        // followed the change has finished.
        QVERIFY(form_->inResultsMode());
        QVERIFY(document.isModified());

        // One undo takes it all back, text and formats alike.
        form_->editor()->undo();
        // Three separate places were changed, so a single undo() restores the text only if they
        // were grouped into one edit block.
        QCOMPARE(document.toPlainText(), beforeText);
        QCOMPARE(formatsOf(document), beforeFormats);
        form_->editor()->redo();
        QCOMPARE(document.toPlainText(),
                 QStringLiteral("00:00:01 \U0001F600 Раз два три\n00:00:05 Конец.\n"));
    }

    void commandIsInBothMenusWithItsKey() {
        QAction* fix = form_->fixCommands()->fixAction();
        QCOMPARE(fix->text(), QStringLiteral("Исправить…"));
        QCOMPARE(fix->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
        // The menu is made anew for the caller, who has to delete it. The action in it belongs to
        // the window and outlives it.
        const std::unique_ptr<QMenu> menu(form_->editor()->createContextMenu(QPoint(1, 1)));
        QVERIFY(menu->actions().contains(fix));
        // The double space matters: without a proposal the shortcut below would bring up a message
        // box and no preview.
        form_->editor()->setPlainText(QStringLiteral("00:00:01 Раз.\n00:00:02 Два  три.\n"));
        check();
        QVERIFY(form_->resultsTable()->popupMenu()->actions().contains(fix));
        // The key opens the preview from the editor.
        QTest::keyClick(form_->editor(), Qt::Key_R, Qt::ControlModifier);
        QVERIFY(form_->fixCommands()->preview() != nullptr);
        form_->fixCommands()->preview()->reject();
    }

    // The likely typo of the last check, offered unticked; once the text is
    // edited the check no longer speaks for it and the typo is not offered.
    void typoOfTheLastCheck() {
        form_->editor()->setPlainText(
            QStringLiteral("01:01:50 а.\n10:02:03 б.\n01:02:10 в.\n01:02:40 г.\n"));
        check();
        FixDialog* dialog = openPreview();
        QVERIFY(dialog != nullptr);
        const FixModel& model = *dialog->model();
        // 10:02:03 is out of order between 01:01:50 and 01:02:10. With its first two fields
        // changed to 01:02 it becomes 01:02:03, which fits between them.
        const QModelIndex typos = model.index(static_cast<int>(FixKind::Typo), 0);
        QCOMPARE(typos.data().toString(), QStringLiteral("Вероятная опечатка в тайм-коде: 1"));
        QCOMPARE(typos.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
        const QModelIndex typo = model.index(0, 0, typos);
        QCOMPARE(typo.data(FixModel::RemovedRole).toString(), QStringLiteral("10:02:03"));
        QCOMPARE(typo.data(FixModel::AddedRole).toString(), QStringLiteral("01:02:03"));
        // Setting the tick of the kind's row ticks the proposals under it. The typo starts
        // unticked, so accept() would otherwise leave it alone.
        QVERIFY(dialog->model()->setData(typos, Qt::Checked, Qt::CheckStateRole));
        QSignalSpy rechecked(form_.get(), &tavrik::app::TForm1::checkFinished);
        dialog->accept();
        QVERIFY(rechecked.wait(30000));
        QCOMPARE(form_->editor()->toPlainText(),
                 QStringLiteral("01:01:50 а.\n01:02:03 б.\n01:02:10 в.\n01:02:40 г.\n"));

        // The same text again, so the edit made after the check is the only difference from the
        // first half.
        form_->editor()->setPlainText(
            QStringLiteral("01:01:50 а.\n10:02:03 б.\n01:02:10 в.\n01:02:40 г.\n"));
        check();
        // A cursor of its own edits the document directly and leaves the lines with the timecodes
        // as they were. Even such an addition makes the results stale.
        QTextCursor cursor(form_->editor()->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("д."));
        QVERIFY(form_->resultsStale());
        QCOMPARE(openPreview(), nullptr);
        // The comparison is with the whole list, so it also shows that the first half of the test
        // raised no box.
        QCOMPARE(boxes_, QStringList{QStringLiteral("Исправлять нечего.")});
    }

    void nothingToFixSaysSo() {
        form_->editor()->setPlainText(QStringLiteral("00:00:01 Раз.\n00:00:02 Два.\n"));
        check();
        QCOMPARE(openPreview(), nullptr);
        QCOMPARE(boxes_, QStringList{QStringLiteral("Исправлять нечего.")});
    }

    // A text changed behind the preview is not corrected by stale places.
    void changedTextIsNotCorrected() {
        form_->editor()->setPlainText(QStringLiteral("a  b\n"));
        // The proposals and the text they were made from go to apply() together, which lets it
        // tell that the editor now holds something else.
        const std::string text = tavrik::ui::editorCheckText(*form_->editor()->document());
        const auto fixes = tavrik::proposeFixes(text, {});
        // The double space moves from offset 1 to offset 2. Replacing two characters at the old
        // place would swallow the "b" and give "a  c".
        form_->editor()->setPlainText(QStringLiteral("ab  c\n"));
        QVERIFY(!form_->fixCommands()->apply(text, fixes));
        QCOMPARE(form_->editor()->toPlainText(), QStringLiteral("ab  c\n"));
    }

    void kindsAreRemembered() {
        form_->editor()->setPlainText(QStringLiteral("00:00:01 Раз  - два \n00:00:05 Три.\n"));
        check();
        FixDialog* dialog = openPreview();
        QVERIFY(dialog != nullptr);
        FixModel* model = dialog->model();
        model->setData(model->index(static_cast<int>(FixKind::SpaceBeforeBreak), 0), Qt::Unchecked,
                       Qt::CheckStateRole);
        // The text has no quotes, so this ticks a kind without proposals: the choice is kept per
        // kind, whatever the document holds.
        model->setData(model->index(static_cast<int>(FixKind::Quotes), 0), Qt::Checked,
                       Qt::CheckStateRole);
        dialog->accept();
        // The settings are written here, so the file can be read while the window object still
        // exists.
        form_->FormDestroy();
        const tavrik::IniFile ini(iniPath());
        const QString section = QStringLiteral("Fixes");
        // Each default passed is the opposite of the expected value, so a missing key fails the
        // comparison.
        QCOMPARE(ini.readBool(section, QStringLiteral("double-space"), false), true);
        QCOMPARE(ini.readBool(section, QStringLiteral("space-before-break"), true), false);
        QCOMPARE(ini.readBool(section, QStringLiteral("quotes"), false), true);
        QCOMPARE(ini.readBool(section, QStringLiteral("dash"), true), false);

        // A new window starts with them.
        form_.reset();
        openForm();
        form_->editor()->setPlainText(QStringLiteral("00:00:01 Раз  - два \n00:00:05 Три.\n"));
        check();
        // The old dialog and model went with the first window, so both pointers are taken again
        // before use.
        dialog = openPreview();
        QVERIFY(dialog != nullptr);
        model = dialog->model();
        // The lambda copies the model pointer, so it has to be created after the pointer is
        // renewed.
        const auto state = [model](FixKind kind) {
            return model->index(static_cast<int>(kind), 0)
                .data(Qt::CheckStateRole)
                .value<Qt::CheckState>();
        };
        QCOMPARE(state(FixKind::DoubleSpace), Qt::Checked);
        QCOMPARE(state(FixKind::SpaceBeforeBreak), Qt::Unchecked);
        QCOMPARE(state(FixKind::Quotes), Qt::Checked);
        QCOMPARE(state(FixKind::Dash), Qt::Unchecked);
        dialog->reject();
    }

    // Without the preview used, Settings.ini gets no [Fixes] section.
    void settingsUntouchedWithoutPreview() {
        form_->FormDestroy();
        QFile file(iniPath());
        // Opening the file has to succeed first: a missing Settings.ini must not pass for one
        // without the section.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("[Fixes]"));
    }
};

// The test makes its own main(). The .moc file is included below because a Q_OBJECT class declared
// in a .cpp file needs its meta-object code in the same unit.
QTEST_MAIN(FixCommandsTest)
#include "FixCommandsTest.moc"
