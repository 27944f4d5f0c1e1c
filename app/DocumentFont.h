// The font a text is saved in as a document (.docx, .odt, .html).
//
// Text typed or pasted as plain text carries the editor's screen font (MS
// Sans Serif 8 pt, SourceEditor::placeholderFormat()), or no font at all; a
// word processor would show that tiny. Such stretches are saved in a
// document font instead; stretches with a font of their own keep it.
#pragma once

#include <QString>
#include <memory>

class QTextDocument;

namespace tavrik::app {

inline constexpr double kDocumentPointSize = 12;
inline const QString kDocumentFontFamily = QStringLiteral("Times New Roman");

// A copy of `document` whose screen-font stretches have the document font
// (the other character formats kept), or nullptr when it has none to change.
std::unique_ptr<QTextDocument> withDocumentFont(const QTextDocument& document);

}  // namespace tavrik::app
