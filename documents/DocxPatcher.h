// Saving an opened .docx back into its own package: the edits made in the
// editor since it was opened go into word/document.xml in place, and every
// other part of the package stays byte for byte (images, styles, headers,
// notes, comments, settings).
//
// The texts are the editor's: paragraphs joined by '\n' (a manual line
// break of the document is a paragraph of the editor too). The edits
// between them (TextEdits.h) are put where the text they change stands:
//   - text typed or deleted inside a run stays in that run, with its
//     properties; new text takes the properties of the run it is typed
//     into (before a tab or break: of the run around them; in an empty
//     paragraph: of the paragraph mark);
//   - a paragraph split (Enter) closes the paragraph and its runs and opens
//     copies of them; a paragraph joined with the next one keeps the first
//     one's properties; a tab is w:tab, a line separator w:br;
//   - what the editor does not show and an edit would remove or cut across
//     (a table's cells, a drawing, a field, a tracked change, a note's
//     mark) refuses the edit, with PatchError: the caller asks the user.
// With tracked changes, each edit becomes w:del (the old text as
// w:delText, in its own runs' properties) and w:ins (the new text, in the
// properties of the run at its place), by the given author and date;
// edits that split or join paragraphs are refused.
// The result is read back before it is returned: a package whose text is
// not the edited text (accepting all changes) is never handed out.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <stdexcept>

namespace tavrik::documents {

// An edit the package cannot take; the message says why, in Russian, for
// the user.
class PatchError : public std::runtime_error {
  public:
    explicit PatchError(const QString& message);
};

struct TrackedChanges {
    QString author;
    QDateTime date;
};

// The package `package` (a .docx whose text read as `opened`) with the
// edits that make its text `edited`. Throws PatchError, or SaveError when
// the package cannot be rebuilt.
QByteArray patchDocx(const QByteArray& package, const QString& opened, const QString& edited,
                     const std::optional<TrackedChanges>& tracked = std::nullopt);

}  // namespace tavrik::documents
