// Reading a file as a document: its text as a user would get it by
// selecting all of it in the word processor (or browser) and pasting it, and
// the character formatting of that text. Shared by the window's Open and by
// tavrik-check, which checks exactly this text. Qt Core only.
//
// Formats, recognised by content first and by the name's ending second:
//   .docx  a zip holding word/document.xml (Word)
//   .odt   a zip whose "mimetype" member is an OpenDocument text
//   .html  .html/.htm, or text that starts with <!DOCTYPE html> or <html>
//   .srt, .vtt  subtitles (or text that starts with WEBVTT): a transcript,
//          each cue one paragraph, "HH:MM:SS text" with its start time in
//          ReadOptions::separator, its lines joined by a space, markup
//          removed; a block that is no cue is kept as text with a warning
//   .doc   (OLE compound file) and .rtf ({\rtf): refused with a message that
//          asks to save the document as .docx or .odt
//   anything else: a text file, decoded by the rules of TextDecoding.h
//
// The text of a document (.docx, .odt, .html):
//   - each paragraph, heading, list item and table-cell paragraph is one
//     line; lines are joined by CR LF, with no break after the last;
//   - a tab is a tab, a manual line break is a line break (CR LF);
//   - runs of spaces are kept exactly (in .odt <text:s text:c="N"/> is N
//     spaces); a no-break space stays U+00A0; HTML collapses white space as
//     a browser shows it, and keeps it where a browser does (<pre>,
//     white-space: pre or pre-wrap, in place or from a style sheet);
//   - deleted text of tracked changes is left out, inserted text kept; the
//     results of fields are kept; hidden text is left out; headers, footers
//     and comments are left out;
//   - a text box (.docx w:txbxContent of a drawing or a VML shape, one
//     branch of an mc:AlternateContent; .odt draw:text-box or a shape's
//     paragraphs) comes as paragraphs after the paragraph that anchors it;
//   - a footnote's or endnote's mark stays in the text (its number, or its
//     custom mark), and the notes come after the body in the order of their
//     marks, each beginning with its mark;
//   - .docx: the main part is the one the package's relationships name, in
//     the transitional or the Strict namespace; w:sym is its character (the
//     Symbol font's as Unicode), ruby its base text, an altChunk holding
//     HTML or text is read in place.
// The formats of a run of .docx or .odt text are those of the document's
// defaults and styles (styles.xml: the default paragraph style, the named
// paragraph and character styles with the styles they are based on), with
// the run's own over them.
// The text of a text file is its decoded text, every line break CR LF.
//
// Usage (window):
//   files::ReadError error;
//   if (auto doc = files::readDocument(path, {}, error)) {
//       // doc->text: the text; doc->runs: formats to apply to it;
//       // doc->warnings: say them to the user (each names the file).
//   } else {
//       // error.message names no file: show "<name>: <message>";
//       // error.kind tells the cases apart for a message of one's own.
//   }
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "FileReader.h"
#include "TextDecoding.h"

namespace tavrik::files {

// Character formatting of a run of text. Qt Core only, so a colour is
// 0xRRGGBB (QColor::fromRgb(color) in the window); an unset field means
// "as the surrounding text" (the editor's default).
struct CharFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::optional<std::uint32_t> color;  // 0xRRGGBB
    double pointSize = 0;                // 0: not set
    QString family;                      // empty: not set

    bool isPlain() const { return *this == CharFormat{}; }
    bool operator==(const CharFormat&) const = default;
};

// One stretch of `Document::text` with one format. Offset and length count
// UTF-16 code units of the QString (a line break is its two units CR LF;
// a QTextDocument counts one position per paragraph break, so the window
// subtracts one per CR LF before an offset when it maps runs onto it).
struct FormatRun {
    qsizetype offset = 0;
    qsizetype length = 0;
    CharFormat format;

    bool operator==(const FormatRun&) const = default;
};

enum class DocumentKind : std::uint8_t { Text, Docx, Odt, Html, Subtitles };

struct Document {
    DocumentKind kind = DocumentKind::Text;
    QString text;
    // In text order, not overlapping, none empty; only stretches whose
    // format is not plain. Empty for text files.
    std::vector<FormatRun> runs;
    // The encoding of a text file (or of an HTML file's bytes).
    TextEncoding encoding = TextEncoding::Utf8;
    // Said to the user, each naming the file (a guessed encoding, replaced
    // bytes). Reading still succeeded.
    QStringList warnings;
};

enum class ReadFailure : std::uint8_t {
    CannotRead,    // missing, no permission, a folder, an I/O error
    Changed,       // the file changed while it was read
    NotUtf8,       // Encoding::Utf8 was asked for and the bytes are not UTF-8
    OldFormat,     // .doc or .rtf: save it as .docx or .odt
    Damaged,       // a zip that does not open, XML that does not parse
    TooLarge,      // a zip member that inflates past the limits (a zip bomb)
    Encrypted,     // a password-protected document
    NotAFile,      // ReadLimits::regularOnly, and a device, a FIFO or a socket
    TooLargeFile,  // a file too large for the memory, a stream past its limit
    Cancelled,     // ReadLimits::cancel was set
};

struct ReadError {
    ReadFailure kind = ReadFailure::CannotRead;
    QString message;  // English, one line, without the file's name
};

// A stretch of a document's text as it is read: whole paragraphs, its runs'
// offsets counted from the piece's start. The pieces one after the other
// are the text and runs readDocument() would give.
struct TextPiece {
    QString text;
    std::vector<FormatRun> runs;
};

struct ReadOptions {
    Encoding encoding = Encoding::Auto;  // for text files
    bool formats = true;                 // false: text only (tavrik-check)
    // When set, the text and runs are handed over in pieces as they are read
    // (on the reading thread), and the Document holds none. A text file's
    // text comes as one piece. Should reading fail, the pieces handed over
    // so far are not a document.
    std::function<void(TextPiece&&)> pieces;
    // Subtitles: the separator of the timecodes their cues begin with.
    char separator = ':';
    ReadLimits limits{};  // what the file may be, and how much is read of it
};

// Limits on a zip member: past either, the document is refused as TooLarge.
inline constexpr std::int64_t kMaxInflatedBytes = std::int64_t{1} << 30;  // 1 GB
inline constexpr std::int64_t kMaxInflationRatio = 200;                   // inflated / packed
// The most characters a document's text may expand to; an .odt's text is
// held to kMaxInflationRatio times its content.xml besides (past 1 MB).
inline constexpr qsizetype kMaxTextCharacters = kMaxInflatedBytes;

// Reads the file `path` (a name as the window has it).
std::optional<Document> readDocument(const QString& path, const ReadOptions& options,
                                     ReadError& error);

// Reads the file named by `nativeName`, its bytes as the system takes them
// ("-": standard input, always a text file). `displayName` names it in
// warnings.
std::optional<Document> readDocument(const std::string& nativeName, std::string_view displayName,
                                     const ReadOptions& options, ReadError& error);

// What the content of `bytes` (and the name's ending, second) says the file
// is. OldFormat files give nullopt with `error` set.
std::optional<DocumentKind> detectKind(std::string_view bytes, std::string_view name,
                                       ReadError& error);

// Reading from bytes already in memory (the tests build documents there).
std::optional<Document> readDocumentBytes(std::string_view bytes, std::string_view name,
                                          const ReadOptions& options, ReadError& error);

}  // namespace tavrik::files
