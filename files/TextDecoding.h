// Turning the bytes of a text file into the engine's text: UTF-8 with CR LF
// line breaks. Qt-free byte work, shared by tavrik-check and the window's
// text reader.
//
// The automatic choice of the encoding (Encoding::Auto):
//   1. A byte-order mark decides: EF BB BF is UTF-8, FF FE UTF-16 LE,
//      FE FF UTF-16 BE.
//   2. Without one, valid UTF-8 is UTF-8.
//   3. Bytes that are UTF-8 but for a few invalid sequences (more valid
//      multi-byte sequences than invalid bytes) are read as UTF-8 with each
//      invalid byte replaced by U+FFFD.
//   4. Without a byte-order mark, a text with a zero byte in every other
//      place of its ASCII characters (before the first step's rules) is
//      UTF-16, LE or BE by which of the two places are zero.
//   5. Anything else is Windows-1251, KOI8-R or code page 866, as the
//      letters of Russian text tell them apart (the three put Cyrillic in
//      different byte ranges): the one whose letters are likeliest. A text
//      too short or too mixed to tell is Windows-1251.
// Steps 3 to 5, and any replacement after a byte-order mark, are never
// silent: the DecodeReport says what happened and where the first bad byte
// is, and warningMessage() words it for the user.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrik::files {

// The encoding the user asks for.
enum class Encoding : std::uint8_t {
    Auto,     // the rule above
    Utf8,     // strict: invalid bytes refuse the file
    Utf16,    // the byte-order mark decides the byte order; without one, the zeros
    Utf16Le,  // a byte-order mark is skipped
    Utf16Be,
    Windows1251,  // every byte is a character
    Koi8R,
    Cp866,
};

// The encoding a text was read in.
enum class TextEncoding : std::uint8_t { Utf8, Utf16Le, Utf16Be, Windows1251, Koi8R, Cp866 };

// "utf-8", "utf-16le", "utf-16be", "windows-1251", "koi8-r" or "cp866".
std::string_view encodingName(TextEncoding encoding);

// The encoding a user names: "auto", "utf-8", "utf-16", "utf-16le",
// "utf-16be", "windows-1251", "koi8-r", "cp866" (case aside, and the
// usual other spellings: utf8, cp1251, koi8r, ibm866 ...).
std::optional<Encoding> encodingFromName(std::string_view name);

// Whether `bytes` (a file's first bytes) look like UTF-16 without a
// byte-order mark: a zero byte in one of the two places of most units,
// never in the other; `bigEndian` says which.
bool looksLikeUtf16(std::string_view bytes, bool& bigEndian);

// A place in the text as read: 1-based line and column, the column counted
// in characters (code points), each CR LF, lone CR or lone LF one break.
struct TextPlace {
    std::int64_t line = 0;
    std::int64_t column = 0;
};

// What decoding did beyond the plain case.
struct DecodeReport {
    TextEncoding encoding = TextEncoding::Utf8;
    // Bytes (in UTF-16: code units, or a last odd byte) that were not valid
    // and became U+FFFD.
    std::int64_t replaced = 0;
    // Encoding::Auto found bytes that are not UTF-8 and read the text as
    // Windows-1251, KOI8-R or CP866 by its letters.
    bool fallback = false;
    // ... and the text was too short or too mixed to tell which: read as
    // Windows-1251.
    bool undecided = false;
    // Encoding::Auto read UTF-16 without a byte-order mark.
    bool utf16WithoutBom = false;
    // The first byte that is not valid in the encoding that was tried
    // (valid only when hasWarning()).
    TextPlace firstBad;

    bool hasWarning() const { return replaced > 0 || fallback || utf16WithoutBom; }
};

// Decodes `bytes` into the engine's text. The result views either into
// `bytes` (UTF-8 that needs no change: no copy) or into `storage`. Returns
// nullopt only when `encoding` is Utf8 and the bytes are not valid UTF-8.
std::optional<std::string_view> decodeText(std::string_view bytes, Encoding encoding,
                                           std::string& storage, DecodeReport& report);

// decodeText() without the report.
std::optional<std::string_view> prepareText(std::string_view bytes, Encoding encoding,
                                            std::string& storage);

// The warning for a report that has one, naming the file (its bytes as
// given), the encoding chosen and the first bad byte's line and column; empty
// when the report has none.
std::string warningMessage(std::string_view fileName, const DecodeReport& report);

// The bytes without a leading UTF-8 byte-order mark.
std::string_view skipUtf8Bom(std::string_view bytes);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);

// Strict UTF-8 whose line breaks are all CR LF: the engine's text as it is.
bool isPlainUtf8(std::string_view bytes);

// True when every CR is followed by LF and every LF preceded by CR.
bool hasOnlyCrLfBreaks(std::string_view bytes);

// Appends `text` with every CR LF, lone LF and lone CR written as CR LF.
void appendWithCrLf(std::string& out, std::string_view text);

// Appends Windows-1251 bytes as UTF-8, line breaks written as CR LF.
void appendWindows1251AsUtf8(std::string& out, std::string_view bytes);
// The same for the single-byte `encoding` (Windows1251, Koi8R or Cp866).
void appendSingleByteAsUtf8(std::string& out, std::string_view bytes, TextEncoding encoding);

// Of Windows-1251, KOI8-R and CP866, the one whose letters make the
// likeliest Russian text of `bytes`; nullopt when there is too little
// Cyrillic to tell or no clear winner.
std::optional<TextEncoding> guessCyrillic(std::string_view bytes);

// Appends UTF-8 bytes with each invalid byte written as U+FFFD and line
// breaks as CR LF. Returns the number of invalid bytes; `firstBad` gets the
// offset of the first (unchanged when there is none).
std::int64_t appendUtf8Replacing(std::string& out, std::string_view bytes, std::size_t& firstBad);

// Appends UTF-16 code units (after any byte-order mark) as UTF-8, line
// breaks as CR LF; an unpaired surrogate and a last odd byte become U+FFFD.
// Returns the number replaced; `firstBad` gets the byte offset of the first.
std::int64_t appendUtf16AsUtf8(std::string& out, std::string_view bytes, bool bigEndian,
                               std::size_t& firstBad);

// Any bytes as valid UTF-8 for places that must hold it (a JSON string): each
// invalid byte becomes U+FFFD. The bytes themselves when they are valid.
std::string validUtf8(std::string_view bytes);

}  // namespace tavrik::files
