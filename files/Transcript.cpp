#include "Transcript.h"

#include "Document.h"

namespace tavrik::files {

bool Transcript::read(const std::string& name, Encoding encoding, QString& error) {
    text_ = {};
    storage_.clear();
    warnings_.clear();
    encoding_ = TextEncoding::Utf8;
    if (!content_.read(name, error)) {
        return false;
    }
    ReadError documentError;
    const auto kind = detectKind(content_.bytes(), name, documentError);
    if (!kind) {
        error = documentError.message;
        return false;
    }
    if (*kind != DocumentKind::Text) {
        // A document: its text as the window would open it, no formats.
        const auto document =
            readDocumentBytes(content_.bytes(), name, {encoding, false}, documentError);
        content_.clear();
        if (!document) {
            error = documentError.message;
            return false;
        }
        storage_ = document->text.toStdString();
        text_ = storage_;
        encoding_ = document->encoding;
        for (const QString& warning : document->warnings) {
            warnings_.push_back(warning.toStdString());
        }
        return true;
    }
    DecodeReport report;
    const auto text = decodeText(content_.bytes(), encoding, storage_, report);
    if (!text) {  // only an explicit Encoding::Utf8 refuses bytes
        error = QStringLiteral("not valid UTF-8 (try --encoding windows-1251)");
        content_.clear();
        return false;
    }
    if (!storage_.empty() && text->data() == storage_.data()) {
        content_.clear();  // the text was converted: the raw bytes are no longer needed
    }
    text_ = *text;
    encoding_ = report.encoding;
    if (report.hasWarning()) {
        warnings_.push_back(warningMessage(name, report));
    }
    return true;
}

}  // namespace tavrik::files
