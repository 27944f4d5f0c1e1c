// The bridge between the editor's document and the engine's text model.
//
// The engine reads the editor's plain text with every line break as CR LF and
// every character as it is (a no-break space stays U+00A0). The editor's
// document counts a line break as one position; searches run on a QString that
// keeps the document's positions one to one.
#pragma once

#include <QString>
#include <string>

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

// Navigation from a results cell: the whole text black, then the first
// occurrence of `cellText` selected and red, the caret at the start of the
// last displayed line (word wrap counts) that holds it, scrolled into view.
// When the text spans a line break the red occurrence stays selected; when it
// is empty or absent the text is only turned black and the caret goes to 0.
void navigateToText(QPlainTextEdit& editor, const QString& cellText);

// The frame-number mark: the first occurrence of `text` selected and red, the
// caret at the start of the last displayed line that holds it, scrolled into
// view. The rest of the text keeps its colours. False when it does not occur.
bool markFirstOccurrence(QPlainTextEdit& editor, const QString& text);

}  // namespace tavrik::ui
