// A small INI file reader and writer.
//
// Why not QSettings: Settings.ini is an interface shared with files that
// people keep and edit by hand. QSettings rewrites the whole file in its own
// order, drops comments and unknown lines, quotes and escapes values its own
// way and treats key case differently. This class keeps every line it does
// not change exactly where it was, matches section and key names without
// regard to letter case, and reads integers the way the file's readers always
// have ("$1E", "x1E", "0x1E" hexadecimal; anything else the default).
//
// The file's own conventions are kept when it is rewritten: its line breaks
// (CR LF, LF or CR alone, as its first break has it), its encoding (UTF-8,
// with or without a byte order mark; UTF-16 LE or BE with its byte order
// mark; bytes that are not UTF-8, read and written back byte for byte).
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace tavrik {

// Raised when the file cannot be written; what() is "Unable to write to <path>".
class IniWriteError : public std::runtime_error {
  public:
    explicit IniWriteError(const QString& path);
};

// Parses an INI integer value: blanks around it ignored, an optional sign,
// then decimal digits or hexadecimal digits after "$", "x" or "0x" (either
// case of x). The whole text must be that number and fit a signed 32-bit
// integer; otherwise there is no value.
std::optional<std::int32_t> parseIniInteger(const QString& text);

class IniFile {
  public:
    // Loads the file when it exists and is readable; otherwise starts empty.
    explicit IniFile(QString path);

    const QString& path() const { return path_; }

    std::int32_t readInteger(const QString& section, const QString& key,
                             std::int32_t defaultValue) const;
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;
    // The value as written, blanks around it dropped.
    std::optional<QString> readString(const QString& section, const QString& key) const;

    // Changes the in-memory text: an existing key's value is replaced in place,
    // a new key is added at the end of its section, a new section at the end.
    void writeInteger(const QString& section, const QString& key, std::int32_t value);
    void writeBool(const QString& section, const QString& key, bool value);
    void writeString(const QString& section, const QString& key, const QString& value);

    // Writes the whole text atomically (a temporary file renamed over the old
    // one): the file is never left torn. Throws IniWriteError.
    void save() const;

  private:
    // Index of the section's header line, or -1.
    qsizetype findSection(const QString& section) const;
    // Index of the key's line within the section starting at `header`, or -1.
    qsizetype findKey(qsizetype header, const QString& key) const;

    enum class Form : std::uint8_t {
        Utf8,
        Bytes,    // not UTF-8: each byte kept as it is (read as Latin-1)
        Utf16Le,  // with its byte order mark
        Utf16Be,
    };

    QString path_;
    QStringList lines_;
    QString lineBreak_;
    Form form_ = Form::Utf8;
    bool byteOrderMark_ = false;  // UTF-8 with a byte order mark
    bool endsWithBreak_ = true;   // whether the last line is followed by a line break
    bool unreadable_ = false;     // the file exists but could not be read: never overwrite it
};

}  // namespace tavrik
