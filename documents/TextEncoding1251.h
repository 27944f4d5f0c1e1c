// Windows-1251 encoding of a text, with the first character that does not fit.
//
// Written by hand: Qt's encoder for this code page comes from ICU and says
// neither whether nor where a character was replaced, and the user must be
// told which character keeps the text out of the code page.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace tavrik::documents {

// Where a character that Windows-1251 cannot hold stands.
struct UnfitCharacter {
    char32_t character = 0;
    qsizetype line = 0;    // 1-based; each CR LF, lone CR or lone LF one break
    qsizetype column = 0;  // 1-based, in characters
};

// The text in Windows-1251, or the first character that does not fit.
std::optional<UnfitCharacter> firstUnfitCharacter(const QString& text);
// The text in Windows-1251; each character that does not fit becomes '?'.
QByteArray encodeWindows1251(const QString& text);

}  // namespace tavrik::documents
