// The window's file commands: Open (Ctrl+O, a program argument, a dropped
// file), saving the text, F5 "Проверить снова", the unsaved-changes question
// and the window title. Dialogs and boxes answer through their hooks.
#include <sys/resource.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <csignal>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>

#include "AppFont.h"
#include "DocumentCommands.h"
#include "DocumentReading.h"
#include "DocumentWriter.h"
#include "FileDialogs.h"
#include "MessageBoxes.h"
#include "PackageFiles.h"
#include "ResultsModel.h"
#include "ResultsTable.h"
#include "SourceEditor.h"
#include "TForm1.h"
#include "WindowFixture.h"

using tavrik::app::BoxKind;
using tavrik::app::DocumentCommands;
using tavrik::app::SaveAnswer;
using tavrik::app::SaveTarget;
using tavrik::app::TForm1;
using tavrik::documents::SaveFormat;

namespace {

// What the editor holds in a fresh window and again after a reset. Tests compare text() with it
// exactly to tell that a reset took place or that an undo went back to the very start.
const QString kPlaceholder = QStringLiteral("Вставьте сюда текст документа.");
// Three rising timecodes, so a check of it completes with a backward count of 0. Appending
// 00:01:00 after the last one, 00:01:30, gives four timecodes and one step backwards.
const QString kChecked = QStringLiteral("00:00:10 Первый.\n00:01:00 Второй.\n00:01:30 Конец.");

using tavrik::test::fileBytes;
using tavrik::test::writeFile;

}  // namespace

// Drives the real window by keys, clicks and events, while hooks answer in place of dialogs, boxes
// and the save question. A test first sets openAnswer_, saveAnswer_ or answers_, then acts, then
// reads boxes_, questions_ and saveDialogs_ to learn what the window asked or said. init() gives
// each test a new folder and clears these members, so no answer carries over; openForm() comes
// after it, in the test itself.
class DocumentCommandsTest : public QObject, private tavrik::test::WindowFixture {
    Q_OBJECT

  private:
    // Texts of the message boxes since init(), filled by the hook. An empty list is how a test
    // proves that the window had nothing to complain about.
    std::vector<QString> boxes_;
    std::vector<QString> questions_;
    // Answers to the save question, used up from the front, one for each question. When none is
    // left the hook answers Cancel.
    std::deque<SaveAnswer> answers_;
    // The name the Open dialog returns. It stays set after use, so a second Ctrl+O would open the
    // same file; as init() leaves it, it stands for a cancelled dialog.
    QString openAnswer_;
    // Target the Save dialog returns, file and format together; without a value the dialog counts
    // as cancelled. It is not used up, so it answers later saves of the same test too.
    std::optional<SaveTarget> saveAnswer_;
    // Tells a save in place from one that asked for a name: the count stays the same when the text
    // went straight to its file.
    int saveDialogs_ = 0;

    QString path(const char* name) const { return dir_->filePath(QString::fromUtf8(name)); }
    DocumentCommands* documents() const { return form_->documents(); }
    QString text() const { return form_->editor()->toPlainText(); }

