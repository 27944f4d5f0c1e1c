// The bridge between the editor's document and the engine's text model.
//
// The engine reads the editor's plain text with every line break as CR LF and
// every character as it is (a no-break space stays U+00A0). The editor's
// document counts a line break as one position; searches run on a QString that
// keeps the document's positions one to one.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

class QTextDocument;
class QPlainTextEdit;

namespace tavrik::ui {

// The document's text with one '\n' per line break (paragraph or line
// separator), no-break spaces kept: index i is document position i.
QString editorSearchText(const QTextDocument& document);

// The document's text as the engine takes it: UTF-8, CR LF line breaks.
std::string editorCheckText(const QTextDocument& document);
// The same from a copy of the document's raw text (QTextDocument::toRawText),
// so that the conversion can run away from the window's thread.
std::string editorCheckText(const QString& rawText);

// A text from the engine (CR LF breaks) as it stands in editorSearchText();
// a CR at its very end, cut from its LF, is the break as well.
QString toEditorText(const QString& engineText);

// The editor position of a place given in bytes of the text a check ran on
// (editorCheckText of the document then): characters counted in UTF-16 units,
// each CR LF one break.
int editorPosition(std::string_view checkText, std::uint64_t byteOffset);

// Navigation from a results cell: the earlier mark cleared, then `cellText`
// selected and marked red, the caret at the start of the last displayed line
// (word wrap counts) that holds it, scrolled into view, with word wrap off
// sideways too. The mark is the editor's view of the text (an extra
// selection, EditorHighlights): the document, its formats and its undo
// history stay as they are.
//
// Which occurrence: with a finding's `place` (an editor position, -1 for
// none), the one at that place; where the text there reads otherwise, the
// place's own character. Without a place, the first occurrence. When the
// text spans a line break the marked occurrence stays selected; when it is
// empty or absent nothing is marked and the caret goes to 0.
void navigateToText(QPlainTextEdit& editor, const QString& cellText, int place = -1);

// The frame-number mark: `text` at `place` (or, without one or when it does
// not stand there, its first occurrence) selected and marked red as above.
// False when it does not occur.
bool markFirstOccurrence(QPlainTextEdit& editor, const QString& text, int place = -1);

// Clears the red mark (the reset, a new text).
void clearFoundMark(QPlainTextEdit& editor);

}  // namespace tavrik::ui
