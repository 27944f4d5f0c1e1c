// The editor's extra selections, gathered from every source that paints over
// the text without changing it: the red mark of the navigation, and any
// other layer (the paragraph the recording plays, underlines of a
// spelling check, say). Each source sets and
// clears its own layer; the editor shows the layers together, later layers
// drawn over earlier ones. A highlight is a view: it never changes the
// document's formats, takes no undo step and is never saved.
#pragma once

#include <QList>
#include <QObject>
#include <QTextEdit>
#include <array>

class QPlainTextEdit;

namespace tavrik::ui {

class EditorHighlights : public QObject {
    Q_OBJECT
  public:
    // In drawing order: a layer further down is drawn over those above it.
    enum class Layer { Follow, Spelling, FoundMark, Count };

    // The editor's own set of layers, made on first use (a child of the editor).
    static EditorHighlights& of(QPlainTextEdit& editor);

    void set(Layer layer, QList<QTextEdit::ExtraSelection> selections);
    void clear(Layer layer);
    const QList<QTextEdit::ExtraSelection>& selections(Layer layer) const;

  private:
    explicit EditorHighlights(QPlainTextEdit& editor);
    // Hands the editor every layer's selections that belong to the document
    // it shows now (a selection of a document it no longer shows is left out).
    void apply();

    QPlainTextEdit& editor_;
    std::array<QList<QTextEdit::ExtraSelection>, static_cast<std::size_t>(Layer::Count)> layers_;
};

}  // namespace tavrik::ui