    // The key goes to whichever widget has the focus, not to the editor by name, so shortcuts are
    // tried from where the user would be. focusWidget() is null when the application has no focus,
    // so the window must be active first.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
    }
    // Meant for a window in input mode: in results mode the wait would be over at once. When the
    // wait fails, QTRY_VERIFY leaves this helper alone and the calling test runs on.
    void check() {
        QTest::mouseClick(form_->findChild<QPushButton*>("Button2"), Qt::LeftButton);
        QTRY_VERIFY(form_->inResultsMode());
    }
    void clickReset() {
        QTest::mouseClick(form_->findChild<QPushButton*>("Button3"), Qt::LeftButton);
    }
    // Opens `name` holding `content` through Ctrl+O.
    void openThroughDialog(const char* name, const QByteArray& content) {
        // The file has to be on disk before the key press, because the hook answers at once and
        // the window goes on to read the file.
        writeFile(path(name), content);
        openAnswer_ = path(name);
        key(Qt::Key_O, Qt::ControlModifier);
    }
    // A paste over the whole text, as Ctrl+V over the selected placeholder.
    void pasteWhole(const QString& pasted) {
        // Goes the way of a paste on purpose: setPlainText() would clear the undo history, which
        // the undo tests need, while a paste can be taken back with one undo.
        QMimeData mime;
        mime.setText(pasted);
        QVERIFY(form_->editor()->replaceWholeText(mime));
    }
    // An edit through a text cursor is an ordinary undoable change, so it marks the text as
    // changed by the user and comes back with a single undo. It works in results mode as well.
    void typeAtEnd(const QString& typed) {
        QTextCursor cursor = form_->editor()->textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(typed);
        form_->editor()->setTextCursor(cursor);
    }

  private slots:
    // Installed once for the whole run. The lambdas read the members when they are called, so a
    // test changes an answer by setting a member and never touches the hooks.
    void initTestCase() {
        tavrik::app::installApplicationFont();
        tavrik::app::setMessageBoxHook(
            [this](BoxKind, const QString& text) { boxes_.push_back(text); });
        tavrik::app::setOpenDialogHook([this] { return openAnswer_; });
        tavrik::app::setSaveDialogHook([this](const QString&) {
            ++saveDialogs_;
            return saveAnswer_;
        });
        tavrik::app::setSaveQuestionHook([this](const QString& question) {
            // Recorded before the answer is chosen, so a question nobody expected is still
            // counted.
            questions_.push_back(question);
            // An unexpected question gets Cancel, which leaves text and file as they are, so the
            // test fails on its comparisons and does not lose the text first.
            if (answers_.empty()) {
                return SaveAnswer::Cancel;
            }
            const SaveAnswer answer = answers_.front();
            answers_.pop_front();
            return answer;
        });
    }
    // The lambdas hold a pointer to this test object, so they are taken out before it goes.
    void cleanupTestCase() {
        tavrik::app::setMessageBoxHook({});
        tavrik::app::setOpenDialogHook({});
        tavrik::app::setSaveDialogHook({});
        tavrik::app::setSaveQuestionHook({});
    }
    void init() {
        // Comes first because path() asks dir_ for its names.
        makeFolder();
        boxes_.clear();
        questions_.clear();
        answers_.clear();
        openAnswer_.clear();
        saveAnswer_.reset();
        saveDialogs_ = 0;
    }
    void cleanup() {
        // With an empty queue the hook would say Cancel, and a window with unsaved changes refuses
        // to close on that. Eight answers are more than one closing needs.
        answers_.assign(8, SaveAnswer::No);  // nothing left to ask at the end
        closeWindow();
    }

    void openReplacesTheTextAndNamesTheFile() {
        openForm();
        // The CRLF must become a single line break, while the double space and the tab must come
        // through untouched.
        openThroughDialog("интервью.txt", "00:00:01  Раз.\r\n00:00:05\tДва.");
        QVERIFY(boxes_.empty());
        QCOMPARE(text(), QStringLiteral("00:00:01  Раз.\n00:00:05\tДва."));
        QCOMPARE(documents()->filePath(), path("интервью.txt"));
        // Qt shows its modified mark in place of [*], but windowTitle() returns the marker as it
        // was set. The title is therefore the same for a changed text, and isWindowModified() is
        // checked separately.
        QCOMPARE(form_->windowTitle(), QStringLiteral("Tavrik — интервью.txt[*]"));
        QVERIFY(!form_->isWindowModified());
        QVERIFY(!form_->inResultsMode());
        // One undo brings back what the open replaced.
        form_->editor()->undo();
        QCOMPARE(text(), kPlaceholder);
    }

    // Undo of an Open brings back the text from before with its own file
    // (or none): title, save target and the question follow the text shown.
    void undoOfAnOpenBringsBackTheFileBefore() {
        openForm();
        openThroughDialog("a.txt", "00:00:01 Раз.");
        typeAtEnd(QStringLiteral(" правка"));
        QVERIFY(documents()->hasUnsavedChanges());
        // The typed words are unsaved, so the next Open asks; with an empty queue it would be
        // cancelled and b.html never opened.
        answers_.assign(1, SaveAnswer::No);
        openThroughDialog("b.html", "<p>b</p>");
        QCOMPARE(documents()->filePath(), path("b.html"));

        form_->editor()->undo();  // back to a.txt, with its unsaved change
        QCOMPARE(text(), QStringLiteral("00:00:01 Раз. правка"));
        QCOMPARE(documents()->filePath(), path("a.txt"));
        QCOMPARE(documents()->fileFormat(), tavrik::documents::SaveFormat::TextUtf8);
        QCOMPARE(form_->windowTitle(), QStringLiteral("Tavrik — a.txt[*]"));
        // The mark returns with the text: what is shown again differs from a.txt on disk by the
        // typed words.
        QVERIFY(form_->isWindowModified());

        form_->editor()->redo();  // b.html again, unchanged
        QCOMPARE(text(), QStringLiteral("b"));
        QCOMPARE(documents()->filePath(), path("b.html"));
        QCOMPARE(documents()->fileFormat(), tavrik::documents::SaveFormat::Html);
        QCOMPARE(form_->windowTitle(), QStringLiteral("Tavrik — b.html[*]"));
        QVERIFY(!form_->isWindowModified());

        // Back to before the first open: a pasted text, no file, no question.
        form_->editor()->undo();
        // The undo before this one took back the opening of b.html; this one takes back the typed
        // words, and the next one the opening of a.txt.
        form_->editor()->undo();
        form_->editor()->undo();
        QCOMPARE(text(), kPlaceholder);
        QCOMPARE(documents()->filePath(), QString());
        QCOMPARE(form_->windowTitle(), QStringLiteral("Tavrik"));
        QVERIFY(!documents()->hasUnsavedChanges());
    }

    void openDocxKeepsItsFormats() {
        openForm();
        QTextDocument saved;
        QTextCursor cursor(&saved);
        cursor.insertText(QStringLiteral("00:00:01 "));
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        cursor.insertText(QStringLiteral("жирно"), bold);
        // The test file is made with the application's own writer, so the test covers the way out
        // to .docx and back.
        tavrik::documents::saveDocument(saved, path("f.docx"), SaveFormat::Docx);
        openAnswer_ = path("f.docx");
        key(Qt::Key_O, Qt::ControlModifier);
        QVERIFY(boxes_.empty());
        QCOMPARE(text(), QStringLiteral("00:00:01 жирно"));
        QTextCursor at(form_->editor()->document());
        // charFormat() describes the character before the cursor. The plain "00:00:01 " fills
        // positions 0 to 8 and the bold word starts at 9, so position 11 reads its second letter
        // and position 2 reads a digit of the timecode.
        at.setPosition(11);
        QCOMPARE(at.charFormat().fontWeight(), int(QFont::Bold));
        at.setPosition(2);
        QVERIFY(at.charFormat().fontWeight() != int(QFont::Bold));
        QCOMPARE(documents()->fileFormat(), SaveFormat::Docx);
    }

    void oldFormatsAreRefusedByName() {
        openForm();
        openThroughDialog("old.rtf", "{\\rtf1\\ansi text}");
        QCOMPARE(boxes_.size(), 1u);
        // A bare refusal is not enough: the message has to name .docx.
        QVERIFY2(boxes_[0].contains(QStringLiteral(".docx")), qPrintable(boxes_[0]));
        QCOMPARE(text(), kPlaceholder);
    }

    void openInResultsModeResetsFirst() {
        openForm();
        form_->editor()->setPlainText(kChecked);
        check();
        openThroughDialog("b.txt", "новый текст");
        QVERIFY(!form_->inResultsMode());
        QVERIFY(form_->findChild<QPushButton*>("Button2")->isVisible());
        // The table must let go of the old result too, or it would show rows for a text that is
        // gone.
        QVERIFY(form_->resultsTable()->resultsModel()->result() == nullptr);
        QCOMPARE(text(), QStringLiteral("новый текст"));
        // In the format a paste over the placeholder the reset puts in gives.
        QTextCursor at(form_->editor()->document());
        at.setPosition(1);
        // Copied before the reset, which replaces the text the cursor stands in. Both readings
        // take the first character, so the opened text and the placeholder are compared like with
        // like.
        const QTextCharFormat opened = at.charFormat();
        form_->resetToInputMode();
        at = QTextCursor(form_->editor()->document());
        at.setPosition(1);
        QCOMPARE(opened, at.charFormat());
    }

    void failedOpenKeepsTheText() {
        openForm();
        form_->editor()->setPlainText(kChecked);
        check();
        // This name is never written to the folder, so reading fails. Text, results mode and title
        // must all survive, which means that nothing may be reset until the file has been read.
        openAnswer_ = path("нет такого.txt");
        key(Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(boxes_.size(), 1u);
        QVERIFY2(boxes_[0].contains(QStringLiteral("нет такого.txt")), qPrintable(boxes_[0]));
        QCOMPARE(text(), kChecked);
        QVERIFY(form_->inResultsMode());
        QCOMPARE(form_->windowTitle(), QStringLiteral("Tavrik"));
    }

    // The window tells the readers' reasons and warnings in Russian.
    void openMessagesAreRussian_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");  // null: no such file
        QTest::addColumn<QString>("expected");
        QTest::newRow("no such file")
            << "нет.txt" << QByteArray() << "(нет такого файла или папки)";
        // The timecode and its space are nine bytes, so the first byte that breaks UTF-8 stands in
        // column 10: 0xcf opens a two-byte sequence, and 0xf0 cannot continue it.
        QTest::newRow("windows-1251")
            << "1251.txt" << QByteArray("00:00:01 \xcf\xf0\xe8\xe2\xe5\xf2")
            << "текст не в UTF-8 (первый неверный байт — строка 1, "
               "столбец 10), прочитан как windows-1251";
        // The expected text stops at the bracket, so the detail that follows it is left open.
        QTest::newRow("not a zip")
            << "x.docx" << QByteArray("not a zip at all") << "не читается как zip-архив (";
        QTest::newRow("subtitle block without timing")
            << "cues.srt"
            << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nПривет.\n\nпросто строка\n")
            << "блок без строки времени — не субтитр, оставлен как текст: строка 5";
    }
    void openMessagesAreRussian() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        openForm();
        // isNull() and not isEmpty(): a null array means that no file is made, while an empty
        // array that is not null would still create an empty file.
        if (!content.isNull()) {
            writeFile(path(name.toUtf8().constData()), content);
        }
        openAnswer_ = path(name.toUtf8().constData());
        key(Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(boxes_.size(), 1u);
        QVERIFY2(boxes_[0].contains(expected), qPrintable(boxes_[0]));
        // Finding the Russian text does not rule out that the reader's English words stand beside
        // it, so these are looked for as well.
        for (const char* english :
             {"No such", "not UTF-8", "read as", "zip archive", "subtitle", "kept as"}) {
            QVERIFY2(!boxes_[0].contains(QLatin1String(english)), qPrintable(boxes_[0]));
        }
    }

    // Only regular files open: a FIFO with no writer (made here) is refused
    // at once with a message, not waited on; the text stays.
    void specialFilesAreNotOpened() {
        openForm();
        form_->editor()->setPlainText(kChecked);
        // Mode 0600 lets the owner read it, so a refusal comes from the kind of file and not from
        // its permissions. encodeName() turns the name into the bytes the system call takes.
        QCOMPARE(::mkfifo(QFile::encodeName(path("fifo.txt")).constData(), 0600), 0);
        openAnswer_ = path("fifo.txt");
        key(Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(boxes_.size(), 1u);
        QVERIFY2(boxes_[0].contains(QStringLiteral("«%1» — не файл").arg(path("fifo.txt"))),
                 qPrintable(boxes_[0]));
        QCOMPARE(text(), kChecked);
    }

    void cancelledDialogChangesNothing() {
        openForm();
        form_->editor()->setPlainText(QStringLiteral("мой текст"));
        // init() cleared openAnswer_, so the hook returns no name. That must count as a cancelled
        // dialog and not as a file that could not be read, which would bring up a box.
        key(Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(text(), QStringLiteral("мой текст"));
        QVERIFY(boxes_.empty());
    }

    void droppedFileOpens() {
        openForm();
        writeFile(path("drop.txt"), "брошенный текст");
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path("drop.txt"))});
        // In a scroll area such as the editor the viewport receives drag and drop, so the events
        // go there and not to the editor itself.
        QWidget* viewport = form_->editor()->viewport();
        const QPoint at = viewport->rect().center();
        // The enter event comes before the drop, as in a real drag, and must be accepted for a
        // drop to follow. Both events only point to the mime data, so it has to outlive them.
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        QVERIFY(drop.isAccepted());
        // Waited for, because the file may be opened after the drop event has already returned.
        QTRY_COMPARE(text(), QStringLiteral("брошенный текст"));
        QCOMPARE(documents()->filePath(), path("drop.txt"));
    }

    void dropOfPlainTextIsLeftToTheEditor() {
        openForm();
        QMimeData mime;
        mime.setText(QStringLiteral("просто текст"));
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Called through QObject, where eventFilter() is public, and still reaches the override.
        // False means that the event goes on to the editor, which then handles plain text itself.
        QVERIFY(
            !static_cast<QObject*>(documents())->eventFilter(form_->editor()->viewport(), &enter));
    }

    void checkAgainKeepsTheTextAndRenewsTheResults() {
        openForm();
        form_->editor()->setPlainText(kChecked);
        check();
        QCOMPARE(form_->backwardCount(), 0);
        // Kept for the comparison of addresses below and not to be dereferenced, since a new check
        // replaces the table.
        auto* oldTable = form_->resultsTable();
        // The user fixes the text in place: a timecode now goes backwards.
        typeAtEnd(QStringLiteral("\n00:01:00 Назад."));
        const QString edited = text();
        key(Qt::Key_F5);
        QTRY_VERIFY(form_->inResultsMode());
        // Results mode may still be that of the earlier check, so the count is waited for as well:
        // it was 0 and becomes 1 once the new check is in.
        QTRY_COMPARE(form_->backwardCount(), 1);
        QCOMPARE(text(), edited);
        QVERIFY(form_->resultsTable() != oldTable);
        QCOMPARE(form_->resultsTable()->resultsModel()->result()->timecodeCount(), 4u);
        QVERIFY(boxes_.empty());
    }

    void checkAgainWithTooFewTimecodesStopsAndKeepsTheText() {
        openForm();
        form_->editor()->setPlainText(kChecked);
        check();
        form_->editor()->setPlainText(QStringLiteral("без тайм-кодов"));
        form_->checkAgain();
        QTRY_COMPARE(boxes_.size(), 1u);
        // The failed check leaves results mode but must not put the placeholder in: the user's
        // text has to stay for correction.
        QTRY_VERIFY(!form_->inResultsMode());
        QCOMPARE(text(), QStringLiteral("без тайм-кодов"));
    }

    void checkAgainDoesNothingInInputMode() {
        openForm();
        form_->editor()->setPlainText(kChecked);
        key(Qt::Key_F5);
        QVERIFY(!form_->inResultsMode());
        QVERIFY(boxes_.empty());
    }

    void saveWithoutAFileAsksWhereAndThenSavesInPlace() {
        openForm();
        form_->editor()->setPlainText(QStringLiteral("раз\nдва"));
        saveAnswer_ = SaveTarget{path("out.txt"), SaveFormat::TextUtf8};
        key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(saveDialogs_, 1);
        // Line breaks go to disk as CRLF, and the exact comparison also rules out a byte order
        // mark or an added final line break.
        QCOMPARE(fileBytes(path("out.txt")), QStringLiteral("раз\r\nдва").toUtf8());
        QCOMPARE(form_->windowTitle(), QStringLiteral("Tavrik — out.txt[*]"));
        QVERIFY(!form_->isWindowModified());

        typeAtEnd(QStringLiteral("!"));
        QVERIFY(form_->isWindowModified());
        key(Qt::Key_S, Qt::ControlModifier);
        // The count is still 1: after the first save the text has a file, so Ctrl+S writes there
        // without asking.
        QCOMPARE(saveDialogs_, 1);
        QCOMPARE(fileBytes(path("out.txt")), QStringLiteral("раз\r\nдва!").toUtf8());
        QVERIFY(!form_->isWindowModified());

        // Ctrl+Shift+S always asks, and the text then belongs to the new file.
        saveAnswer_ = SaveTarget{path("copy.docx"), SaveFormat::Docx};
        key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(saveDialogs_, 2);
        // A .docx is a zip archive, and those begin with "PK"; this shows that the chosen format
        // was written and not just the name.
        QVERIFY(fileBytes(path("copy.docx")).startsWith("PK"));
        QCOMPARE(documents()->filePath(), path("copy.docx"));
        QCOMPARE(documents()->fileFormat(), SaveFormat::Docx);
    }

    void failedSaveSaysWhyAndKeepsTheOldFile() {
        openForm();
        openThroughDialog("old.txt", "старый");
        // This letter has no place in windows-1251, so the save below must fail while encoding.
        typeAtEnd(QStringLiteral("ā"));
        saveAnswer_ = SaveTarget{path("old.txt"), SaveFormat::TextWindows1251};
        key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(boxes_.size(), 1u);
        QVERIFY2(boxes_[0].contains(QStringLiteral("«ā» (U+0101)")), qPrintable(boxes_[0]));
        // The target is the opened file itself, so its old bytes prove that it was not emptied or
        // half written before the error showed.
        QCOMPARE(fileBytes(path("old.txt")), QByteArray("старый"));
        QVERIFY(form_->isWindowModified());
        // A failed save must not take over the target's format, or the next Ctrl+S would try
        // windows-1251 again.
        QCOMPARE(documents()->fileFormat(), SaveFormat::TextUtf8);
    }

    // A save whose writes fail (here the file size limit, as a full disk
    // would) shows why and keeps the old file, its name and the `*`, in
    // every format.
    void saveThatCannotBeWrittenKeepsTheOldFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("format");
        QTest::newRow("txt") << "old.txt" << int(SaveFormat::TextUtf8);
        QTest::newRow("1251") << "old.txt" << int(SaveFormat::TextWindows1251);
        QTest::newRow("docx") << "old.docx" << int(SaveFormat::Docx);
        QTest::newRow("odt") << "old.odt" << int(SaveFormat::Odt);
        QTest::newRow("html") << "old.html" << int(SaveFormat::Html);
    }

    void saveThatCannotBeWrittenKeepsTheOldFile() {
        QFETCH(QString, name);
        QFETCH(int, format);
        openForm();
        const QByteArray old = "00:00:10 Первый абзац.\r\n00:00:20 Второй абзац, и конец.";
        writeFile(path("old.txt"), old);
        openAnswer_ = path("old.txt");
        key(Qt::Key_O, Qt::ControlModifier);
        // The file has one CRLF, which the editor holds as a single line break, hence one byte
        // less. It confirms that the whole file was read.
        QCOMPARE(text().toUtf8().size(), old.size() - 1);
        // Puts an old file under the target's name for the other formats. For old.txt the copy
        // finds its target already there and does nothing.
        QFile::copy(path("old.txt"), dir_->filePath(name));
        // 300 letters take 600 bytes in UTF-8 and 300 in windows-1251, both well over the limit of
        // 128 bytes set below.
        typeAtEnd(QString(300, u'ж'));
        saveAnswer_ = SaveTarget{dir_->filePath(name), static_cast<SaveFormat>(format)};

        rlimit limit{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &limit), 0);
        // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that
        // the application can report.
        const auto handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = limit;
        // Only the soft limit is lowered; with the hard one untouched, the process may raise it
        // again afterwards.
        small.rlim_cur = 128;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // The limit holds for the whole process, so it covers just this key press. It is lifted
        // before the comparisons, which leave the test at the first mismatch.
        key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, handler);

        QCOMPARE(boxes_.size(), 1u);
        // The system's reason, said in Russian as the window says everything.
        QVERIFY2(boxes_[0].contains(QStringLiteral("файл слишком велик")), qPrintable(boxes_[0]));
        QCOMPARE(fileBytes(dir_->filePath(name)), old);
        QVERIFY(form_->isWindowModified());
        QCOMPARE(documents()->filePath(), path("old.txt"));
        // Hidden files are listed too, so a temporary .part file left behind by the failed save
        // would be found.
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden).filter(".part"),
                 QStringList());
    }

    // "Заново" with a changed file: Отмена keeps all, Нет resets, Да saves first.
    void resetAsksAboutUnsavedChanges_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QByteArray>("onDisk");
        QTest::newRow("Отмена") << int(SaveAnswer::Cancel) << false << QByteArray("файл");
        QTest::newRow("Нет") << int(SaveAnswer::No) << true << QByteArray("файл");
        QTest::newRow("Да") << int(SaveAnswer::Yes) << true << QByteArray("файл+");
    }
    void resetAsksAboutUnsavedChanges() {
        QFETCH(int, answer);
        QFETCH(bool, reset);
        QFETCH(QByteArray, onDisk);
        openForm();
        openThroughDialog("a.txt", "файл");
        // The "+" right after the old content is what the "Да" row looks for on disk; the two
        // timecodes are there so that the check can run.
        typeAtEnd(QStringLiteral("+\n00:00:01 x\n00:00:02 y"));
        check();
        answers_ = {static_cast<SaveAnswer>(answer)};
        clickReset();
        QCOMPARE(questions_,
                 std::vector<QString>{QStringLiteral("Сохранить изменения в «a.txt»?")});
        QCOMPARE(form_->inResultsMode(), !reset);
        QCOMPARE(text() == kPlaceholder, reset);
        // Only the beginning is compared, because after "Да" the file goes on with the timecode
        // lines.
        QCOMPARE(fileBytes(path("a.txt")).left(onDisk.size()), onDisk);
        QCOMPARE(form_->windowTitle(),
                 reset ? QStringLiteral("Tavrik") : QStringLiteral("Tavrik — a.txt[*]"));
    }

    void pastedTextIsResetWithoutAQuestion() {
        openForm();
        form_->editor()->setPlainText(kChecked);
        check();
        clickReset();
        QVERIFY(questions_.empty());
        QCOMPARE(text(), kPlaceholder);
    }

    void unchangedFileIsNotAskedAbout() {
        openForm();
        openThroughDialog("a.txt", "00:00:10 a\n00:00:05 b");
        check();  // the jump reddens the backward timecode: not a change of the text
        QVERIFY(!form_->isWindowModified());
        openThroughDialog("b.txt", "другой");
        // Had the mark counted as a change, the question would have been answered with Cancel and
        // b.txt would not have opened.
        QVERIFY(questions_.empty());
        QCOMPARE(text(), QStringLiteral("другой"));
    }

    void openAndCloseAskAboutUnsavedChanges() {
        openForm();
        openThroughDialog("a.txt", "файл");
        typeAtEnd(QStringLiteral("!"));
        answers_ = {SaveAnswer::Cancel};
        openThroughDialog("b.txt", "другой");
        QCOMPARE(questions_.size(), 1u);
        QCOMPARE(text(), QStringLiteral("файл!"));

        answers_ = {SaveAnswer::Cancel};
        // close() returns false when the window refuses, and it must then still be visible with
        // its text.
        QVERIFY(!form_->close());
        QVERIFY(form_->isVisible());
        QCOMPARE(questions_.size(), 2u);

        answers_ = {SaveAnswer::No};
        QVERIFY(form_->close());
        QCOMPARE(fileBytes(path("a.txt")), QByteArray("файл"));
    }

    // A pasted text the user has changed is asked about as a file's changes
    // are ("Да" saves it as a file), and "Заново" is one step Ctrl+Z takes
    // back whole.
    void resetOfAnEditedPastedTextAsksAndIsUndoneWhole_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("reset");
        QTest::newRow("Отмена") << int(SaveAnswer::Cancel) << false;
        QTest::newRow("Нет") << int(SaveAnswer::No) << true;
        QTest::newRow("Да") << int(SaveAnswer::Yes) << true;
    }
    void resetOfAnEditedPastedTextAsksAndIsUndoneWhole() {
        QFETCH(int, answer);
        QFETCH(bool, reset);
        openForm();
        pasteWhole(kChecked);
        QVERIFY(!documents()->hasUnsavedChanges());  // the paste itself is nothing to save
        typeAtEnd(QStringLiteral(" правка"));
        const QString edited = text();
        QVERIFY(documents()->hasUnsavedChanges());
        check();
        answers_ = {static_cast<SaveAnswer>(answer)};
        // The text has no file, so "Да" has to ask where to save. The other two answers must leave
        // this target unused, which the check for the file shows.
        saveAnswer_ = SaveTarget{path("saved.txt"), SaveFormat::TextUtf8};
        clickReset();
        QCOMPARE(questions_, std::vector<QString>{QStringLiteral("Сохранить изменения?")});
        QCOMPARE(form_->inResultsMode(), !reset);
        QCOMPARE(QFile::exists(path("saved.txt")), answer == int(SaveAnswer::Yes));
        if (!reset) {
            QCOMPARE(text(), edited);
            return;
        }
        QCOMPARE(text(), kPlaceholder);
        QCOMPARE(form_->windowTitle(), QStringLiteral("Tavrik"));
        form_->editor()->undo();
        QCOMPARE(text(), edited);
    }

    void closeAsksOnlyAboutAnEditedPastedText_data() {
        QTest::addColumn<bool>("edited");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        // Cancel is the telling answer here: if a question came up, the window would stay open, so
        // closing proves that none was asked.
        QTest::newRow("pasted only") << false << int(SaveAnswer::Cancel) << true;
        QTest::newRow("edited, Отмена") << true << int(SaveAnswer::Cancel) << false;
        QTest::newRow("edited, Нет") << true << int(SaveAnswer::No) << true;
    }
    void closeAsksOnlyAboutAnEditedPastedText() {
        QFETCH(bool, edited);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        openForm();
        pasteWhole(kChecked);
        if (edited) {
            typeAtEnd(QStringLiteral("!"));
        }
        answers_ = {static_cast<SaveAnswer>(answer)};
        QCOMPARE(form_->close(), closes);
        QCOMPARE(questions_.size(), edited ? 1u : 0u);
    }

    // Ctrl+O in results mode behaves as in input mode: the question, and one
    // step that Ctrl+Z takes back to the pasted text.
    void openInResultsModeAsksAndIsOneUndoStep() {
        openForm();
        pasteWhole(kChecked);
        typeAtEnd(QStringLiteral("\n00:02:00 Ещё."));
        const QString edited = text();
        check();
        answers_ = {SaveAnswer::No};
        openThroughDialog("b.txt", "новый текст");
        QCOMPARE(questions_.size(), 1u);
        QCOMPARE(text(), QStringLiteral("новый текст"));
        QVERIFY(!form_->inResultsMode());
        // The reset out of results mode and the opening must be joined: one undo goes straight to
        // the edited text, with no placeholder in between.
        form_->editor()->undo();
        QCOMPARE(text(), edited);
        QCOMPARE(documents()->filePath(), QString());
    }

    // Deleting all of an opened file's text, or pasting over all of it,
    // changes the file's content: the text stays the file's.
    void replacingTheWholeTextKeepsTheFile() {
        openForm();
        openThroughDialog("a.txt", "00:00:01 файл.");
        form_->editor()->selectAll();
        QTest::keyClick(form_->editor(), Qt::Key_Delete);
        QCOMPARE(text(), QString());
        QCOMPARE(documents()->filePath(), path("a.txt"));
        QCOMPARE(form_->windowTitle(), QStringLiteral("Tavrik — a.txt[*]"));
        QVERIFY(form_->isWindowModified());
        form_->editor()->undo();
        QCOMPARE(text(), QStringLiteral("00:00:01 файл."));
        // Undo back to the text as opened also clears the mark, so the flag follows the content
        // and not the mere fact of an edit.
        QVERIFY(!form_->isWindowModified());

        pasteWhole(QStringLiteral("новое содержимое"));
        QCOMPARE(documents()->filePath(), path("a.txt"));
        QVERIFY(form_->isWindowModified());
        key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(saveDialogs_, 0);
        QCOMPARE(fileBytes(path("a.txt")), QStringLiteral("новое содержимое").toUtf8());
    }

    // The red mark of the navigation is a view: an opened document keeps its
    // own colours, no undo step, no "*", nothing of it saved.
    void navigationLeavesAnOpenedDocumentAsItCame() {
        openForm();
        QTextDocument saved;
        QTextCursor cursor(&saved);
        QTextCharFormat darkRed;
        // The document's own dark red, #800000, differs from pure red, #ff0000, so the saved HTML
        // can show which of the two got into the file.
        darkRed.setForeground(QColor(0x80, 0, 0));
        // 00:01:00 after 00:02:00 is the one step backwards, which gives the navigation something
        // to mark.
        const char* lines[] = {"00:00:10", "00:02:00", "00:01:00", "00:01:30"};
        for (const char* timecode : lines) {
            cursor.insertText(QString::fromLatin1(timecode), darkRed);
            cursor.insertText(QStringLiteral(" строка.\n"), QTextCharFormat());
        }
        tavrik::documents::saveDocument(saved, path("f.docx"), SaveFormat::Docx);
        openAnswer_ = path("f.docx");
        key(Qt::Key_O, Qt::ControlModifier);
        QTextDocument& document = *form_->editor()->document();
        // Lists the position and format of each text fragment. A changed colour alters a format
        // and a split run adds an entry, so comparing two lists catches both.
        const auto formats = [&document] {
            QList<QPair<int, QTextCharFormat>> out;
            for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
                for (auto it = block.begin(); !it.atEnd(); ++it) {
                    out.append({it.fragment().position(), it.fragment().charFormat()});
                }
            }
            return out;
        };
        const auto before = formats();
        const int undoSteps = document.availableUndoSteps();

        check();  // the jump marks the backward timecode
        for (int i = 0; i < 3; ++i) {
            key(Qt::Key_F8);
        }
        // Extra selections are painted over the text and are not part of the document, which is
        // why formats and undo steps can stay as they were. There must be one after three presses,
        // not a pile of them.
        QCOMPARE(form_->editor()->extraSelections().size(), 1);
        QCOMPARE(formats(), before);
        QCOMPARE(document.availableUndoSteps(), undoSteps);
        QVERIFY(!form_->isWindowModified());
        QVERIFY(!form_->resultsStale());

        saveAnswer_ = SaveTarget{path("copy.html"), SaveFormat::Html};
        key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        // Lowered in case, so the search for the colours does not depend on how the writer spells
        // hex digits.
        const QByteArray html = fileBytes(path("copy.html")).toLower();
        QVERIFY2(html.contains("#800000"), html.constData());
        QVERIFY2(!html.contains("#ff0000"), html.constData());
        QCOMPARE(formats(), before);
    }

    // Plain text is saved as a document in a document font, not in the
    // editor's 8-point screen font; a font of the text's own stays.
    void plainTextIsSavedInADocumentFont_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("format");
        QTest::newRow("docx") << "out.docx" << int(SaveFormat::Docx);
        QTest::newRow("odt") << "out.odt" << int(SaveFormat::Odt);
        QTest::newRow("html") << "out.html" << int(SaveFormat::Html);
    }
    void plainTextIsSavedInADocumentFont() {
        QFETCH(QString, name);
        QFETCH(int, format);
        openForm();
        pasteWhole(QStringLiteral("простой текст "));
        QTextCursor cursor(form_->editor()->document());
        cursor.movePosition(QTextCursor::End);
        QTextCharFormat large;
        large.setFontPointSize(20);
        large.setFontFamilies({QStringLiteral("DejaVu Serif")});
        cursor.insertText(QStringLiteral("крупно"), large);
        saveAnswer_ = SaveTarget{path(name.toUtf8().constData()), static_cast<SaveFormat>(format)};
        key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(boxes_.empty());

        // Read back with an empty character format and not the editor's, so the sizes checked
        // below do not come from the screen font.
        const tavrik::app::OpenedDocument read =
            tavrik::app::readDocumentFile(saveAnswer_->path, QTextCharFormat());
        QTextCursor at(read.document.get());
        // The plain words and their last space fill positions 0 to 13 and the large word starts at
        // 14. Position 3 therefore reads plain text and position 17 the large one.
        at.setPosition(3);
        QCOMPARE(at.charFormat().fontPointSize(), 12.0);
        at.setPosition(17);
        QCOMPARE(at.charFormat().fontPointSize(), 20.0);
        QCOMPARE(at.charFormat().fontFamilies().toStringList().value(0),
                 QStringLiteral("DejaVu Serif"));
        // The editor's text keeps its own formats.
        QTextCursor shown(form_->editor()->document());
        shown.setPosition(3);
        QCOMPARE(shown.charFormat().fontPointSize(), 8.0);
    }

    void commandsAreInTheContextMenusWithTheirKeys() {
        openForm();
        // createContextMenu() hands the menu over to the caller, hence the unique_ptr.
        std::unique_ptr<QMenu> menu(form_->editor()->createContextMenu(QPoint(1, 1)));
        QStringList entries;
        for (QAction* action : menu->actions()) {
            // An action can have a shortcut that its menu does not show; such entries are left
            // out, so the keys must be visible to the user and not merely work.
            if (!action->shortcut().isEmpty() && action->isShortcutVisibleInContextMenu()) {
                entries << action->text() + QLatin1Char(' ') + action->shortcut().toString();
            }
        }
        for (const QString& expected :
             {QStringLiteral("Открыть файл… Ctrl+O"), QStringLiteral("Сохранить текст Ctrl+S"),
              QStringLiteral("Сохранить текст как… Ctrl+Shift+S"),
              QStringLiteral("Сохранить с исправлениями… Ctrl+Shift+E"),
              QStringLiteral("Проверить снова F5")}) {
            QVERIFY2(entries.contains(expected), qPrintable(entries.join(u'|')));
        }
        form_->editor()->setPlainText(kChecked);
        check();
        QVERIFY(form_->resultsTable()->popupMenu()->actions().contains(
            documents()->checkAgainAction()));
        // A new table (every reset builds one) carries it as well.
        form_->checkAgain();
        QTRY_VERIFY(form_->inResultsMode());
        QVERIFY(form_->resultsTable()->popupMenu()->actions().contains(
            documents()->checkAgainAction()));
    }
};

// The test class is declared in this .cpp, so its moc output has to be included at the end, after
// the class.
QTEST_MAIN(DocumentCommandsTest)
#include "DocumentCommandsTest.moc"
