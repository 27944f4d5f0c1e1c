#include "SourceEditor.h"

#include <QAbstractUndoItem>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QPointer>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <deque>

#include "EditorText.h"

#include <algorithm>

namespace tavrik::app {

// Shared by the editor and the undo items of its document swaps; the items
// do nothing once the editor is going.
struct SourceEditor::SwapState {
    SourceEditor* editor = nullptr;
    // The documents whole-text replacements have put away, oldest first:
    // what their undo and redo steps bring back.
    std::deque<QPointer<QTextDocument>> kept;
    // The document being let go for the undo history's bound: its own steps
    // free nothing on the way.
    QTextDocument* dropping = nullptr;
};

// One half of a whole-text replacement, kept in the undo history of each of
// the two documents. In the new document it stands first: undoing it shows
// the old document (and takes the old document's own half off its history).
// In the old document it stands last: redoing it shows the new document
// again. Each half keeps the other document alive while it may be needed
// and frees it once it cannot be reached any more.
class SourceEditor::DocumentSwap : public QAbstractUndoItem {
  public:
    enum class Side { InNew, InOld };
    DocumentSwap(std::shared_ptr<SwapState> state, Side side, QTextDocument* owner,
                 QTextDocument* other, const QTextCursor& otherCursor = {})
        : state_(std::move(state)),
          side_(side),
          owner_(owner),
          other_(other),
          otherCursor_(otherCursor) {}

    ~DocumentSwap() override {
        SourceEditor* editor = state_->editor;
        if (editor != nullptr && other_ && other_ != editor->document() &&
            (state_->dropping == nullptr || state_->dropping != owner_)) {
            other_->deleteLater();
        }
    }

    void undo() override {
        SourceEditor* editor = state_->editor;
        if (side_ != Side::InNew || editor == nullptr || !other_) {
            return;
        }
        QTextDocument* old = other_;
        editor->showDocument(old);
        old->undo();  // the old document's half, which does nothing there
        if (!otherCursor_.isNull()) {
            editor->setTextCursor(otherCursor_);
        }
    }

    void redo() override {
        SourceEditor* editor = state_->editor;
        if (side_ != Side::InOld || editor == nullptr || !other_) {
            return;
        }
        QTextDocument* replacement = other_;
        editor->showDocument(replacement);
        replacement->redo();  // the new document's half, which does nothing there
        editor->moveCursor(QTextCursor::End);
    }

