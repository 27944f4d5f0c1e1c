// memo2: the rich-text editor that holds the text a check examines.
//
// Pasted formatted text keeps its character formatting (font, size, bold,
// italic, underline, colour); a check reads the document through
// editorCheckText() (CR LF breaks, every character as it is). Qt's editor has
// no length limit of its own to lift.
//
// The editor lays its text out line by line and only as far as it is shown,
// so a paste, a change of width or of word wrap, and a jump far into the
// text cost what the window shows, not the whole text. The price: paragraph
// formatting (alignment, indents, list bullets, tables, images) is not drawn;
// the paragraphs show as plain lines with their character formats, and the
// view scrolls by lines.
#pragma once

#include <QList>
#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <memory>
#include <utility>

class QAction;
class QMenu;
class QTextDocument;

namespace tavrik::app {

class SourceEditor : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit SourceEditor(QWidget* parent = nullptr);
    ~SourceEditor() override;

    // Word wrap on: lines wrap at the editor's width, vertical scroll bar
    // only. Off: a line runs on to its break, both scroll bars. The text and
    // its formatting stay as they are.
    void setWordWrap(bool on);
    bool wordWrap() const { return lineWrapMode() != QPlainTextEdit::NoWrap; }

    // Replaces the whole text by `text` in placeholderFormat() and selects
    // it all, unmodified. A text before it stays one Ctrl+Z away (a
    // whole-text replacement); an empty one is simply filled.
    void replaceWithPlaceholder(const QString& text);
    // MS Sans Serif 8 pt, black, not bold, italic or underlined.
    static QTextCharFormat placeholderFormat();

    // Replaces the whole text at once, as a paste over the whole text would,
    // whatever is selected. This is the path of every paste that replaces
    // the whole text (the placeholder, or all of it selected), and the way
    // to put an opened document in.
    //
    // From mime data: HTML keeps its character
    // formatting as long as that keeps its characters, otherwise the plain
    // text goes in; plain text takes the character format of the text it
    // replaces. A prepared document is taken as it is (the editor takes it
    // over); its default font and margins become the editor's.
    //
    // The new text is built in a document of its own, away from the editor's
    // layout, and then shown in one step: document() is another object
    // afterwards (documentReplaced tells it, and textChanged is emitted).
    // The new document's undo history starts with this replacement: Undo
    // brings back the document it replaced with its own history, caret and
    // selection, and Redo this one again. The caret ends at the end of the
    // text, as after a paste. The new document is marked modified; the
    // window's file commands then unmark a text that has no file
    // (wholeTextReplaced).
    //
    // Does nothing and returns false while the editor is read-only (a check
    // runs), or when the data hold nothing the editor takes.
    bool replaceWholeText(const QMimeData& source);
    bool replaceWholeText(std::unique_ptr<QTextDocument> document);

    // The undo history's bound: the texts that whole-text replacements keep
    // for Undo and Redo hold at most this many characters together (the text
    // shown not counted); the oldest go first, the last one always stays.
    static constexpr qint64 kUndoCharacterLimit = 16 * 1024 * 1024;
    void setUndoCharacterLimit(qint64 limit) { undoCharacterLimit_ = limit; }
    // Characters of the texts kept now.
    qint64 keptUndoCharacters() const;

    // Commands shown under the editor's own entries in its context menu.
    void setMenuCommands(QList<QAction*> commands) { menuCommands_ = std::move(commands); }
    // The context menu as a right click at `position` (viewport) shows it.
    QMenu* createContextMenu(const QPoint& position);

  signals:
    // A context menu has been built for a click at `at` (a cursor at the
    // clicked character): others may add their entries before it shows.
    void contextMenuBuilt(QMenu* menu, const QTextCursor& at);
    // The editor shows another document (a whole-text replacement, or its
    // undo or redo).
    void documentReplaced(QTextDocument* document);
    // A whole-text replacement has put `shown` in the place of `old`, its
    // undo step in place (not emitted for its undo or redo).
    void wholeTextReplaced(QTextDocument* old, QTextDocument* shown);

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

    // A paste over the whole text goes through replaceWholeText. A paste
    // keeps its formatting as long as that keeps its characters. The
    // HTML form of copied text folds runs of spaces and drops spaces before a
    // line break, which are just what the check looks for: when the formatted
    // form reads differently from the plain one, the plain text goes in.
    // A paste or drop with no data, or with none in a format the editor
    // takes (plain text or HTML), does nothing.
    void insertFromMimeData(const QMimeData* source) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    // Copy and drag: the plain-text flavour keeps no-break spaces, as the
    // HTML flavour does (Qt's own plain text turns them into spaces).
    QMimeData* createMimeDataFromSelection() const override;

    // Memo2KeyDown: Ctrl+A, also with Shift or Alt held, selects the whole
    // text and does nothing else. Delete or Backspace over the whole text,
    // and Cut of it, empty the editor through replaceWholeText: at once
    // however long the text, and Undo brings it back.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    struct SwapState;
    class DocumentSwap;
    friend class DocumentSwap;

    // A new document with this editor's document settings, owned by the editor.
    std::unique_ptr<QTextDocument> makeDocument() const;
    void showDocument(QTextDocument* document);
    bool coversWholeText(const QTextCursor& cursor) const;
    // Empties the editor as a whole-text replacement; the next typed
    // character takes the format of the text removed.
    bool removeWholeText();
    // Lets the oldest kept texts go while they hold more than the bound.
    void boundUndoHistory();

    QList<QAction*> menuCommands_;
    qint64 undoCharacterLimit_ = kUndoCharacterLimit;
    std::shared_ptr<SwapState> swaps_;
    QPoint menuClick_;  // in the viewport, for the menu being built
    bool menuFromClick_ = false;
};

}  // namespace tavrik::app
