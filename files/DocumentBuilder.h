// Collects a document's text paragraph by paragraph, with its format runs.
// Shared by the .docx, .odt and .html readers.
#pragma once

#include <QString>
#include <QStringView>

#include "Document.h"

namespace tavrik::files {

class DocumentBuilder {
  public:
    // With `options.pieces` set, the text goes out in pieces of whole
    // paragraphs as it is collected.
    explicit DocumentBuilder(const ReadOptions& options)
        : formats_(options.formats), pieces_(options.pieces) {}

    // Room for `characters` of text (of a piece's worth, when in pieces).
    void reserve(qsizetype characters);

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

    // Removes the line breaks (CR LF) at the end of the text.
    void dropTrailingBreaks();

    // Appends text collected on its own (a text box, a note, an embedded
    // part) with its runs, to the current paragraph.
    void append(const QString& text, const std::vector<FormatRun>& runs);

    // The most characters the text may grow to; past it append() adds
    // nothing more and exceeded() tells (a document that expands without
    // end, as <text:s text:c="2000000000"/> would).
    void setLimit(qsizetype characters) { limit_ = characters; }
    bool exceeded() const { return exceeded_; }
    // Characters that may still be added.
    qsizetype room() const { return exceeded_ ? 0 : limit_ - (handedOver_ + text_.size()); }

    // Moves the text and runs into `document`, or hands over the last piece.
    void finish(Document& document);

  private:
    // Hands over the text collected so far, but for the line breaks at its
    // end: they go with the next piece, which may still drop them.
    void handOver();

    bool formats_;
    const std::function<void(TextPiece&&)>& pieces_;
    bool started_ = false;
    qsizetype paragraphStart_ = 0;
    QString text_;
    std::vector<FormatRun> runs_;
    qsizetype handedOver_ = 0;
    qsizetype limit_ = kMaxTextCharacters;
    bool exceeded_ = false;
};

}  // namespace tavrik::files
