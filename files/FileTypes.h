// The kinds of file Tavrik reads and writes, told by their names'
// extensions: one table for the readers, the document writer and the
// window's dialogs (texts and reports).
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavrik::files {

enum class FileType : std::uint8_t { Text, Docx, Odt, Html, Subtitles, Csv, Xlsx, Pdf };

struct FileTypeInfo {
    FileType type;
    // Lower case, without the dot; the first is the one a name gets when it
    // has none of them.
    std::array<std::string_view, 2> extensions;
};

inline constexpr std::array<FileTypeInfo, 8> kFileTypes = {{
    {FileType::Text, {"txt", {}}},
    {FileType::Docx, {"docx", {}}},
    {FileType::Odt, {"odt", {}}},
    {FileType::Html, {"html", "htm"}},
    {FileType::Subtitles, {"srt", "vtt"}},
    {FileType::Csv, {"csv", {}}},
    {FileType::Xlsx, {"xlsx", {}}},
    {FileType::Pdf, {"pdf", {}}},
}};

// The type a file's name says, by its extension in any case; none for a
// name without one of the table's.
std::optional<FileType> fileTypeOf(std::string_view name);
std::optional<FileType> fileTypeOf(const QString& name);

// "*.html *.htm": the patterns of a dialog's filter.
QString filterPatterns(FileType type);
// "Веб-страница (*.html *.htm)": a dialog's filter for `type` under `caption`.
QString dialogFilter(const char* caption, FileType type);
// `path`, with the type's first extension appended unless it already ends
// in one of the type's.
QString withExtension(const QString& path, FileType type);

}  // namespace tavrik::files
