// The window's corrections command: "Исправить…" (Ctrl+R, also in the
// context menus of the editor and of the results table) proposes the
// corrections of the editor's text and opens their preview (FixDialog);
// "Применить" applies the ticked ones as one step that Ctrl+Z takes back
// whole, keeping the character formats around each change, then checks
// again as F5 does. The likely typos of timecodes come from the last check
// while its results are not stale. The kinds ticked at the start are remembered in
// Settings.ini, section [Fixes], one key per kind.
#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "tavrik/fixes.h"

class QAction;
class QTextDocument;

namespace tavrik::app {

class FixDialog;
class SourceEditor;
class TForm1;

class FixCommands : public QObject {
    Q_OBJECT
  public:
    FixCommands(TForm1& form, SourceEditor& editor);

    QAction* fixAction() const { return fix_; }

    // The command: the preview of the editor's text opened (window-modal,
    // returns at once), or a box when there is nothing to correct. Nothing
    // while a check runs.
    void openPreview();
    // The preview open now, or null.
    FixDialog* preview() const { return dialog_; }

    // Applies `fixes`, made on `text` (the editor's text as the engine reads
    // it), to the editor's document as one undo step; false when the text
    // is no longer that text.
    bool apply(const std::string& text, const std::vector<Fix>& fixes);

    // The kinds ticked at the start: read from the settings file at the
    // first use, changed by each "Применить".
    FixKinds defaultKinds();
    // Writes the [Fixes] section when the kinds changed since they were read.
    void writeSettings(const QString& path);

    // The document positions (a line break one position, UTF-16 units) of
    // each proposal's stretch; `fixes` in text order.
    static std::vector<std::pair<int, int>> documentRanges(std::string_view text,
                                                           const std::vector<Fix>& fixes);

  private:
    void finished(int result);
    void select(const Fix& fix);

    TForm1& form_;
    SourceEditor& editor_;
    QAction* fix_ = nullptr;
    FixDialog* dialog_ = nullptr;
    std::optional<FixKinds> kinds_;
    bool kindsChanged_ = false;
};

}  // namespace tavrik::app
