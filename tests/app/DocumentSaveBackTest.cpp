// Ctrl+S on an opened document keeps what the editor does not show: a .docx
// or an .odt is saved back into its own package; an edit that cannot go in
// whole, and an .html that would be written anew, are asked about first; a
// file changed on disk is overwritten only when the user says so;
// "Сохранить с исправлениями…" writes the edits as tracked changes.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "AppFont.h"
#include "DocumentCommands.h"
#include "DocumentWriter.h"
#include "FileDialogs.h"
#include "MessageBoxes.h"
#include "PackageFiles.h"
#include "SourceEditor.h"
#include "TForm1.h"
#include "WindowFixture.h"

using tavrik::app::BoxKind;
using tavrik::app::LossySaveAnswer;
using tavrik::app::SaveTarget;
using tavrik::app::TForm1;
using tavrik::documents::SaveFormat;

namespace {

using tavrik::test::fileBytes;
using tavrik::test::writeFile;

QByteArray member(const QByteArray& package, const char* name) {
    return tavrik::test::packageMember(package, name);
}

}  // namespace

// Each dialog the commands may raise is replaced by a hook that records what was asked and answers
// from the fields below. A test sets the answers first, sends the shortcut, then checks the
// recorded questions, the bytes on disk and the window's modified flag. The window and its folder
// come from the fixture base.
class DocumentSaveBackTest : public QObject, private tavrik::test::WindowFixture {
    Q_OBJECT

  private:
    std::vector<QString> boxes_;
    // Shared by the lossy-save and the overwrite hooks, so a count of questions covers both kinds.
    std::vector<QString> questions_;
    // Answers are used from the front, one per question. An empty queue answers Cancel here and
    // false for overwriting, so a question the test did not prepare for refuses the save.
    std::deque<LossySaveAnswer> lossyAnswers_;
    std::deque<bool> overwriteAnswers_;
    // While empty, the save dialog hook returns no target, as if the dialog had been closed
    // without a choice.
    std::optional<SaveTarget> saveAnswer_;
    QString correctionsAnswer_;
    // Counts the ordinary save dialog and the corrections dialog together.
    int saveDialogs_ = 0;

