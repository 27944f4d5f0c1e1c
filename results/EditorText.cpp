#include "EditorText.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QStringEncoder>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextLayout>
#include <utility>
#include <vector>

#include "Colours.h"

namespace tavrik::ui {

namespace {

// Characters of the document's raw text that stand for a line break.
constexpr bool isBreak(char16_t c) {
    return c == u'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator ||
           c == 0xFDD0 /* beginning of frame */ || c == 0xFDD1 /* end of frame */;
}

void colourRange(QTextDocument& document, int from, int to, const QColor& colour) {
    QTextCursor cursor(&document);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setForeground(colour);
    cursor.mergeCharFormat(format);
}

// The start of the last displayed line of the editor that wholly holds an
// occurrence of `needle` in `haystack` (editorSearchText of its document), or
// -1. Occurrences are tried from the end backwards, so the first one that
// fits in its line gives the answer; a text with a line break fits nowhere.
int lastLineStartHolding(QPlainTextEdit& editor, const QString& haystack, const QString& needle) {
    if (needle.isEmpty() || needle.contains(QLatin1Char('\n'))) {
        return -1;
    }
    QTextDocument& document = *editor.document();
    const bool wrapped = editor.lineWrapMode() != QPlainTextEdit::NoWrap;
    QAbstractTextDocumentLayout* documentLayout = document.documentLayout();
    const qsizetype length = needle.size();
    for (qsizetype at = haystack.lastIndexOf(needle); at >= 0;
         at = at == 0 ? -1 : haystack.lastIndexOf(needle, at - 1)) {
        const auto start = static_cast<int>(at);
        if (!wrapped) {
            // One displayed line per break-separated stretch of text.
            const qsizetype lineBreak = haystack.lastIndexOf(QLatin1Char('\n'), at);
            return static_cast<int>(lineBreak + 1);
        }
        const QTextBlock block = document.findBlock(start);
        if (!block.isValid()) {
            continue;
        }
        QTextLayout* layout = block.layout();
        if (layout == nullptr || layout->lineCount() == 0) {
            // Asking for the block's place lays the document out that far.
            documentLayout->blockBoundingRect(block);
            layout = block.layout();
        }
        const int inBlock = start - block.position();
        if (layout == nullptr || layout->lineCount() == 0) {
            return block.position();  // not laid out (no width yet): the block is the line
        }
        const QTextLine line = layout->lineForTextPosition(inBlock);
        if (!line.isValid()) {
            continue;
        }
        if (inBlock + length <= line.textStart() + line.textLength()) {
            return block.position() + line.textStart();
        }
    }
    return -1;
}

// The editor lays its lines out as they come into view, and only then learns
// how wide they are. A line wider than the view, newly scrolled in, brings the
// horizontal scroll bar, which then covers the caret's line at the bottom of
// the view. What is in view is laid out now, so the scroll bar's new range is
// known; the scroll area shows the bar in a queued call, and the caret is
// brought into view once more in the call queued after it.
void settleView(QPlainTextEdit& editor) {
    QAbstractTextDocumentLayout* documentLayout = editor.document()->documentLayout();
    const int viewHeight = editor.viewport()->height();
    QTextBlock block = editor.cursorForPosition(QPoint(0, 0)).block();
    qreal shown = 0;
    for (; block.isValid() && shown <= viewHeight; block = block.next()) {
        if (block.isVisible()) {
            shown += documentLayout->blockBoundingRect(block).height();
        }
    }
    QMetaObject::invokeMethod(
        &editor, [view = &editor] { view->ensureCursorVisible(); }, Qt::QueuedConnection);
}

// Selects and reddens the first occurrence of `text`, then puts the caret at
// the start of the last displayed line that holds it. False when absent.
bool markText(QPlainTextEdit& editor, const QString& text) {
    if (text.isEmpty()) {
        return false;
    }
    QTextDocument& document = *editor.document();
    const QString haystack = editorSearchText(document);
    const qsizetype first = haystack.indexOf(text);
    if (first < 0) {
        return false;
    }
    const auto from = static_cast<int>(first);
    const auto to = static_cast<int>(first + text.size());
    colourRange(document, from, to, kRed);

    QTextCursor cursor(&document);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
    editor.ensureCursorVisible();

    const int lineStart = lastLineStartHolding(editor, haystack, text);
    if (lineStart >= 0) {
        cursor.setPosition(lineStart);
        editor.setTextCursor(cursor);
        editor.ensureCursorVisible();
    }
    settleView(editor);
    return true;
}

// Gives the whole text black. Any change of character format makes the
// editor lay out the changed stretch again, so only the stretches that do not
// already show black are merged: after an earlier navigation just its red
// mark. Text without a colour of its own shows the editor's text colour; where
// that is black it counts as black already, so a pasted text with no colours
// costs no merge at all. Whether a format shows black is decided once per
// format the document holds, not once per stretch of text; when none of them
// shows another colour there is nothing to walk.
void blackenAll(QPlainTextEdit& editor) {
    QTextDocument& document = *editor.document();
    const QColor black(Qt::black);
    const bool automaticIsBlack = editor.palette().color(QPalette::Text) == black;
    const QList<QTextFormat> formats = document.allFormats();
    std::vector<bool> coloured(static_cast<std::size_t>(formats.size()), false);
    bool anyColoured = false;
    for (qsizetype i = 0; i < formats.size(); ++i) {
        const QTextFormat& format = formats[i];
        if (!format.isCharFormat()) {
            continue;
        }
        const QBrush foreground = format.toCharFormat().foreground();
        const bool isBlack =
            format.hasProperty(QTextFormat::ForegroundBrush)
                ? foreground.style() == Qt::SolidPattern && foreground.color() == black
                : automaticIsBlack;
        coloured[static_cast<std::size_t>(i)] = !isBlack;
        anyColoured = anyColoured || !isBlack;
    }
    if (!anyColoured) {
        return;
    }
    const auto isColoured = [&](int index) {
        return index >= 0 && static_cast<std::size_t>(index) < coloured.size() &&
               coloured[static_cast<std::size_t>(index)];
    };
    std::vector<std::pair<int, int>> stretches;  // [from, to) not explicitly black
    int from = -1;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const bool isBlack = !isColoured(fragment.charFormatIndex());
            if (!isBlack && from < 0) {
                from = fragment.position();
            } else if (isBlack && from >= 0) {
                stretches.emplace_back(from, fragment.position());
                from = -1;
            }
        }
    }
    if (from >= 0) {
        stretches.emplace_back(from, document.characterCount() - 1);
    }
    // Each stretch its own edit, so the editor lays out only what changed.
    for (const auto& [begin, end] : stretches) {
        colourRange(document, begin, end, black);
    }
}

}  // namespace

