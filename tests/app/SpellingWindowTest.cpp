// "Орфография" in the window: the red wave under misspelt words in view, F7,
// the context menu's suggestions, "Пропустить все" and "Добавить в словарь",
// the setting, and the status bar's count after a check. A small dictionary
// of the test's own stands in for Hunspell.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "EditorHighlights.h"
#include "MessageBoxes.h"
#include "ReportCommands.h"
#include "SourceEditor.h"
#include "Speller.h"
#include "SpellingUnderliner.h"
#include "StatusBar.h"
#include "TForm1.h"
#include "WindowFixture.h"

using tavrik::app::SpellingUnderliner;

namespace {

// How many times a SmallDictionary was asked for suggestions.
std::atomic<int> suggestCalls{0};

// Knows the words of kKnown; suggests "молоко" for anything else.
class SmallDictionary : public tavrik::spelling::Dictionary {
  public:
    bool spell(const std::string& word) override {
        static const std::set<std::string> kKnown = {"мама",   "мыла",  "раму", "молоко", "Первый",
                                                     "Второй", "Конец", "ещё",  "слово"};
        return kKnown.contains(word);
    }
    std::vector<std::string> suggest(const std::string&) override {
        ++suggestCalls;
        return {"молоко", "мыло"};
    }
};

std::shared_ptr<tavrik::spelling::Speller> smallSpeller() {
    return std::make_shared<tavrik::spelling::Speller>(std::make_unique<SmallDictionary>(),
                                                       nullptr);
}

// The underlined words, as the editor's extra selections show them.
QStringList underlinedWords(const tavrik::app::SourceEditor& editor) {
    QStringList words;
    for (const QTextEdit::ExtraSelection& selection : editor.extraSelections()) {
        if (selection.format.underlineStyle() == QTextCharFormat::WaveUnderline) {
            words.append(selection.cursor.selectedText());
        }
    }
    return words;
}

}  // namespace

class SpellingWindowTest : public QObject, tavrik::test::WindowFixture {
    Q_OBJECT

  private:
    tavrik::app::SourceEditor* editor() const { return form_->editor(); }
    SpellingUnderliner* spelling() const { return form_->spelling(); }

    void openWithSmallDictionary() {
        openForm();
        spelling()->setSpeller(smallSpeller());
    }
    void setText(const QString& text) {
        editor()->selectAll();
        editor()->insertPlainText(text);
    }
    QAction* menuEntry(QMenu& menu, const QString& text) {
        for (QAction* action : menu.actions()) {
            if (action->text() == text) {
                return action;
            }
        }
        return nullptr;
    }
    // The context menu as a right click on the character at `position`.
    std::unique_ptr<QMenu> menuAt(int position) {
        QTextCursor cursor(editor()->document());
        cursor.setPosition(position);
        const QPoint point = editor()->cursorRect(cursor).center() + QPoint(2, 0);
        return std::unique_ptr<QMenu>(editor()->createContextMenu(point));
    }

  private slots:
    void init() { makeFolder(); }
    void cleanup() { closeWindow(); }

