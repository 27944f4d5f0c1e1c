// What the window takes from a file it opens: the text, as selecting all of
// the document and pasting it would give it (paragraphs joined by CR LF), the
// character formats of its runs, and the encoding of a plain-text file.
#pragma once

#include <QString>
#include <QStringList>
#include <QTextCharFormat>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QTextDocument;

namespace tavrik::app {

// The character format of `length` characters from `start` (positions in
// OpenedText::text, a CR LF counting two).
struct CharacterRun {
    qsizetype start = 0;
    qsizetype length = 0;
    QTextCharFormat format;
};

struct OpenedText {
    QString text;  // line breaks as CR LF (a lone CR or LF is a break as well)
    std::vector<CharacterRun> runs;
    bool windows1251 = false;  // a plain-text file read as Windows-1251
    QStringList warnings;      // each names the file: a guessed encoding, replaced bytes
};

// A file that cannot be opened; the message names the file and says why.
class OpenError : public std::runtime_error {
  public:
    explicit OpenError(const QString& message);
};

// Reads a file for the window; throws OpenError.
using DocumentReader = std::function<OpenedText(const QString& path)>;

// The program's reader: texts and documents by their content (files/Document.h).
OpenedText readDocumentFile(const QString& path);

// A document of the text, its breaks as paragraphs, in the format `base`
// with the runs' formats merged onto it.
std::unique_ptr<QTextDocument> buildDocument(const OpenedText& opened,
                                             const QTextCharFormat& base = {});

}  // namespace tavrik::app
