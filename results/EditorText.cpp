#include "EditorText.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QStringEncoder>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextLayout>
#include <algorithm>
#include <limits>

#include "Colours.h"
#include "EditorHighlights.h"

namespace tavrik::ui {

namespace {

// Characters of the document's raw text that stand for a line break.
constexpr bool isBreak(char16_t c) {
    return c == u'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator ||
           c == 0xFDD0 /* beginning of frame */ || c == 0xFDD1 /* end of frame */;
}

// The start of the last displayed line of the editor that wholly holds an
// occurrence of `needle` in `haystack` (editorSearchText of its document),
// at `markedAt` or before (-1: anywhere), or -1. Occurrences are tried from
// there backwards, so the first one that fits in its line gives the answer;
// a text with a line break fits nowhere.
int lastLineStartHolding(QPlainTextEdit& editor, const QString& haystack, const QString& needle,
                         qsizetype markedAt) {
    if (needle.isEmpty() || needle.contains(QLatin1Char('\n'))) {
        return -1;
    }
    QTextDocument& document = *editor.document();
    const bool wrapped = editor.lineWrapMode() != QPlainTextEdit::NoWrap;
    QAbstractTextDocumentLayout* documentLayout = document.documentLayout();
    const qsizetype length = needle.size();
    for (qsizetype at = haystack.lastIndexOf(needle, markedAt); at >= 0;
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

// With word wrap off a line runs on to the right: the view scrolls sideways
// so that the mark [from, to) is in it, when it is not already (the caret at
// its line's start may be far to the left of it).
void scrollSideways(QPlainTextEdit& editor, int from, int to) {
    if (editor.lineWrapMode() != QPlainTextEdit::NoWrap) {
        return;
    }
    QTextDocument& document = *editor.document();
    const int end = std::min(to, document.characterCount() - 1);
    if (from < 0 || from > end) {
        return;
    }
    QTextCursor start(&document);
    start.setPosition(from);
    QTextCursor finish(&document);
    finish.setPosition(end);
    if (start.block() != finish.block()) {
        finish = start;
        finish.movePosition(QTextCursor::EndOfBlock);
    }
    const int width = editor.viewport()->width();
    const int left = editor.cursorRect(start).left();
    const int right = editor.cursorRect(finish).right();
    if (left >= 0 && right <= width) {
        return;
    }
    QScrollBar* bar = editor.horizontalScrollBar();
    // The mark's start a quarter of the view in, or its end at the view's
    // right edge when the mark is short enough for that to show it whole.
    const int span = right - left;
    const int inset = span < width ? std::min(width / 4, width - span - 1) : 0;
    bar->setValue(bar->value() + left - std::max(inset, 0));
}

// The editor lays its lines out as they come into view, and only then learns
// how wide they are. A line wider than the view, newly scrolled in, brings the
// horizontal scroll bar, which then covers the caret's line at the bottom of
// the view. What is in view is laid out now, so the scroll bar's new range is
// known; the scroll area shows the bar in a queued call, and the caret (then
// the mark, sideways) is brought into view once more in the call queued
// after it.
void settleView(QPlainTextEdit& editor, int from, int to) {
    QAbstractTextDocumentLayout* documentLayout = editor.document()->documentLayout();
    const int viewHeight = editor.viewport()->height();
    QTextBlock block = editor.cursorForPosition(QPoint(0, 0)).block();
    qreal shown = 0;
    for (; block.isValid() && shown <= viewHeight; block = block.next()) {
        if (block.isVisible()) {
            shown += documentLayout->blockBoundingRect(block).height();
        }
    }
    scrollSideways(editor, from, to);
    QPointer<QPlainTextEdit> view(&editor);
    QPointer<QTextDocument> document(editor.document());
    QMetaObject::invokeMethod(
        &editor,
        [view, document, from, to] {
            if (!view || view->document() != document) {
                return;
            }
            view->ensureCursorVisible();
            scrollSideways(*view, from, to);
        },
        Qt::QueuedConnection);
}

// Paints [from, to) red as the editor's found mark, selects it, then puts the
// caret at the start of the last displayed line that holds its text: a mark
// at a finding's place (`atPlace`) its own line, a mark found by search the
// last line anywhere that holds the same text.
void markRange(QPlainTextEdit& editor, const QString& haystack, int from, int to, bool atPlace) {
    QTextDocument& document = *editor.document();
    QTextCursor cursor(&document);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);

    QTextEdit::ExtraSelection mark;
    mark.cursor = cursor;
    mark.format.setForeground(kRed);
    EditorHighlights::of(editor).set(EditorHighlights::Layer::FoundMark, {mark});

    editor.setTextCursor(cursor);
    editor.ensureCursorVisible();

    const QString text = haystack.mid(from, to - from);
    const int lineStart = lastLineStartHolding(editor, haystack, text, atPlace ? from : -1);
    if (lineStart >= 0) {
        cursor.setPosition(lineStart);
        editor.setTextCursor(cursor);
        editor.ensureCursorVisible();
    }
    settleView(editor, from, to);
}

// Where `needle` stands at a finding's place `place`: the occurrence that
// holds the place, or one that starts just after it (a timecode's place is
// that of its match, which may begin with what the timecode is trimmed of).
qsizetype occurrenceAt(const QString& haystack, const QString& needle, int place) {
    constexpr qsizetype kLeadingSlack = 8;
    if (needle.isEmpty() || place < 0 || place >= haystack.size()) {
        return -1;
    }
    const qsizetype from = std::max<qsizetype>(0, place - needle.size() + 1);
    const qsizetype at = haystack.indexOf(needle, from);
    return at >= 0 && at <= place + kLeadingSlack ? at : -1;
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

int editorPosition(std::string_view checkText, std::uint64_t byteOffset) {
    const std::size_t end = std::min<std::uint64_t>(byteOffset, checkText.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(checkText.data());
    qsizetype position = 0;
    for (std::size_t i = 0; i < end; ++i) {
        const unsigned char c = bytes[i];
        if ((c & 0xC0) == 0x80) {
            continue;  // inside a character
        }
        if (c == '\n' && i > 0 && bytes[i - 1] == '\r') {
            continue;  // CR LF is one break in the editor
        }
        position += c >= 0xF0 ? 2 : 1;  // four bytes: a surrogate pair
    }
    return static_cast<int>(std::min<qsizetype>(position, std::numeric_limits<int>::max()));
}

void clearFoundMark(QPlainTextEdit& editor) {
    EditorHighlights::of(editor).clear(EditorHighlights::Layer::FoundMark);
}

void navigateToText(QPlainTextEdit& editor, const QString& cellText, int place) {
    clearFoundMark(editor);
    QTextDocument& document = *editor.document();
    editor.setTextCursor(QTextCursor(&document));

    const QString needle = toEditorText(cellText);
    const QString haystack = editorSearchText(document);
    const qsizetype at = occurrenceAt(haystack, needle, place);
    if (at >= 0) {
        markRange(editor, haystack, static_cast<int>(at), static_cast<int>(at + needle.size()),
                  true);
    } else if (place >= 0 && place < haystack.size() && !needle.isEmpty()) {
        // The text at the place reads otherwise (a snippet that stands for a
        // pair of marks by a space): the place's own character is marked.
        markRange(editor, haystack, place, place + 1, true);
    } else if (const qsizetype first = needle.isEmpty() ? -1 : haystack.indexOf(needle);
               first >= 0) {
        markRange(editor, haystack, static_cast<int>(first),
                  static_cast<int>(first + needle.size()), false);
    }
}

bool markFirstOccurrence(QPlainTextEdit& editor, const QString& text, int place) {
    const QString needle = toEditorText(text);
    const QString haystack = editorSearchText(*editor.document());
    qsizetype at = occurrenceAt(haystack, needle, place);
    const bool atPlace = at >= 0;
    if (at < 0 && !needle.isEmpty()) {
        at = haystack.indexOf(needle);
    }
    if (at < 0) {
        return false;
    }
    markRange(editor, haystack, static_cast<int>(at), static_cast<int>(at + needle.size()),
              atPlace);
    return true;
}

}  // namespace tavrik::ui
