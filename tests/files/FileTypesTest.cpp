/*
 * Checks that a file's type is read from the last extension of its name, and that the dialog
 * patterns and the extension added to a name agree with that type. The tests work on names alone
 * and make no files.
 */
#include "FileTypes.h"

#include <gtest/gtest.h>

#include <QString>
#include <optional>

namespace {

using tavrik::files::FileType;

TEST(FileTypes, TypeByTheNamesLastExtension) {
    const struct {
        const char* name;
        std::optional<FileType> type;
    } cases[] = {
        {"a.txt", FileType::Text},
        {"Отчёт.DOCX", FileType::Docx},
        {"/tmp/x.y/a.odt", FileType::Odt},
        {"page.Htm", FileType::Html},
        {"page.html", FileType::Html},
        {"film.srt", FileType::Subtitles},
        {"film.VTT", FileType::Subtitles},
        {"r.csv", FileType::Csv},
        {"r.xlsx", FileType::Xlsx},
        {"r.pdf", FileType::Pdf},
        {"a.docx.txt", FileType::Text},
        {"a.doc", std::nullopt},    // not the same as .docx
        {"adocx", std::nullopt},    // no dot before it
        {"a.xhtml", std::nullopt},  // an extension ending in one is not one
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        // The view and the QString overload must give the same answer, for the Cyrillic and the
        // empty name too.
        EXPECT_EQ(tavrik::files::fileTypeOf(std::string_view(c.name)), c.type) << c.name;
        EXPECT_EQ(tavrik::files::fileTypeOf(QString::fromUtf8(c.name)), c.type) << c.name;
    }
}

TEST(FileTypes, FiltersAndExtensionsForTheDialogs) {
    using tavrik::files::withExtension;
    EXPECT_EQ(tavrik::files::dialogFilter("Веб-страница", FileType::Html),
              QStringLiteral("Веб-страница (*.html *.htm)"));
    EXPECT_EQ(tavrik::files::filterPatterns(FileType::Subtitles), QStringLiteral("*.srt *.vtt"));
    EXPECT_EQ(withExtension(QStringLiteral("/d/отчёт"), FileType::Csv),
              QStringLiteral("/d/отчёт.csv"));
    // Either extension of a type will do, in upper or lower case, so .HTM is kept and no .html is
    // added.
    EXPECT_EQ(withExtension(QStringLiteral("/d/a.HTM"), FileType::Html),
              QStringLiteral("/d/a.HTM"));
    // The extension of another type stays as part of the name.
    EXPECT_EQ(withExtension(QStringLiteral("/d/a.txt"), FileType::Pdf),
              QStringLiteral("/d/a.txt.pdf"));
    // A dot in a folder's name does not count as the file's extension.
    EXPECT_EQ(withExtension(QStringLiteral("/d.pdf/a"), FileType::Pdf),
              QStringLiteral("/d.pdf/a.pdf"));
}

}  // namespace