    QString path(const char* name) const { return dir_->filePath(QString::fromUtf8(name)); }
    QTextDocument* document() const { return form_->editor()->document(); }

    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The key goes to whichever widget has the focus, as a user's would, so a window of the
        // application must have the focus when this is called.
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
    }
    // Opens a copy of the fixture `fixture` as `name`.
    QByteArray openFixture(const char* fixture, const char* name) {
        // The fixture is copied into the test's folder, so saving never touches the source file.
        // The bytes are returned for comparison after the save.
        const QByteArray bytes =
            fileBytes(QStringLiteral(TAVRIK_FIXTURES "/") + QString::fromLatin1(fixture));
        writeFile(path(name), bytes);
        if (!form_->documents()->openFile(path(name))) {
            // QVERIFY cannot be used in a function that returns a value, because it expands to a
            // plain return; a fixture that does not open therefore ends the whole run.
            qFatal("cannot open %s", name);
        }
        return bytes;
    }
    // Replaces the first `from` in the editor with `to`, as typing would.
    void edit(const QString& from, const QString& to) {
        // find() returns a null cursor when there is no match, otherwise one with the match
        // selected, so insertText replaces it. A "\n" in `to` starts a new paragraph. QVERIFY2
        // leaves only this helper, not the calling test.
        QTextCursor cursor = document()->find(from);
        QVERIFY2(!cursor.isNull(), qPrintable(from));
        cursor.insertText(to);
    }
    // Joins the paragraph that ends with `end` with the next one.
    void joinAfter(const QString& end) {
        QTextCursor cursor = document()->find(end);
        QVERIFY2(!cursor.isNull(), qPrintable(end));
        // Dropping the selection leaves the cursor at the end of the match, so deleteChar removes
        // the paragraph break after it. If `end` did not close its paragraph, an ordinary
        // character would be deleted instead.
        cursor.clearSelection();
        cursor.deleteChar();
    }
    // The text of a .docx as the window opens it.
    static QString documentText(const QByteArray& package, const char* name = "x.docx") {
        QTemporaryDir dir;
        const QString file = dir.filePath(QString::fromLatin1(name));
        writeFile(file, package);
        // A second window with its own settings file reads the package, so the result depends on
        // the bytes alone and not on the state of the window under test. It is declared after
        // `dir` and so is destroyed before the folder is removed.
        TForm1 other(dir.filePath(QStringLiteral("Settings.ini")));
        other.documents()->openFile(file);
        return tavrik::documents::documentParagraphText(*other.editor()->document());
    }

  private slots:
    // Runs once before all tests. The hooks capture `this`, which is why cleanupTestCase takes
    // them out again.
    void initTestCase() {
        tavrik::app::installApplicationFont();
        tavrik::app::setMessageBoxHook(
            [this](BoxKind, const QString& text) { boxes_.push_back(text); });
        tavrik::app::setSaveDialogHook([this](const QString&) {
            ++saveDialogs_;
            return saveAnswer_;
        });
        tavrik::app::setLossySaveHook([this](const QString& question) {
            questions_.push_back(question);
            // The answer is copied before the pop, since pop_front would invalidate a reference to
            // the front element.
            const LossySaveAnswer answer =
                lossyAnswers_.empty() ? LossySaveAnswer::Cancel : lossyAnswers_.front();
            if (!lossyAnswers_.empty()) {
                lossyAnswers_.pop_front();
            }
            return answer;
        });
        tavrik::app::setOverwriteQuestionHook([this](const QString& question) {
            questions_.push_back(question);
            // The emptiness test comes first because front() on an empty deque is undefined.
            const bool answer = !overwriteAnswers_.empty() && overwriteAnswers_.front();
            if (!overwriteAnswers_.empty()) {
                overwriteAnswers_.pop_front();
            }
            return answer;
        });
        tavrik::app::setCorrectionsDialogHook([this](const QString&) {
            ++saveDialogs_;
            return correctionsAnswer_;
        });
        // Answers No and records nothing, so this question neither blocks a test that has unsaved
        // edits nor changes the counts in questions_.
        tavrik::app::setSaveQuestionHook(
            [](const QString&) { return tavrik::app::SaveAnswer::No; });
    }
    void cleanupTestCase() {
        tavrik::app::setMessageBoxHook({});
        tavrik::app::setSaveDialogHook({});
        tavrik::app::setLossySaveHook({});
        tavrik::app::setOverwriteQuestionHook({});
        tavrik::app::setCorrectionsDialogHook({});
        tavrik::app::setSaveQuestionHook({});
    }
    // Runs before each test. One test object serves them all, so answers and counts left by the
    // previous test or data row have to be cleared here.
    void init() {
        makeFolder();
        boxes_.clear();
        questions_.clear();
        lossyAnswers_.clear();
        overwriteAnswers_.clear();
        saveAnswer_.reset();
        correctionsAnswer_.clear();
        saveDialogs_ = 0;
        openForm();
    }
    void cleanup() { closeWindow(); }

    void docxIsSavedBackIntoItsOwnPackage() {
        const QByteArray original = openFixture("pandoc.docx", "report.docx");
        // Two kinds of edit: one inside a word, and one that splits a paragraph in two by
        // replacing a space with a line break. Both have to go into the package without a
        // question.
        edit(QStringLiteral("Последний"), QStringLiteral("Послений"));
        edit(QStringLiteral("жирным словом"), QStringLiteral("жирным\nсловом"));
        // Taken before the save, so the comparison below also shows whether the file holds what
        // the editor held at that moment.
        const QString edited = tavrik::documents::documentParagraphText(*document());
        key(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(questions_.empty());
        QVERIFY(boxes_.empty());
        QVERIFY(!form_->isWindowModified());
        const QByteArray saved = fileBytes(path("report.docx"));
        tavrik::test::compareUnchangedMembers(original, saved, "word/document.xml");
        // A failed check inside compareUnchangedMembers returns only from that function, so the
        // test has to stop itself.
        if (QTest::currentTestFailed()) {
            return;
        }
        // The text comparison that follows says nothing about pictures; this shows that the
        // drawing's markup is still in the document part.
        QVERIFY(member(saved, "word/document.xml").contains("<w:drawing>"));
        QCOMPARE(documentText(saved), edited);

        // Saved again after more edits: into the package as saved.
        edit(QStringLiteral("Иван"), QStringLiteral("Пётр"));
        key(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(questions_.empty());
        const QByteArray again = fileBytes(path("report.docx"));
        // Compared with the first original and not with the previous save, so a loss in either of
        // the two saves would show.
        QCOMPARE(member(again, "word/media/rId21.png"), member(original, "word/media/rId21.png"));
        QCOMPARE(documentText(again), tavrik::documents::documentParagraphText(*document()));
    }

    // Shift+Enter puts a line separator into the editor's text; the saved
    // document reads it back as a paragraph break, and the next save still
    // finds the text it opened.
    void lineBreakTypedWithShiftEnterIsSavedBack_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("word");
        QTest::newRow("docx") << QStringLiteral("pandoc.docx") << QStringLiteral("жирным словом");
        QTest::newRow("odt") << QStringLiteral("libreoffice.odt") << QStringLiteral("коллеги");
    }
    void lineBreakTypedWithShiftEnterIsSavedBack() {
        QFETCH(QString, fixture);
        QFETCH(QString, word);
        // section() with -1 takes what follows the last dot, so the copy becomes "saved.docx" or
        // "saved.odt" and keeps the type of its fixture.
        const QByteArray name = "saved." + fixture.section(u'.', -1).toLatin1();
        openFixture(fixture.toLatin1().constData(), name.constData());
        // Integer division: "коллеги" has 7 letters, so it splits after 3 into "кол" and "леги";
        // "жирным словом" has 13 characters and splits after 6, just before the space.
        const qsizetype middle = word.size() / 2;
        edit(word, word.left(middle) + QChar::LineSeparator + word.mid(middle));
        key(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(questions_.empty());
        QVERIFY(boxes_.empty());
        QVERIFY(!form_->isWindowModified());
        // The editor still holds the line separator while the saved file reads back with a
        // paragraph break, so the separator is turned into "\n" before comparing.
        QString expected = tavrik::documents::documentParagraphText(*document());
        expected.replace(QChar::LineSeparator, u'\n');
        QCOMPARE(documentText(fileBytes(path(name.constData())), name.constData()), expected);

        // The first half of the word now stands right before the line separator, so this edit
        // touches the place where the editor's text and the saved file differ. For the .odt, "кол"
        // becomes "колй".
        edit(word.left(middle), word.left(middle) + QStringLiteral("й"));
        key(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(questions_.empty());
        QVERIFY(boxes_.empty());
        expected = tavrik::documents::documentParagraphText(*document());
        expected.replace(QChar::LineSeparator, u'\n');
        QCOMPARE(documentText(fileBytes(path(name.constData())), name.constData()), expected);
    }

    // An .odt: every member but content.xml as it was; an edit that cannot
    // go in (two table cells joined) is asked about; corrections go in as
    // tracked changes.
    void odtIsSavedBackIntoItsOwnPackage() {
        const QByteArray original = openFixture("libreoffice.odt", "interview.odt");
        edit(QStringLiteral("коллеги"), QStringLiteral("друзья"));
        const QString edited = tavrik::documents::documentParagraphText(*document());
        key(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(questions_.empty());
        QVERIFY(boxes_.empty());
        QVERIFY(!form_->isWindowModified());
        const QByteArray saved = fileBytes(path("interview.odt"));
        tavrik::test::compareUnchangedMembers(original, saved, "content.xml");
        if (QTest::currentTestFailed()) {
            return;
        }
        // Stricter than comparing text: the whole XML must equal the original but for the word.
        // replace() changes every occurrence while edit() changes the first, so the fixture must
        // hold the word once.
        QCOMPARE(member(saved, "content.xml"),
                 member(original, "content.xml").replace("коллеги", "друзья"));
        QCOMPARE(documentText(saved, "x.odt"), edited);

        // No answer is queued, so the hook answers Cancel: the file must keep the bytes of the
        // first save, and the edit stays unsaved in the window.
        joinAfter(QStringLiteral("ячейка один"));
        key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(questions_.size(), 1u);
        QCOMPARE(fileBytes(path("interview.odt")), saved);
        QVERIFY(form_->isWindowModified());
        // Takes the joined cells apart again, so that the replacement below is the only edit the
        // corrections have to express.
        form_->editor()->undo();

        edit(QStringLiteral("последний"), QStringLiteral("заключительный"));
        correctionsAnswer_ = path("fixed.odt");
        key(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(boxes_.empty());
        const QByteArray xml = member(fileBytes(path("fixed.odt")), "content.xml");
        QVERIFY(xml.contains("<text:tracked-changes>"));
        // The replaced word is kept in the file as deleted text, inside a paragraph with its
        // style.
        QVERIFY(xml.contains("<text:p text:style-name=\"Standard\">последний</text:p>"));
        // The file with corrections opens with the new wording, so the deleted word it stores is
        // not read as text.
        QCOMPARE(documentText(fileBytes(path("fixed.odt")), "x.odt"),
                 tavrik::documents::documentParagraphText(*document()));
    }

    // Each row is named after the button it stands for. `kept` means that the file is untouched
    // and the window still modified; `dialogs` is how many save dialogs follow the answer.
    void editThatCannotGoInAsksFirst_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<int>("dialogs");
        // The dialog opens, but saveAnswer_ is empty and no target comes back, so the outcome for
        // the file is the same as with Cancel.
        QTest::newRow("Сохранить как…") << int(LossySaveAnswer::SaveAs) << true << 1;
        QTest::newRow("Отмена") << int(LossySaveAnswer::Cancel) << true << 0;
        QTest::newRow("Перезаписать") << int(LossySaveAnswer::Overwrite) << false << 0;
    }
    void editThatCannotGoInAsksFirst() {
        QFETCH(int, answer);
        QFETCH(bool, kept);
        QFETCH(int, dialogs);
        const QByteArray original = openFixture("pandoc.docx", "report.docx");
        joinAfter(QStringLiteral("таблицей."));  // into the table's first cell
        lossyAnswers_ = {LossySaveAnswer(answer)};
        key(Qt::Key_S, Qt::ControlModifier);
        // One question for each answer, "Сохранить как…" included: choosing it must not lead to a
        // second question.
        QCOMPARE(questions_.size(), 1u);
        QVERIFY2(questions_[0].contains(QStringLiteral("«report.docx»")),
                 qPrintable(questions_[0]));
        QCOMPARE(saveDialogs_, dialogs);
        QCOMPARE(fileBytes(path("report.docx")) == original, kept);
        // The flag has to agree with the disk: it is cleared only in the row where the file was
        // really written.
        QCOMPARE(form_->isWindowModified(), kept);
        if (!kept) {
            QCOMPARE(tavrik::test::packageMembers(fileBytes(path("report.docx"))).size(),
                     3u);  // as the user agreed
        }
    }

    void documentsWrittenAnewAskFirst() {
        const QString name = QStringLiteral("page.html");
        const QByteArray content("<p>текст<img src=\"a.png\"></p>");
        writeFile(dir_->filePath(name), content);
        QVERIFY(form_->documents()->openFile(dir_->filePath(name)));
        edit(QStringLiteral("текст"), QStringLiteral("текст!"));
        // The queue is empty, so the first save is answered Cancel and the page must stay byte for
        // byte as it was.
        key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(questions_.size(), 1u);
        QCOMPARE(fileBytes(dir_->filePath(name)), content);
        // Once agreed, the file holds the editor's text and nothing more.
        lossyAnswers_ = {LossySaveAnswer::Overwrite};
        key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(questions_.size(), 2u);
        QVERIFY(!form_->isWindowModified());
        edit(QStringLiteral("текст!"), QStringLiteral("текст?"));
        key(Qt::Key_S, Qt::ControlModifier);
        // The count stays at 2 because the file now holds only what the editor wrote. The queue is
        // empty again, so a further question would be cancelled and the window would stay
        // modified.
        QCOMPARE(questions_.size(), 2u);
        QVERIFY(!form_->isWindowModified());
    }

    void fileChangedOnDiskIsOverwrittenOnlyWhenAgreed() {
        writeFile(path("a.txt"), "раз");
        QVERIFY(form_->documents()->openFile(path("a.txt")));
        edit(QStringLiteral("раз"), QStringLiteral("два"));
        // Written after the file was opened and edited, so the content on disk is no longer what
        // the window read.
        writeFile(path("a.txt"), "изменён другим");
        overwriteAnswers_ = {false};
        key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(questions_.size(), 1u);
        QVERIFY2(questions_[0].contains(QStringLiteral("«a.txt» изменился")),
                 qPrintable(questions_[0]));
        // After a refusal both versions survive: the other program's text on disk and the user's
        // edit in the window.
        QCOMPARE(fileBytes(path("a.txt")), QByteArray("изменён другим"));
        QVERIFY(form_->isWindowModified());

        // The refused save must not count as having settled the matter, so the same question is
        // expected again and only now is the file replaced.
        overwriteAnswers_ = {true};
        key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(questions_.size(), 2u);
        QCOMPARE(fileBytes(path("a.txt")), QStringLiteral("два").toUtf8());
        // Saved by us: no question the next time.
        edit(QStringLiteral("два"), QStringLiteral("три"));
        key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(questions_.size(), 2u);
        QCOMPARE(fileBytes(path("a.txt")), QStringLiteral("три").toUtf8());
    }

    void correctionsAreSavedAsTrackedChanges() {
        // The same action object is checked through the whole test as documents come and go, so
        // its enabled state has to follow the editor's current document.
        QAction* corrections = form_->documents()->saveCorrectionsAction();
        QVERIFY(!corrections->isEnabled());  // no document
        const QByteArray original = openFixture("pandoc.docx", "report.docx");
        QVERIFY(corrections->isEnabled());
        edit(QStringLiteral("Последний"), QStringLiteral("Заключительный"));
        const QString edited = tavrik::documents::documentParagraphText(*document());
        correctionsAnswer_ = path("report-fixed.docx");
        key(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        // The corrections hook shares this counter, so 1 means that the file name was asked for
        // exactly once.
        QCOMPARE(saveDialogs_, 1);
        QVERIFY(boxes_.empty());
        QCOMPARE(fileBytes(path("report.docx")), original);
        QVERIFY(form_->isWindowModified());  // the file itself is not saved
        const QByteArray xml = member(fileBytes(path("report-fixed.docx")), "word/document.xml");
        // The old word has to stay in the file as a deletion and the new one has to stand inside
        // an insertion; one without the other would lose half of the change.
        QVERIFY(xml.contains("<w:delText xml:space=\"preserve\">Последний</w:delText>"));
        QVERIFY(xml.contains("<w:t xml:space=\"preserve\">Заключительный</w:t></w:r></w:ins>"));
        // Only the presence of the attribute is checked, not its value.
        QVERIFY(xml.contains(" w:author=\""));
        // Read back, the insertion counts as text and the deletion does not, which gives the
        // edited wording.
        QCOMPARE(documentText(fileBytes(path("report-fixed.docx"))), edited);

        // An edit that cannot be written as a change is said, nothing written.
        edit(QStringLiteral("жирным словом"), QStringLiteral("жирным\nсловом"));
        correctionsAnswer_ = path("second.docx");
        key(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        // Boxes were empty until now, so this one message belongs to the refused save. The target
        // name was supplied, so the missing file comes from the refusal and not from a cancelled
        // dialog.
        QCOMPARE(boxes_.size(), 1u);
        QVERIFY(!QFile::exists(path("second.docx")));

        // A text file has no package to write changes into.
        writeFile(path("a.txt"), "раз");
        QVERIFY(form_->documents()->openFile(path("a.txt")));
        QVERIFY(!corrections->isEnabled());
        // Undo of that open brings the document back, and the command with it.
        form_->editor()->undo();
        QVERIFY(corrections->isEnabled());
    }
};

QTEST_MAIN(DocumentSaveBackTest)
#include "DocumentSaveBackTest.moc"