  private:
    std::shared_ptr<SwapState> state_;
    Side side_;
    const QTextDocument* owner_;  // the document whose history holds this half
    QPointer<QTextDocument> other_;
    QTextCursor otherCursor_;
};

SourceEditor::SourceEditor(QWidget* parent)
    : QPlainTextEdit(parent), swaps_(std::make_shared<SwapState>()) {
    swaps_->editor = this;
    // The editor owns its documents, so that one it no longer shows can wait
    // in the undo history of another.
    QTextDocument* initial = makeDocument().release();
    initial->setParent(this);
    setDocument(initial);
    setObjectName(QStringLiteral("memo2"));
    setStatusTip(QStringLiteral("Сюда вставляется проверяемый текст"));
    setTabChangesFocus(true);  // Tab moves on through the window's focus order
    setWordWrap(false);
}

SourceEditor::~SourceEditor() {
    swaps_->editor = nullptr;
}

namespace {

// The editor's layout for a document: lines laid out when they are shown.
void layOutByLines(QTextDocument& document) {
    if (qobject_cast<QPlainTextDocumentLayout*>(document.documentLayout()) == nullptr) {
        document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
    }
}

}  // namespace

std::unique_ptr<QTextDocument> SourceEditor::makeDocument() const {
    auto created = std::make_unique<QTextDocument>();
    created->setDocumentLayout(new QPlainTextDocumentLayout(created.get()));
    if (QTextDocument* current = document(); current != nullptr) {
        created->setDefaultFont(current->defaultFont());
        created->setDocumentMargin(current->documentMargin());
        created->setDefaultTextOption(current->defaultTextOption());
        created->setDefaultStyleSheet(current->defaultStyleSheet());
        created->setIndentWidth(current->indentWidth());
        created->setUseDesignMetrics(current->useDesignMetrics());
    } else {
        created->setDefaultFont(font());
    }
    return created;
}

void SourceEditor::showDocument(QTextDocument* shown) {
    shown->setParent(this);
    setDocument(shown);
    emit documentReplaced(shown);
    emit textChanged();
}

bool SourceEditor::coversWholeText(const QTextCursor& cursor) const {
    return cursor.selectionStart() == 0 &&
           cursor.selectionEnd() >= document()->characterCount() - 1;
}

void SourceEditor::setWordWrap(bool on) {
    setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

QTextCharFormat SourceEditor::placeholderFormat() {
    QTextCharFormat format;
    format.setFontFamilies({QStringLiteral("MS Sans Serif")});
    format.setFontPointSize(8);
    format.setFontWeight(QFont::Normal);
    format.setFontItalic(false);
    format.setFontUnderline(false);
    format.setForeground(QColor(0, 0, 0));
    return format;
}

void SourceEditor::replaceWithPlaceholder(const QString& text) {
    const QTextCharFormat format = placeholderFormat();
    if (document()->isEmpty() || isReadOnly()) {
        // Nothing to keep (the start): the text goes in in place.
        document()->clear();
        QTextCursor cursor(document());
        cursor.insertText(text, format);
    } else {
        // The text before stays one Ctrl+Z away.
        std::unique_ptr<QTextDocument> placeholder = makeDocument();
        placeholder->setUndoRedoEnabled(false);
        QTextCursor cursor(placeholder.get());
        cursor.insertText(text, format);
        placeholder->setUndoRedoEnabled(true);
        replaceWholeText(std::move(placeholder));
    }
    document()->setModified(false);
    setCurrentCharFormat(format);
    selectAll();
}

namespace {

// Line breaks of any style as one '\n', without trailing ones.
QString normalisedBreaks(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    while (text.endsWith(QLatin1Char('\n'))) {
        text.chop(1);
    }
    return text;
}

}  // namespace

bool SourceEditor::canInsertFromMimeData(const QMimeData* source) const {
    // Asked first: Qt's own paste reads the first format of the data, which a
    // clipboard with no owner does not have.
    return source != nullptr && (source->hasText() || source->hasHtml());
}

bool SourceEditor::replaceWholeText(const QMimeData& source) {
    if (isReadOnly() || !canInsertFromMimeData(&source)) {
        return false;
    }
    std::unique_ptr<QTextDocument> built = makeDocument();
    bool formatted = false;
    if (source.hasHtml()) {
        built->setHtml(source.html());
        formatted = !source.hasText() || normalisedBreaks(ui::editorSearchText(*built)) ==
                                             normalisedBreaks(source.text());
    }
    if (!formatted) {
        // The format a paste gives plain text: that of the replaced text.
        QTextCursor replaced(document());
        replaced.setPosition(std::min(1, document()->characterCount() - 1));
        const QTextCharFormat format = replaced.charFormat();
        built = makeDocument();
        built->setUndoRedoEnabled(false);
        QTextCursor cursor(built.get());
        cursor.insertText(source.text(), format);
        built->setUndoRedoEnabled(true);
    }
    return replaceWholeText(std::move(built));
}

bool SourceEditor::replaceWholeText(std::unique_ptr<QTextDocument> replacement) {
    if (isReadOnly() || replacement == nullptr) {
        return false;
    }
    QTextDocument* old = document();
    const QTextCursor oldCursor = textCursor();
    QTextDocument* shown = replacement.release();
    layOutByLines(*shown);
    shown->setDefaultFont(old->defaultFont());
    shown->setDocumentMargin(old->documentMargin());
    shown->setUndoRedoEnabled(true);
    shown->setModified(true);
    showDocument(shown);
    // Each half only once the new document is shown: a half the old
    // document refuses (its history switched off) then frees nothing.
    shown->appendUndoItem(
        new DocumentSwap(swaps_, DocumentSwap::Side::InNew, shown, old, oldCursor));
    old->appendUndoItem(new DocumentSwap(swaps_, DocumentSwap::Side::InOld, old, shown));
    moveCursor(QTextCursor::End);
    swaps_->kept.emplace_back(old);
    boundUndoHistory();
    emit wholeTextReplaced(old, shown);
    return true;
}

qint64 SourceEditor::keptUndoCharacters() const {
    qint64 total = 0;
    for (const QPointer<QTextDocument>& kept : swaps_->kept) {
        if (kept && kept != document()) {
            total += kept->characterCount();
        }
    }
    return total;
}

void SourceEditor::boundUndoHistory() {
    std::deque<QPointer<QTextDocument>>& kept = swaps_->kept;
    // Documents already freed, or shown again by an undo, count no more.
    std::erase_if(kept, [](const QPointer<QTextDocument>& document) { return !document; });
    while (kept.size() > 1 && keptUndoCharacters() > undoCharacterLimit_) {
        QPointer<QTextDocument> oldest = kept.front();
        kept.pop_front();
        if (!oldest || oldest == document()) {
            continue;
        }
        // Its steps in the other documents' histories find nothing to bring
        // back; its own history goes with it.
        swaps_->dropping = oldest;
        delete oldest.data();
        swaps_->dropping = nullptr;
    }
}

QMimeData* SourceEditor::createMimeDataFromSelection() const {
    // Qt's data fill their formats only when first read, the plain text from
    // a fragment that has lost the no-break spaces: copy them out, then put
    // the selection's own text in.
    const std::unique_ptr<QMimeData> own(QPlainTextEdit::createMimeDataFromSelection());
    auto* data = new QMimeData;
    if (own != nullptr) {
        for (const QString& format : own->formats()) {
            data->setData(format, own->data(format));
        }
    }
    if (!data->hasHtml()) {
        data->setHtml(textCursor().selection().toHtml());  // the character formats
    }
    QString text = textCursor().selectedText();  // no-break spaces as they are
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    data->setText(text);
    return data;
}

void SourceEditor::insertFromMimeData(const QMimeData* source) {
    if (!canInsertFromMimeData(source)) {
        return;
    }
    if (coversWholeText(textCursor())) {
        replaceWholeText(*source);
        return;
    }
    if (source->hasHtml()) {
        QTextDocument formatted;
        formatted.setHtml(source->html());
        if (!source->hasText() ||
            normalisedBreaks(ui::editorSearchText(formatted)) == normalisedBreaks(source->text())) {
            QTextCursor cursor = textCursor();
            cursor.insertFragment(QTextDocumentFragment(&formatted));
            setTextCursor(cursor);
            ensureCursorVisible();
            return;
        }
    }
    QMimeData plain;
    plain.setText(source->text());
    QPlainTextEdit::insertFromMimeData(&plain);
}

QMenu* SourceEditor::createContextMenu(const QPoint& position) {
    QMenu* menu = createStandardContextMenu(position);
    if (!menuCommands_.isEmpty()) {
        menu->addSeparator();
        menu->addActions(menuCommands_);
    }
    emit contextMenuBuilt(menu, cursorForPosition(menuFromClick_ ? menuClick_ : position));
    return menu;
}

void SourceEditor::contextMenuEvent(QContextMenuEvent* event) {
    // The standard entries want the click in document coordinates; the
    // entries about the word clicked, in the viewport's.
    menuClick_ = event->pos();
    menuFromClick_ = true;
    QMenu* menu = createContextMenu(
        event->pos() + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()));
    menuFromClick_ = false;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

bool SourceEditor::removeWholeText() {
    if (isReadOnly()) {
        return false;
    }
    QTextCursor removed(document());
    removed.setPosition(std::min(1, document()->characterCount() - 1));
    std::unique_ptr<QTextDocument> empty = makeDocument();
    empty->setUndoRedoEnabled(false);
    QTextCursor cursor(empty.get());
    cursor.setBlockCharFormat(removed.charFormat());
    empty->setUndoRedoEnabled(true);
    return replaceWholeText(std::move(empty));
}

void SourceEditor::keyPressEvent(QKeyEvent* event) {
    // The A key also under a Russian keyboard layout, where it types Ф.
    const bool keyA = event->key() == Qt::Key_A || event->key() == 0x0424;
    if (keyA && (event->modifiers() & Qt::ControlModifier) != 0) {
        // Taken whole: with Alt held as well the editor would otherwise read
        // the key as AltGr and type a letter over the selection.
        selectAll();
        event->accept();
        return;
    }
    const bool erase = event->matches(QKeySequence::Delete) ||
                       (event->key() == Qt::Key_Backspace &&
                        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier);
    const bool cutting = event->matches(QKeySequence::Cut);
    if ((erase || cutting) && !isReadOnly() && document()->characterCount() > 1 &&
        textCursor().hasSelection() && coversWholeText(textCursor())) {
        if (cutting) {
            copy();
        }
        removeWholeText();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

}  // namespace tavrik::app
