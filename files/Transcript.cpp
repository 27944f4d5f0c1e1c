#include "Transcript.h"

namespace tavrik::files {

bool Transcript::read(const std::string& name, Encoding encoding, QString& error) {
    text_ = {};
    storage_.clear();
    warnings_.clear();
    encoding_ = TextEncoding::Utf8;
    if (!content_.read(name, error)) {
        return false;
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
