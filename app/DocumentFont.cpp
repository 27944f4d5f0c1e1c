/*
 * Finds the stretches of a text that carry the editor's screen font or no font, and gives them the
 * document font in a copy. The source document is only read: its stretches are first collected as
 * position ranges, then the same ranges are reformatted in a clone. The ranges fit the clone
 * because its text is the same and changing formats moves no characters.
 */
#include "DocumentFont.h"

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <utility>
#include <vector>

#include "SourceEditor.h"

namespace tavrik::app {

namespace {

// A stretch in the editor's screen font, or in no font of its own.
bool inScreenFont(const QTextCharFormat& format) {
    const QTextCharFormat screen = SourceEditor::placeholderFormat();
    const bool ownFamily = format.hasProperty(QTextFormat::FontFamilies) ||
                           format.hasProperty(QTextFormat::FontFamily);
    const bool ownSize = format.hasProperty(QTextFormat::FontPointSize) ||
                         format.hasProperty(QTextFormat::FontPixelSize);
    // A run that is only bold or coloured counts as having no font, so it is changed too.
    if (!ownFamily && !ownSize) {
        return true;
    }
    return format.fontFamilies() == screen.fontFamilies() &&
           format.fontPointSize() == screen.fontPointSize();
}

}  // namespace

std::unique_ptr<QTextDocument> withDocumentFont(const QTextDocument& document) {
    std::vector<std::pair<int, int>> stretches;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!inScreenFont(fragment.charFormat())) {
                continue;
            }
            const int from = fragment.position();
            const int to = from + fragment.length();
            // Neighbouring fragments join into one range: 0–3 and 3–7 become 0–7. Paragraphs stay
            // apart, since the separator takes a position: after a block at 0–3 the next begins at
            // 4.
            if (!stretches.empty() && stretches.back().second == from) {
                stretches.back().second = to;
            } else {
                stretches.emplace_back(from, to);
            }
        }
    }
    if (stretches.empty()) {
        return nullptr;
    }
    std::unique_ptr<QTextDocument> copy(document.clone());
    copy->setUndoRedoEnabled(false);
    QFont font = copy->defaultFont();
    font.setFamilies({kDocumentFontFamily});
    font.setPointSizeF(kDocumentPointSize);
    copy->setDefaultFont(font);
    // Only family and size are set, so the merge below leaves bold, italics and colour alone.
    QTextCharFormat documentFont;
    documentFont.setFontFamilies({kDocumentFontFamily});
    documentFont.setFontPointSize(kDocumentPointSize);
    QTextCursor cursor(copy.get());
    cursor.beginEditBlock();
    for (const auto& [from, to] : stretches) {
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(documentFont);
    }
    cursor.endEditBlock();
    return copy;
}

}  // namespace tavrik::app