    void misspeltWordsInViewAreUnderlined() {
        openWithSmallDictionary();
        setText(QStringLiteral("мама мыла малако, раму\nещё ёщё 00:01:02 ТАСС"));
        // The words not asked before go to the worker; the view is
        // underlined again when it is done.
        QTRY_COMPARE(underlinedWords(*editor()), QStringList({"малако", "ёщё"}));

        // Typing: the new word is underlined after the pause.
        QTextCursor end(editor()->document());
        end.movePosition(QTextCursor::End);
        editor()->setTextCursor(end);
        for (const QChar letter : QStringLiteral(" слво")) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(letter));
            QApplication::sendEvent(editor(), &press);
        }
        QTRY_COMPARE(underlinedWords(*editor()), QStringList({"малако", "ёщё", "слво"}));

        // Off: no underline; on again: back.
        spelling()->toggleAction()->trigger();
        QVERIFY(underlinedWords(*editor()).isEmpty());
        spelling()->toggleAction()->trigger();
        QCOMPARE(underlinedWords(*editor()).size(), 3);
    }

    void onlyThePartInViewIsUnderlined() {
        openWithSmallDictionary();
        QString text;
        for (int i = 0; i < 3000; ++i) {
            text += QStringLiteral("мама мыла малако\n");
        }
        setText(text);
        QTRY_VERIFY(!underlinedWords(*editor()).isEmpty());
        const auto inView = underlinedWords(*editor()).size();
        QVERIFY2(inView < 200, qPrintable(QString::number(inView)));
        // A scroll underlines the lines it brings in.
        editor()->verticalScrollBar()->setValue(editor()->verticalScrollBar()->maximum());
        const QList<QTextEdit::ExtraSelection> shown = editor()->extraSelections();
        QVERIFY(!shown.isEmpty());
        QVERIFY(shown.first().cursor.block().blockNumber() > 2500);
    }

    void f7WalksTheMisspeltWords() {
        openWithSmallDictionary();
        setText(QStringLiteral("малако мама\nмыла сллово раму"));
        editor()->moveCursor(QTextCursor::Start);
        editor()->setFocus();
        QTest::keyClick(editor(), Qt::Key_F7);
        QCOMPARE(editor()->textCursor().selectedText(), QStringLiteral("малако"));
        QTest::keyClick(editor(), Qt::Key_F7);
        QCOMPARE(editor()->textCursor().selectedText(), QStringLiteral("сллово"));
        QTest::keyClick(editor(), Qt::Key_F7);  // round to the first, with a beep
        QCOMPARE(editor()->textCursor().selectionStart(), 0);
        QTest::keyClick(editor(), Qt::Key_F7, Qt::ShiftModifier);  // round to the last
        QCOMPARE(editor()->textCursor().selectedText(), QStringLiteral("сллово"));
        QTest::keyClick(editor(), Qt::Key_F7, Qt::ShiftModifier);
        QCOMPARE(editor()->textCursor().selectedText(), QStringLiteral("малако"));

        setText(QStringLiteral("мама мыла"));
        QVERIFY(!spelling()->goToMisspelt(true));
    }

    void suggestionReplacesTheWordInOneStep() {
        openWithSmallDictionary();
        setText(QStringLiteral("мама малако"));
        editor()->document()->clearUndoRedoStacks();
        const std::unique_ptr<QMenu> menu = menuAt(7);
        QAction* suggestion = menuEntry(*menu, QStringLiteral("молоко"));
        QVERIFY(suggestion != nullptr);
        QVERIFY(menuEntry(*menu, QStringLiteral("Пропустить все")) != nullptr);
        QVERIFY(menuEntry(*menu, QStringLiteral("Орфография")) != nullptr);
        suggestion->trigger();
        QCOMPARE(editor()->toPlainText(), QStringLiteral("мама молоко"));
        editor()->undo();
        QCOMPARE(editor()->toPlainText(), QStringLiteral("мама малако"));
        QVERIFY(!editor()->document()->isUndoAvailable());

        // A right word has no suggestions in its menu.
        const std::unique_ptr<QMenu> onRight = menuAt(1);
        QVERIFY(menuEntry(*onRight, QStringLiteral("Пропустить все")) == nullptr);
    }

    void skipAllAndTheDictionary() {
        openWithSmallDictionary();
        setText(QStringLiteral("Таврик и таврик, малако"));
        QTRY_COMPARE(underlinedWords(*editor()), QStringList({"Таврик", "и", "таврик", "малако"}));
        menuEntry(*menuAt(7), QStringLiteral("Пропустить все"))->trigger();
        QCOMPARE(underlinedWords(*editor()), QStringList({"Таврик", "таврик", "малако"}));
        menuEntry(*menuAt(1), QStringLiteral("Добавить в словарь"))->trigger();
        QCOMPARE(underlinedWords(*editor()), QStringList({"малако"}));

        const QString words = dir_->filePath(QStringLiteral("words.dic"));
        QCOMPARE(spelling()->wordsPath(), words);
        QFile file(words);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("Таврик\n"));
        file.close();

        // Read again at the next start; a word added by hand meanwhile is kept.
        QVERIFY(file.open(QIODevice::Append));
        file.write("малако\n");
        file.close();
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray list = file.readAll();
        file.close();
        closeWindow();
        makeFolder();
        QFile copy(dir_->filePath(QStringLiteral("words.dic")));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(list);
        copy.close();
        openWithSmallDictionary();
        setText(QStringLiteral("Таврик и малако"));
        QTRY_COMPARE(underlinedWords(*editor()), QStringList({"и"}));
    }

    // A words.dic that cannot be written is told, naming it; the word is
    // still taken for this session.
    void unwritableDictionaryIsTold() {
        QStringList boxes;
        tavrik::app::setMessageBoxHook(
            [&boxes](tavrik::app::BoxKind, const QString& text) { boxes.append(text); });
        QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("words.dic")));
        openWithSmallDictionary();
        setText(QStringLiteral("Таврик малако"));
        QTRY_COMPARE(underlinedWords(*editor()), QStringList({"Таврик", "малако"}));
        menuEntry(*menuAt(1), QStringLiteral("Добавить в словарь"))->trigger();
        tavrik::app::setMessageBoxHook({});
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].startsWith(QStringLiteral("Не удалось записать словарь «")) &&
                     boxes[0].contains(QStringLiteral("words.dic»: ")),
                 qPrintable(boxes[0]));
        QCOMPARE(underlinedWords(*editor()), QStringList({"малако"}));
    }

    // Kept in Settings.ini's [Spelling] once changed; untouched, the file has
    // no such section.
    void settingIsRemembered() {
        openWithSmallDictionary();
        QVERIFY(spelling()->isEnabled());
        form_.reset();
        QFile ini(iniPath());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(!ini.readAll().contains("[Spelling]"));
        ini.close();

        openForm();
        spelling()->toggleAction()->trigger();
        form_.reset();
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray written = ini.readAll();
        QVERIFY2(written.endsWith("\n[Spelling]\nCheck=0\n"), written.constData());
        ini.close();
        openForm();
        QVERIFY(!spelling()->isEnabled());
        QVERIFY(!spelling()->toggleAction()->isChecked());
        QVERIFY(!spelling()->nextAction()->isEnabled());
    }

    // A check counts the misspelt words in the status bar and hands them to
    // the report; the found place's red mark and the underlines show together.
    void checkTellsTheCountAndKeepsTheUnderlines() {
        openWithSmallDictionary();
        suggestCalls = 0;
        setText(
            QStringLiteral("00:00:10 Первый малако.\n00:01:00 Второй сллово.\n00:00:30 Конец."));
        QTRY_COMPARE(underlinedWords(*editor()).size(), 2);
        QSignalSpy finished(form_.get(), &tavrik::app::TForm1::checkFinished);
        QTest::mouseClick(control<QPushButton>("Button2"), Qt::LeftButton);
        QVERIFY(finished.wait());
        QCOMPARE(form_->statusBar()->panelText(0), QStringLiteral("Слов с ошибками: 2"));
        // Suggestions take the dictionary tens of milliseconds a word: the
        // check never waits for them, its report names the words alone.
        QCOMPARE(suggestCalls.load(), 0);
        const auto& extras = form_->reportCommands()->extraFindings();
        QCOMPARE(extras.size(), std::size_t{2});
        QCOMPARE(extras[0].kind.code, std::string_view("spelling"));
        QCOMPARE(extras[0].word, std::string("малако"));
        QCOMPARE(extras[0].message, std::string("Возможна ошибка: «малако»"));
        QCOMPARE(extras[1].line, std::uint64_t{2});

        form_->reportCommands()->nextFindingAction()->trigger();
        using Layer = tavrik::ui::EditorHighlights::Layer;
        auto& layers = tavrik::ui::EditorHighlights::of(*editor());
        QVERIFY(!layers.selections(Layer::FoundMark).isEmpty());
        QCOMPARE(underlinedWords(*editor()), QStringList({"малако", "сллово"}));
        QCOMPARE(editor()->extraSelections().size(),
                 layers.selections(Layer::FoundMark).size() + 2);

        // Off: the next check reports no word.
        spelling()->toggleAction()->trigger();
        form_->Button2Click();
        QVERIFY(finished.wait());
        QVERIFY(form_->reportCommands()->extraFindings().empty());
    }
};

QTEST_MAIN(SpellingWindowTest)
#include "SpellingWindowTest.moc"
