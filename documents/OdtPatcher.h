// Saving an opened .odt back into its own package: the edits made in the
// editor since it was opened go into content.xml in place, and every other
// part of the package stays byte for byte (styles, images, settings, the
// manifest; the mimetype member first and stored, as it was).
//
// The texts are the editor's: paragraphs joined by '\n' (a text:line-break
// is a paragraph of the editor too). The edits (TextEdits.h) go where the
// text they change stands:
//   - text typed inside a text:span or a link stays there and takes its
//     style; spaces that collapsing white space would lose are written as
//     text:s, a tab as text:tab, a line separator as text:line-break;
//   - a paragraph split closes the paragraph and its spans and opens copies
//     of them (without their ids); a paragraph joined with the next one
//     keeps the first one's style;
//   - what the editor does not show and an edit would remove or cut across
//     (a table's cells, a list item, a frame, a note, a field, a tracked
//     change) refuses the edit with PatchError: the caller asks the user.
// With tracked changes, each edit becomes a text:changed-region in
// text:tracked-changes (a text:deletion holding the old text, a
// text:insertion) by the given author and date, marked in the text with
// text:change (a deletion) and text:change-start / text:change-end (an
// insertion); edits that split or join paragraphs are refused.
// The result is read back before it is returned: a package whose text is
// not the edited text (accepting all changes) is never handed out.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "DocxPatcher.h"

namespace tavrik::documents {

// The package `package` (an .odt whose text read as `opened`) with the edits
// that make its text `edited`. Throws PatchError, or SaveError when the
// package cannot be rebuilt.
QByteArray patchOdt(const QByteArray& package, const QString& opened, const QString& edited,
                    const std::optional<TrackedChanges>& tracked = std::nullopt);

}  // namespace tavrik::documents
