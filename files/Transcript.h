// The engine's text of one input file, as tavrik-check reads it: the file
// read whole, or mapped when it is too large for that (FileReader.h); a document (.docx, .odt,
// .html) read as the window opens it (Document.h); any other file decoded by the encoding rules of
// TextDecoding.h, without a copy where none is needed; and the warnings that reading gave.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "FileReader.h"
#include "TextDecoding.h"

namespace tavrik::files {

class Transcript {
  public:
    // Reads the file `name` (its bytes as given; "-" is standard input). On
    // failure returns false and puts a reason (without the file name) into
    // `error`.
    bool read(const std::string& name, Encoding encoding, QString& error);

    // UTF-8 with CR LF line breaks. Valid until the next read(). It may be
    // the file's own mapped bytes: ask intact() once it has been read.
    std::string_view text() const { return text_; }
    // Whether the file stayed as it was while text() was read (after a
    // check, and again after its report). Otherwise puts "the file changed
    // while it was read" into `error`: the text read may have been zeros.
    bool intact(QString& error);
    TextEncoding encoding() const { return encoding_; }
    // Each names the file; empty when the text was read without doubt.
    const std::vector<std::string>& warnings() const { return warnings_; }

  private:
    FileContent content_;
    std::string storage_;
    std::string_view text_;
    TextEncoding encoding_ = TextEncoding::Utf8;
    std::vector<std::string> warnings_;
};

}  // namespace tavrik::files
