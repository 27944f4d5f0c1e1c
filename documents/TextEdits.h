// The edits that turn one text into another, found by comparing them: first
// paragraph by paragraph ('\n' ends a paragraph), then character by
// character inside each stretch of changed paragraphs (Myers' difference).
//
// Each edit replaces [from, to) of the old text with `text`; edits are in
// text order and neither overlap nor touch. A change too large to compare
// in small steps comes out as one edit over the whole changed stretch. An
// edit never splits a surrogate pair.
#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace tavrik::documents {

struct TextEdit {
    qsizetype from = 0;
    qsizetype to = 0;
    QString text;

    bool operator==(const TextEdit&) const = default;
};

std::vector<TextEdit> textEdits(QStringView before, QStringView after);

// The same edits over whole words: an edit that begins or ends inside a
// word (letters and digits) takes in the rest of it, and edits that then
// meet become one. For corrections a reader accepts or rejects word by word.
std::vector<TextEdit> wholeWords(QStringView before, const std::vector<TextEdit>& edits);

}  // namespace tavrik::documents
