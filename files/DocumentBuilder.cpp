#include "DocumentBuilder.h"

namespace tavrik::files {

void DocumentBuilder::startParagraph() {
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
    const qsizetype offset = text_.size();
    text_ += text;
    if (!formats_ || format.isPlain()) {
        return;
    }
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

void DocumentBuilder::finish(Document& document) {
    if (text_.capacity() > text_.size() + text_.size() / 4 + 1024) {
        text_.squeeze();  // a reservation that was too generous
    }
    document.text = std::move(text_);
    document.runs = std::move(runs_);
}

}  // namespace tavrik::files
