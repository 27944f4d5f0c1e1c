/*
 * Gathers text and format runs in one buffer, and either moves them into a Document at the end or
 * passes them on in pieces along the way. Run offsets count from the start of the buffer, so each
 * handover rebases what stays behind. The callback is held by reference: the ReadOptions must
 * outlive the builder.
 */
#include "DocumentBuilder.h"

#include <algorithm>

namespace tavrik::files {

namespace {

// A piece is handed over at the first paragraph's start past this many
// characters: small enough that the one who takes the pieces starts early,
// large enough that handing over costs nothing next to reading.
constexpr qsizetype kPieceCharacters = qsizetype{1} << 15;

// Where the line breaks (CR LF) at the end of `text` begin.
qsizetype endWithoutBreaks(const QString& text) {
    qsizetype end = text.size();
    while (end >= 2 && text[end - 2] == u'\r' && text[end - 1] == u'\n') {
        end -= 2;
    }
    return end;
}

}  // namespace

void DocumentBuilder::reserve(qsizetype characters) {
    text_.reserve(pieces_ ? std::min(characters, kPieceCharacters + kPieceCharacters / 2)
                          : characters);
}

void DocumentBuilder::startParagraph() {
    if (pieces_ && text_.size() >= kPieceCharacters) {
        handOver();
    }
    // The flag, not an empty buffer, marks the first paragraph: after an empty first one the
    // second still gets its CR LF.
    if (started_) {
        text_ += QStringLiteral("\r\n");
    }
    started_ = true;
    paragraphStart_ = text_.size();
}

void DocumentBuilder::append(QStringView text, const CharFormat& format) {
    if (text.isEmpty()) {
        return;
    }
    if (!started_) {
        startParagraph();
    }
    // Text that does not fit is left out whole, not cut. From then on room() is 0, so later text
    // is refused too.
    if (text.size() > room()) {
        exceeded_ = true;
        return;
    }
    const qsizetype offset = text_.size();
    text_ += text;
    if (!formats_ || format.isPlain()) {
        return;
    }
    // Adjoining text in the same format extends the last run: bold "ab" and then bold "cd" give
    // one run of 4.
    if (!runs_.empty() && runs_.back().offset + runs_.back().length == offset &&
        runs_.back().format == format) {
        runs_.back().length += text.size();
        return;
    }
    runs_.push_back({offset, text.size(), format});
}

void DocumentBuilder::dropLast(QChar c) {
    if (text_.size() > paragraphStart_ && text_.back() == c) {
        text_.chop(1);
        if (!runs_.empty() && runs_.back().offset + runs_.back().length > text_.size()) {
            if (--runs_.back().length == 0) {
                runs_.pop_back();
            }
        }
    }
}

void DocumentBuilder::dropTrailingBreaks() {
    const qsizetype end = endWithoutBreaks(text_);
    text_.truncate(end);
    paragraphStart_ = std::min(paragraphStart_, end);
    // Runs wholly within the removed breaks go; one that reaches into them is shortened below.
    while (!runs_.empty() && runs_.back().offset >= end) {
        runs_.pop_back();
    }
    if (!runs_.empty()) {
        runs_.back().length = std::min(runs_.back().length, end - runs_.back().offset);
    }
}

void DocumentBuilder::append(const QString& text, const std::vector<FormatRun>& runs) {
    // Taken before the text is added, this stays right even if append() starts the first
    // paragraph, as that adds no CR LF.
    const qsizetype base = text_.size();
    append(QStringView(text), CharFormat{});
    if (!formats_ || exceeded_ || text.isEmpty()) {
        return;
    }
    for (const FormatRun& run : runs) {
        runs_.push_back({base + run.offset, run.length, run.format});
    }
}

void DocumentBuilder::handOver() {
    const qsizetype end = endWithoutBreaks(text_);
    if (end == 0) {
        return;
    }
    TextPiece piece;
    std::vector<FormatRun> rest;
    // A run across the cut is split: with `end` 5, offset 3 and length 6 become 2 characters here
    // and a run of 4 at offset 0 in `rest`. A run wholly past the cut is left with length 0 and
    // erased.
    for (FormatRun& run : runs_) {
        if (run.offset + run.length <= end) {
            continue;
        }
        const qsizetype from = std::max(run.offset, end);
        rest.push_back({from - end, run.offset + run.length - from, run.format});
        run.length = from - run.offset;
    }
    std::erase_if(runs_, [](const FormatRun& run) { return run.length == 0; });
    piece.runs = std::move(runs_);
    runs_ = std::move(rest);
    QString tail = text_.mid(end);
    text_.truncate(end);
    piece.text = std::move(text_);
    text_ = std::move(tail);
    text_.reserve(kPieceCharacters + kPieceCharacters / 2);
    // room() adds this to the buffer's size, so the limit holds for the whole document and not for
    // each piece.
    handedOver_ += end;
    paragraphStart_ = std::max<qsizetype>(0, paragraphStart_ - end);
    pieces_(std::move(piece));
}

void DocumentBuilder::finish(Document& document) {
    if (pieces_) {
        handOver();
        // Only line breaks can be left after handOver(). They go out as a last piece unless
        // dropTrailingBreaks() was called before.
        if (!text_.isEmpty()) {
            pieces_({std::move(text_), std::move(runs_)});
        }
        text_.clear();
        runs_.clear();
        return;
    }
    if (text_.capacity() > text_.size() + text_.size() / 4 + 1024) {
        text_.squeeze();  // a reservation that was too generous
    }
    document.text = std::move(text_);
    document.runs = std::move(runs_);
}

}  // namespace tavrik::files
