// Collects a document's text paragraph by paragraph, with its format runs.
// Shared by the .docx, .odt and .html readers.
#pragma once

#include <QString>
#include <QStringView>

#include "Document.h"

namespace tavrik::files {

class DocumentBuilder {
  public:
    explicit DocumentBuilder(bool formats) : formats_(formats) {}

    void reserve(qsizetype characters) { text_.reserve(characters); }

    // Starts a new paragraph: a CR LF before it unless it is the first.
    void startParagraph();
    // Appends text in `format` to the current paragraph.
    void append(QStringView text, const CharFormat& format);
    void append(QChar c, const CharFormat& format) { append(QStringView(&c, 1), format); }
    // A manual line break inside a paragraph.
    void lineBreak() { append(QStringView(u"\r\n"), CharFormat{}); }

    bool paragraphEmpty() const { return text_.size() == paragraphStart_; }
    QChar lastChar() const { return text_.isEmpty() ? QChar() : text_.back(); }
    // Removes the current paragraph's last character when it is `c` (HTML
    // drops a collapsed space at the end of a line).
    void dropLast(QChar c);

    // Moves the text and runs into `document`.
    void finish(Document& document);

  private:
    bool formats_;
    bool started_ = false;
    qsizetype paragraphStart_ = 0;
    QString text_;
    std::vector<FormatRun> runs_;
};

}  // namespace tavrik::files
