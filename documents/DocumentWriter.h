// Saving the editor's document to a file.
//
// Formats:
//   TextUtf8         the plain text in UTF-8, lines joined by CR LF;
//   TextWindows1251  the same in Windows-1251, refused when a character does
//                    not fit (the error names it and its place);
//   Docx             paragraphs with bold, italic, underline, colour, size and
//                    font of each run (DocxWriter.h);
//   Odt, Html        Qt's document writer, with the formatting it keeps.
// Every save is written as files/SafeFile.h writes files: whole or not at
// all. A failed save leaves the old file as it was and throws SaveError,
// whose message says why.
#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

class QTextDocument;

namespace tavrik::documents {

enum class SaveFormat { TextUtf8, TextWindows1251, Docx, Odt, Html };

class SaveError : public std::runtime_error {
  public:
    explicit SaveError(const QString& message);
};

// The format a file name asks for by its extension: .docx, .odt, .html and
// .htm; anything else is UTF-8 text.
SaveFormat formatForFileName(const QString& fileName);

// The document's plain text: its paragraphs (and manual line breaks) joined
// by CR LF, no break after the last, every other character as it is.
QString documentPlainText(const QTextDocument& document);

// The document's paragraphs joined by '\n' (line separators kept): the
// text whose edits are saved back into an opened document (DocxPatcher.h).
QString documentParagraphText(const QTextDocument& document);

// The bytes of `document` in `format`. Throws SaveError for a text that
// Windows-1251 cannot hold.
QByteArray documentBytes(const QTextDocument& document, SaveFormat format);

// Writes `document` to `path` in `format`, atomically. Throws SaveError.
void saveDocument(const QTextDocument& document, const QString& path, SaveFormat format);

// Writes `bytes` to `path`, atomically. Throws SaveError.
void saveBytes(const QByteArray& bytes, const QString& path);

}  // namespace tavrik::documents
