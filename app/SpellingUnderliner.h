// "Орфография": misspelt words of the editor underlined with a red wave, the
// suggestions and the personal list in the editor's context menu, and F7 /
// Shift+F7 from one misspelt word to the next.
//
// Only the part of the text in view is underlined, as the editor lays out
// only that: a scroll underlines the new lines before they are painted, an
// edit after a short pause. Words already known are looked up on the
// window's thread; a word not asked before goes to a worker thread, which
// asks the dictionary, and the view is underlined again when it is done, so
// typing never waits for the dictionary.
//
// The dictionaries are opened on a thread of their own when the window
// starts; until they are, nothing is underlined. The personal list is the
// file words.dic beside Settings.ini (UTF-8, one word a line), read at start
// and written whole whenever a word is added. Whether "Орфография" is on is
// kept in Settings.ini, section [Spelling], written once it has been changed.
//
// The underlines are the editor's Spelling highlight layer: the other marks
// over the text (the found place, the followed paragraph) stay as they are.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextEdit>
#include <QTimer>
#include <cstddef>
#include <memory>
#include <set>
#include <string>

class QAction;
class QMenu;
class QTextCursor;
class QThread;

namespace tavrik::spelling {
class Speller;
}

namespace tavrik::app {

class SourceEditor;

class SpellingUnderliner : public QObject {
    Q_OBJECT
  public:
    // The pause after an edit before the view is underlined again.
    static constexpr int kTypingPauseMs = 300;

    // `settingsPath`: Settings.ini, whose folder holds words.dic (none: no
    // setting read or written, no personal list).
    SpellingUnderliner(SourceEditor& editor, const QString& settingsPath,
                       QObject* parent = nullptr);
    ~SpellingUnderliner() override;

    // Writes the [Spelling] section when "Орфография" has changed since it was read.
    void writeSettings(const QString& path);

    // On: the view underlined; off: no underline, no F7.
    void setEnabled(bool on);
    bool isEnabled() const { return enabled_; }
    // "Орфография", checkable, for the editor's context menu.
    QAction* toggleAction() const { return toggle_; }
    // F7 and Shift+F7.
    QAction* nextAction() const { return next_; }
    QAction* previousAction() const { return previous_; }

    // The speller, once the dictionaries are open (nullptr before).
    std::shared_ptr<spelling::Speller> speller() const { return speller_; }
    // Takes `speller` instead of the system's (tests).
    void setSpeller(std::shared_ptr<spelling::Speller> speller);

    // The underlines shown now, one per misspelt word in view.
    const QList<QTextEdit::ExtraSelection>& underlines() const { return underlines_; }
    // Underlines the view at once with what is known; words not yet asked
    // go to the worker.
    void refresh();

    // Selects the next (previous) misspelt word after (before) the caret,
    // wrapping at the ends with a beep; false when the text has none.
    bool goToMisspelt(bool forward);

    // "Слов с ошибками: N", the status bar's hint after a check.
    static QString misspeltHint(std::size_t count);

    // The personal list's file.
    const QString& wordsPath() const { return wordsPath_; }
    // Adds the word to the personal list and writes words.dic. False, with
    // the reason in `error`, when the file cannot be written (the word stays
    // taken for this session).
    bool addToDictionary(const QString& word, QString& error);
    // Passes over the word everywhere in this text ("Пропустить все").
    void skipAll(const QString& word);

  signals:
    // The underlines have been set anew.
    void underlined();
    // The speller is ready (the dictionaries are open).
    void ready();
    // words.dic could not be written: what to tell, in Russian, naming the file.
    void dictionaryNotWritten(const QString& message);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void loadSystemSpeller();
    void readPersonalList();
    void clearUnderlines();
    void scheduleAfterEdit();
    void askPending();
    void addMenuEntries(QMenu* menu, const QTextCursor& at);
    void applyUnderlines(QList<QTextEdit::ExtraSelection> underlines);

    SourceEditor& editor_;
    QObject* viewport_ = nullptr;  // the editor's, watched for resizes
    QString wordsPath_;
    std::shared_ptr<spelling::Speller> speller_;
    bool enabled_ = true;
    bool enabledAsRead_ = true;  // as Settings.ini had it
    QAction* toggle_ = nullptr;
    QAction* next_ = nullptr;
    QAction* previous_ = nullptr;
    QTimer pause_;
    QList<QTextEdit::ExtraSelection> underlines_;
    std::set<std::string> pending_;  // words to ask, in UTF-8
    QPointer<QThread> asking_;       // the worker asking the dictionary
    QPointer<QThread> loading_;      // the dictionaries being opened
};

}  // namespace tavrik::app
