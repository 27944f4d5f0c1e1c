// A small INI file reader and writer.
//
// Why not QSettings: Settings.ini is an interface shared with files that
// people keep and edit by hand. QSettings rewrites the whole file in its own
// order, drops comments and unknown lines, quotes and escapes values its own
// way and treats key case differently. This class keeps every line it does
// not change exactly where it was, matches section and key names without
// regard to letter case, and reads integers the way the file's readers always
// have ("$1E", "x1E", "0x1E" hexadecimal; anything else the default).
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <stdexcept>

namespace tavrik {

// Raised when the file cannot be written; what() is "Unable to write to <path>".
class IniWriteError : public std::runtime_error {
public:
    explicit IniWriteError(const QString& path);
};

class IniFile {
public:
    // Loads the file when it exists and is readable; otherwise starts empty.
    explicit IniFile(QString path);

    const QString& path() const { return path_; }

    std::int32_t readInteger(const QString& section, const QString& key,
                             std::int32_t defaultValue) const;
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;

    // Changes the in-memory text: an existing key's value is replaced in place,
    // a new key is added at the end of its section, a new section at the end.
    void writeInteger(const QString& section, const QString& key, std::int32_t value);
    void writeBool(const QString& section, const QString& key, bool value);

    // Writes the whole text atomically (a temporary file renamed over the old
    // one): the file is never left torn. Throws IniWriteError.
    void save() const;

private:
    QString path_;
    QStringList lines_;
};

}  // namespace tavrik