QString editorSearchText(const QTextDocument& document) {
    QString text = document.toRawText();
    for (QChar& c : text) {
        if (isBreak(c.unicode())) {
            c = QLatin1Char('\n');
        }
    }
    return text;
}

std::string editorCheckText(const QTextDocument& document) {
    return editorCheckText(document.toRawText());
}

std::string editorCheckText(const QString& raw) {
    QStringEncoder encoder(QStringEncoder::Utf8);
    // Room for the worst case (3 bytes per UTF-16 unit; a break takes 2).
    std::string out(static_cast<std::size_t>(encoder.requiredSpace(raw.size())), '\0');
    char* const begin = out.data();
    char* end = begin;
    const QStringView view(raw);
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < view.size(); ++i) {
        if (isBreak(view[i].unicode())) {
            end = encoder.appendToBuffer(end, view.sliced(runStart, i - runStart));
            *end++ = '\r';
            *end++ = '\n';
            runStart = i + 1;
        }
    }
    end = encoder.appendToBuffer(end, view.sliced(runStart));
    out.resize(static_cast<std::size_t>(end - begin));
    return out;
}

QString toEditorText(const QString& engineText) {
    QString text = engineText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A snippet of so many characters can end between the CR and the LF of a
    // break; that CR alone stands for the break, one '\n' in the editor.
    if (text.endsWith(QLatin1Char('\r'))) {
        text.back() = QLatin1Char('\n');
    }
    return text;
}

void navigateToText(QPlainTextEdit& editor, const QString& cellText) {
    QTextDocument& document = *editor.document();
    blackenAll(editor);

    QTextCursor start(&document);
    editor.setTextCursor(start);

    markText(editor, toEditorText(cellText));
}

bool markFirstOccurrence(QPlainTextEdit& editor, const QString& text) {
    return markText(editor, toEditorText(text));
}

}  // namespace tavrik::ui
