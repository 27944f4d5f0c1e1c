/*
 * Takes the corrections command from proposal to undoable edit. openPreview() takes a snapshot of
 * the editor's text, gets proposals for it and shows the dialog; finished() remembers the ticked
 * kinds and hands the ticked proposals to apply(), which edits only if the text still equals the
 * snapshot. Proposals count UTF-8 bytes while the document counts UTF-16 units, so apply() and
 * select() both go through documentRanges(). dialog_ keeps a second preview from opening, and
 * kinds_ holds the settings between defaultKinds() and writeSettings().
 */
#include "FixCommands.h"

#include <QAction>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <memory>

#include "CommandPanel.h"
#include "EditorText.h"
#include "FixDialog.h"
#include "FixModel.h"
#include "IniFile.h"
#include "MessageBoxes.h"
#include "SourceEditor.h"
#include "TForm1.h"

namespace tavrik::app {

namespace {

const QString kSection = QStringLiteral("Fixes");

QString keyOf(std::size_t kind) {
    const std::string_view name = fixKindName(static_cast<FixKind>(kind));
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace

FixCommands::FixCommands(TForm1& form, SourceEditor& editor)
    : QObject(&form), form_(form), editor_(editor) {
    setObjectName(QStringLiteral("FixCommands"));
    fix_ = new QAction(QStringLiteral("Исправить…"), this);
    fix_->setObjectName(QStringLiteral("FixText"));
    fix_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    fix_->setShortcutContext(Qt::WindowShortcut);
    fix_->setShortcutVisibleInContextMenu(true);
    fix_->setStatusTip(
        QStringLiteral("Исправить двойные пробелы, пробелы в конце абзацев и другое"));
    // A window shortcut works only while its action belongs to a widget of that window, so the
    // form must hold the action.
    form.addAction(fix_);
    connect(fix_, &QAction::triggered, this, &FixCommands::openPreview);
}

// Reads the settings once and caches them in kinds_; a later edit of the file goes unnoticed. A
// key that is absent or not a number keeps the built-in default.
FixKinds FixCommands::defaultKinds() {
    if (!kinds_) {
        FixKinds kinds = defaultFixKinds();
        if (!form_.settingsPath().isEmpty()) {
            const IniFile ini(form_.settingsPath());
            for (std::size_t kind = 0; kind < kFixKindCount; ++kind) {
                kinds.set(kind, ini.readBool(kSection, keyOf(kind), kinds.test(kind)));
            }
        }
        kinds_ = kinds;
    }
    return *kinds_;
}

void FixCommands::writeSettings(const QString& path) {
    if (!kindsChanged_ || !kinds_ || path.isEmpty()) {
        return;
    }
    IniFile ini(path);
    for (std::size_t kind = 0; kind < kFixKindCount; ++kind) {
        ini.writeBool(kSection, keyOf(kind), kinds_->test(kind));
    }
    ini.save();
    // Cleared only after save() returned: if it throws, the change still counts as unwritten and a
    // later call tries again.
    kindsChanged_ = false;
}

void FixCommands::openPreview() {
    if (form_.checkRunning() || editor_.isReadOnly() || dialog_ != nullptr) {
        return;
    }
    try {
        auto text = std::make_shared<const std::string>(ui::editorCheckText(*editor_.document()));
        FixOptions options;
        // All kinds are asked for whatever the settings say; those decide only which proposals
        // start ticked, so the user can still tick the rest.
        options.kinds = allFixKinds();
        const CheckOptions check = form_.commandPanel()->options();
        options.separator = check.separator;
        options.frameNumbers = check.frameNumbers;
        // The typos are the last check's; the engine takes them only while
        // the text is the one checked.
        const std::shared_ptr<const CheckResult> checked = form_.checkedResult();
        options.check = checked.get();
        std::vector<Fix> fixes = proposeFixes(*text, options);
        if (fixes.empty()) {
            showPlainBox(&form_, QStringLiteral("Исправлять нечего."));
            return;
        }
        dialog_ =
            new FixDialog(new FixModel(std::move(text), std::move(fixes), defaultKinds()), &form_);
        // Qt leaves this deletion to the event loop, so finished() can still read the closed
        // dialog's model.
        dialog_->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog_, &FixDialog::navigateRequested, this, &FixCommands::select);
        connect(dialog_, &QDialog::finished, this, &FixCommands::finished);
        dialog_->open();
    } catch (const std::exception& error) {
        showErrorBox(&form_, QString::fromUtf8(error.what()));
    }
}

void FixCommands::finished(int result) {
    // dialog_ is emptied first, on every way out; otherwise openPreview() would refuse to open
    // again.
    FixDialog* dialog = std::exchange(dialog_, nullptr);
    if (dialog == nullptr || result != QDialog::Accepted) {
        return;
    }
    try {
        const FixModel& model = *dialog->model();
        const FixKinds ticked = model.tickedKinds();
        // Remembered before anything is applied, so the choice stays even when no proposal is
        // ticked or the text has changed.
        if (ticked != defaultKinds()) {
            kinds_ = ticked;
            kindsChanged_ = true;
        }
        const std::vector<Fix> fixes = model.tickedFixes();
        if (fixes.empty()) {
            return;
        }
        if (!apply(model.text(), fixes)) {
            showPlainBox(&form_, QStringLiteral("Текст изменился: исправления не применены."));
            return;
        }
        form_.checkAgain();
    } catch (const std::exception& error) {
        showErrorBox(&form_, QString::fromUtf8(error.what()));
    }
}

// Walks the text once, pos in bytes and position in UTF-16 units moving forward together, which is
// why the stretches must come sorted: an offset behind pos would just get the current position. In
// "Да\r\nну" the byte offset 6 of "н" becomes position 3: two letters of two bytes each, then CR
// LF as one break.
std::vector<std::pair<int, int>> FixCommands::documentRanges(std::string_view text,
                                                             const std::vector<Fix>& fixes) {
    std::vector<std::pair<int, int>> ranges;
    ranges.reserve(fixes.size());
    std::size_t pos = 0;
    qsizetype position = 0;
    auto advance = [&](std::size_t to) {
        for (; pos < to; ++pos) {
            const auto c = static_cast<unsigned char>(text[pos]);
            if ((c & 0xC0U) == 0x80U || (c == '\n' && pos > 0 && text[pos - 1] == '\r')) {
                continue;  // a continuation byte, or the LF of a CR LF
            }
            // A lead byte from F0 up starts a character beyond U+FFFF, which Qt stores as a
            // surrogate pair.
            position += c >= 0xF0U ? 2 : 1;
        }
        return static_cast<int>(position);
    };
    for (const Fix& fix : fixes) {
        const int start = advance(fix.offset);
        const int end = advance(fix.end());
        ranges.emplace_back(start, end);
    }
    return ranges;
}

bool FixCommands::apply(const std::string& text, const std::vector<Fix>& fixes) {
    QTextDocument& document = *editor_.document();
    if (ui::editorCheckText(document) != text) {
        return false;
    }
    std::vector<Fix> ordered = fixes;
    std::sort(ordered.begin(), ordered.end(),
              [](const Fix& a, const Fix& b) { return a.offset < b.offset; });
    const std::vector<std::pair<int, int>> ranges = documentRanges(text, ordered);
    QTextCursor edit(&document);
    QTextCursor probe(&document);
    edit.beginEditBlock();
    // From the end, so that the places before each change stay where they are.
    for (std::size_t i = ordered.size(); i-- > 0;) {
        const auto [start, end] = ranges[i];
        const QString replacement = QString::fromStdString(ordered[i].replacement);
        edit.setPosition(start);
        edit.setPosition(end, QTextCursor::KeepAnchor);
        if (replacement.isEmpty()) {
            edit.removeSelectedText();
            continue;
        }
        // What comes takes the format of what it replaces, or of the
        // character before it.
        probe.setPosition(end > start ? start + 1 : start);
        // charFormat() describes the character before the cursor, hence start + 1 above for the
        // first replaced character.
        edit.insertText(replacement, probe.charFormat());
    }
    edit.endEditBlock();
    return true;
}

void FixCommands::select(const Fix& fix) {
    const std::string& text = dialog_ != nullptr ? dialog_->model()->text() : std::string();
    const auto ranges = documentRanges(text, {fix});
    QTextCursor cursor(editor_.document());
    // Clamped in case the document has become shorter than the snapshot; characterCount() includes
    // the final paragraph separator, so the last valid position is one less.
    cursor.setPosition(std::min(ranges.front().first, editor_.document()->characterCount() - 1));
    cursor.setPosition(std::min(ranges.front().second, editor_.document()->characterCount() - 1),
                       QTextCursor::KeepAnchor);
    editor_.setTextCursor(cursor);
    editor_.ensureCursorVisible();
}

}  // namespace tavrik::app
