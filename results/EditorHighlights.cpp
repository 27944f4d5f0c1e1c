/*
 * Keeps a list of selections per layer and gives the editor their sum, since setExtraSelections()
 * replaces whatever it held. Both set() and clear() change one layer, then rebuild the whole
 * through apply().
 */
#include "EditorHighlights.h"

#include <QPlainTextEdit>
#include <utility>

namespace tavrik::ui {

namespace {

std::size_t indexOf(EditorHighlights::Layer layer) {
    return static_cast<std::size_t>(layer);
}

}  // namespace

EditorHighlights::EditorHighlights(QPlainTextEdit& editor) : QObject(&editor), editor_(editor) {
    // of() finds the object by this name among the editor's direct children; both strings must
    // stay equal.
    setObjectName(QStringLiteral("EditorHighlights"));
}

EditorHighlights& EditorHighlights::of(QPlainTextEdit& editor) {
    auto* own = editor.findChild<EditorHighlights*>(QStringLiteral("EditorHighlights"),
                                                    Qt::FindDirectChildrenOnly);
    // Not leaked: the constructor makes the editor its parent, which deletes it.
    return own != nullptr ? *own : *new EditorHighlights(editor);
}

void EditorHighlights::set(Layer layer, QList<QTextEdit::ExtraSelection> selections) {
    layers_[indexOf(layer)] = std::move(selections);
    apply();
}

void EditorHighlights::clear(Layer layer) {
    // An empty layer needs no rebuild.
    if (!layers_[indexOf(layer)].isEmpty()) {
        layers_[indexOf(layer)].clear();
        apply();
    }
}

const QList<QTextEdit::ExtraSelection>& EditorHighlights::selections(Layer layer) const {
    return layers_[indexOf(layer)];
}

void EditorHighlights::apply() {
    QList<QTextEdit::ExtraSelection> all;
    const QTextDocument* shown = editor_.document();
    // Array order is drawing order, so later layers are appended last.
    for (const QList<QTextEdit::ExtraSelection>& layer : layers_) {
        for (const QTextEdit::ExtraSelection& selection : layer) {
            if (selection.cursor.document() == shown) {
                all.append(selection);
            }
        }
    }
    editor_.setExtraSelections(all);
}

}  // namespace tavrik::ui
