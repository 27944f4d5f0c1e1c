// The engine's text of one input file, as tavrik-check reads it: the file
// read whole, or taken in along its check (start(), FileReader.h); a document (.docx, .odt,
// .html) read as the window opens it (Document.h); any other file decoded by the encoding rules of
// TextDecoding.h, without a copy where none is needed; and the warnings that reading gave.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "FileReader.h"
#include "TextDecoding.h"
#include "tavrik/engine.h"

namespace tavrik::files {

// What a check of an arriving text throws when the text will not arrive as
// it is: its bytes are not plain UTF-8 after all, or could not all be read.
// Transcript::finish() then tells which, and has the text to check instead.
class TextGivenUp : public std::runtime_error {
  public:
    TextGivenUp() : std::runtime_error("the text will not arrive as it is") {}
};

class Transcript {
  public:
    Transcript();
    ~Transcript();
    Transcript(const Transcript&) = delete;
    Transcript& operator=(const Transcript&) = delete;

    // How much a stream may give (tavrik-check's --max-size); before read().
    void setLimits(const ReadLimits& limits) { limits_ = limits; }

    // Reads the file `name` (its bytes as given; "-" is standard input). On
    // failure returns false and puts a reason (without the file name) into
    // `error`.
    bool read(const std::string& name, Encoding encoding, QString& error);

    // As read(), but a large file that may be plain UTF-8 (the engine's
    // text as it is: no conversion) goes on being read on a thread of its
    // own, so that its check can run right behind the reading: text() has
    // the whole text's place and size at once, and arrival() hands its
    // bytes over as they are read and found plain. finish() must follow.
    bool start(const std::string& name, Encoding encoding, QString& error);
    // After start() and before finish(), while the text is arriving: what a
    // check of text() waits on (its waitFor() throws TextGivenUp when the
    // bytes will not arrive as they are). Null when the text is all there.
    TextArrival* arrival();
    // Ends what start() began: waits for the reading to end. False, with
    // the reason (as read() gives it), when it failed. When the bytes were
    // not plain UTF-8, they are decoded as read() would, and text() is then
    // another text: a check given up on runs again on it.
    bool finish(QString& error);

    // UTF-8 with CR LF line breaks. Valid until the next read().
    std::string_view text() const { return text_; }
    TextEncoding encoding() const { return encoding_; }
    // The separator of the timecodes a subtitle file's cues begin with
    // (before read() or start()).
    void setSeparator(char separator) { separator_ = separator; }
    // Each names the file; empty when the text was read without doubt.
    const std::vector<std::string>& warnings() const { return warnings_; }

  private:
    class Arrival;
    void reset();
    // What read() does with the bytes once they are all there.
    bool decode(const std::string& name, Encoding encoding, QString& error);

    FileContent content_;
    ReadLimits limits_;
    std::unique_ptr<Arrival> arrival_;
    std::string name_;
    Encoding asked_ = Encoding::Auto;
    char separator_ = ':';
    std::string storage_;
    std::string_view text_;
    TextEncoding encoding_ = TextEncoding::Utf8;
    std::vector<std::string> warnings_;
};

}  // namespace tavrik::files
