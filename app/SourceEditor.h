// memo2: the rich-text editor that holds the text a check examines.
//
// Pasted formatted text keeps its formatting; a check reads the document
// through editorCheckText() (CR LF breaks, every character as it is). Qt's
// editor has no length limit of its own to lift.
#pragma once

#include <QList>
#include <QTextEdit>
#include <utility>

class QAction;
class QMenu;

namespace tavrik::app {

class SourceEditor : public QTextEdit {
    Q_OBJECT
  public:
    explicit SourceEditor(QWidget* parent = nullptr);

    // Word wrap on: lines wrap at the editor's width, vertical scroll bar
    // only. Off: a line runs on to its break, both scroll bars. The text and
    // its formatting stay as they are.
    void setWordWrap(bool on);
    bool wordWrap() const { return lineWrapMode() != QTextEdit::NoWrap; }

    // Replaces the whole text by `text` in MS Sans Serif 8 pt, black, not
    // bold, italic or underlined, and selects it all.
    void replaceWithPlaceholder(const QString& text);

    // Commands shown under the editor's own entries in its context menu.
    void setMenuCommands(QList<QAction*> commands) { menuCommands_ = std::move(commands); }
    // The context menu as a right click at `position` (viewport) shows it.
    QMenu* createContextMenu(const QPoint& position);

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

    // A paste keeps its formatting as long as that keeps its characters. The
    // HTML form of copied text folds runs of spaces and drops spaces before a
    // line break, which are just what the check looks for: when the formatted
    // form reads differently from the plain one, the plain text goes in.
    // A paste or drop with no data, or with none in a format the editor
    // takes (plain text, and HTML while rich text is accepted), does nothing.
    void insertFromMimeData(const QMimeData* source) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;

    // Memo2KeyDown: Ctrl+A, also with Shift or Alt held, selects the whole
    // text and does nothing else.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QList<QAction*> menuCommands_;
};

}  // namespace tavrik::app
