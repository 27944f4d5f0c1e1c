#include "SourceEditor.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include "EditorText.h"

namespace tavrik::app {

SourceEditor::SourceEditor(QWidget* parent) : QTextEdit(parent) {
    setObjectName(QStringLiteral("memo2"));
    setStatusTip(QStringLiteral("Сюда вставляется проверяемый текст"));
    setAcceptRichText(true);
    setTabChangesFocus(true);  // Tab moves on through the window's focus order
    setWordWrap(false);
}

void SourceEditor::setWordWrap(bool on) {
    setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(on ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}

void SourceEditor::replaceWithPlaceholder(const QString& text) {
    QTextCharFormat format;
    format.setFontFamilies({QStringLiteral("MS Sans Serif")});
    format.setFontPointSize(8);
    format.setFontWeight(QFont::Normal);
    format.setFontItalic(false);
    format.setFontUnderline(false);
    format.setForeground(QColor(0, 0, 0));

    // The old text is thrown away whole: no need to reformat it first.
    document()->clear();
    QTextCursor cursor(document());
    cursor.insertText(text, format);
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
    return source != nullptr && (source->hasText() || (acceptRichText() && source->hasHtml()));
}

void SourceEditor::insertFromMimeData(const QMimeData* source) {
    if (!canInsertFromMimeData(source)) {
        return;
    }
    if (acceptRichText() && source->hasHtml() && source->hasText()) {
        QTextDocument formatted;
        formatted.setHtml(source->html());
        if (normalisedBreaks(ui::editorSearchText(formatted)) != normalisedBreaks(source->text())) {
            QMimeData plain;
            plain.setText(source->text());
            QTextEdit::insertFromMimeData(&plain);
            return;
        }
    }
    QTextEdit::insertFromMimeData(source);
}

QMenu* SourceEditor::createContextMenu(const QPoint& position) {
    QMenu* menu = createStandardContextMenu(position);
    if (!menuCommands_.isEmpty()) {
        menu->addSeparator();
        menu->addActions(menuCommands_);
    }
    return menu;
}

void SourceEditor::contextMenuEvent(QContextMenuEvent* event) {
    // The standard entries want the click in document coordinates.
    QMenu* menu = createContextMenu(
        event->pos() + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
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
    QTextEdit::keyPressEvent(event);
}

}  // namespace tavrik::app
