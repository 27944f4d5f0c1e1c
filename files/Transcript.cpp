#include "Transcript.h"

#include "Document.h"

namespace tavrik::files {

bool Transcript::read(const std::string& name, Encoding encoding, QString& error) {
    text_ = {};
    storage_.clear();
    warnings_.clear();
    encoding_ = TextEncoding::Utf8;
    if (!content_.readOrMap(name, error)) {
        return false;
    }
    // The mapped bytes may have changed under the reading; that, when it
    // happened, is the reason for whatever went wrong with them.
    const auto fail = [this, &error](const QString& message) {
        if (content_.intact(error)) {
            error = message;
        }
        content_.clear();
        return false;
    };
    ReadError documentError;
    const auto kind = detectKind(content_.bytes(), name, documentError);
    if (!kind) {
        return fail(documentError.message);
    }
    if (*kind != DocumentKind::Text) {
        // A document: its text as the window would open it, no formats.
        const auto document =
            readDocumentBytes(content_.bytes(), name, {encoding, false, {}}, documentError);
        if (!document) {
            return fail(documentError.message);
        }
        if (!content_.intact(error)) {
            return false;
        }
        content_.clear();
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
        return fail(QStringLiteral("not valid UTF-8 (try --encoding windows-1251)"));
    }
    if (!storage_.empty() && text->data() == storage_.data()) {
        // The text was converted: the raw bytes are no longer needed.
        if (!content_.intact(error)) {
            return false;
        }
        content_.clear();
    }
    text_ = *text;
    encoding_ = report.encoding;
    if (report.hasWarning()) {
        warnings_.push_back(warningMessage(name, report));
    }
    return true;
}

bool Transcript::intact(QString& error) {
    return content_.intact(error);
}

}  // namespace tavrik::files
