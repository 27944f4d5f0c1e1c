// Reading an input file and turning its bytes into the engine's text: UTF-8
// with CR LF line breaks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <QFile>
#include <QString>

namespace tavrik::cli {

enum class Encoding : std::uint8_t { Auto, Utf8, Windows1251 };

// The whole content of one input file: mapped into memory when it is a
// regular file, read into a buffer otherwise ("-", standard input, pipes).
class InputFile {
  public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // On failure returns false and puts a reason (without the file name)
    // into `error`.
    bool open(const QString& name, QString& error);
    // Valid until close() or the next open().
    std::string_view bytes() const { return bytes_; }
    void close();

  private:
    bool readAll(std::size_t expected, QString& error);

    QFile file_;
    uchar* map_ = nullptr;
    std::string buffer_;
    std::string_view bytes_;
};

// The bytes without a leading UTF-8 byte-order mark.
std::string_view skipUtf8Bom(std::string_view bytes);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);

// True when every CR is followed by LF and every LF preceded by CR.
bool hasOnlyCrLfBreaks(std::string_view bytes);

// Appends `text` with every CR LF, lone LF and lone CR written as CR LF.
void appendWithCrLf(std::string& out, std::string_view text);

// Appends Windows-1251 bytes as UTF-8, line breaks written as CR LF.
void appendWindows1251AsUtf8(std::string& out, std::string_view bytes);

// Makes the engine's text from the raw bytes of a file. The result views
// either into `bytes` (UTF-8 that needs no change: no copy) or into
// `storage`. Returns nullopt when `encoding` is Utf8 and the bytes are not
// valid UTF-8.
std::optional<std::string_view> prepareText(std::string_view bytes, Encoding encoding,
                                            std::string& storage);

}  // namespace tavrik::cli
