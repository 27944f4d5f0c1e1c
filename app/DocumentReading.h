// What the window takes from a file it opens: a document of its text, as
// selecting all of it and pasting it would give it (paragraphs as blocks),
// with the character formats of its runs, and the encoding of a plain-text
// file.
#pragma once

#include <QString>
#include <QStringList>
#include <QTextCharFormat>
#include <functional>
#include <memory>
#include <stdexcept>

#include "TextDecoding.h"

class QTextDocument;

namespace tavrik::app {

struct OpenedDocument {
    // Its undo history empty and on; no layout yet.
    std::unique_ptr<QTextDocument> document;
    bool windows1251 = false;  // a plain-text file read as Windows-1251
    QStringList warnings;      // each names the file: a guessed encoding, replaced bytes
};

// A file that cannot be opened; the message names the file and says why.
class OpenError : public std::runtime_error {
  public:
    explicit OpenError(const QString& message);
};

// Reads a file for the window into a document whose text is in the format
// `base`, the runs' formats merged onto it; throws OpenError.
using DocumentReader =
    std::function<OpenedDocument(const QString& path, const QTextCharFormat& base)>;

// The program's reader: texts and documents by their content
// (files/Document.h). The file is read on a thread of its own while the
// calling thread builds the document from the paragraphs already read, so
// that the two halves of a large document's opening take the time of the
// longer one rather than of both.
// `encoding` is that of a text file (Auto: guessed), `separator` that of the
// timecodes a subtitle file's cues begin with.
OpenedDocument readDocumentFile(const QString& path, const QTextCharFormat& base = {},
                                files::Encoding encoding = files::Encoding::Auto,
                                char separator = ':');

}  // namespace tavrik::app
