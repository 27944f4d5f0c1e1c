/*
 * Opens a density plot of the last check, refreshes it when a later check ends and turns a click
 * on it into a jump in the editor. The view is created at first use and kept; it shares ownership
 * of the result it shows, so it can go on showing a check the text has since moved away from.
 * navigate() detects that case by comparing the view's result with the form's current one.
 */
#include "DensityCommands.h"

#include <QAction>
#include <QKeySequence>

#include "DensityView.h"
#include "EditorText.h"
#include "MessageBoxes.h"
#include "SourceEditor.h"
#include "TForm1.h"

namespace tavrik::app {

DensityCommands::DensityCommands(TForm1& form, SourceEditor& editor,
                                 std::function<DensityLimits()> limits)
    : QObject(&form), form_(form), editor_(editor), limits_(std::move(limits)) {
    setObjectName(QStringLiteral("DensityCommands"));
    density_ = new QAction(QStringLiteral("Плотность…"), this);
    density_->setObjectName(QStringLiteral("ShowDensity"));
    density_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    density_->setShortcutContext(Qt::WindowShortcut);
    density_->setShortcutVisibleInContextMenu(true);
    density_->setStatusTip(
        QStringLiteral("Символов в секунду по ходу текста, слишком быстрые и медленные места"));
    form.addAction(density_);
    connect(density_, &QAction::triggered, this, &DensityCommands::openView);
    connect(&form, &TForm1::checkFinished, this, &DensityCommands::checkFinished);
}

void DensityCommands::openView() {
    // A request during a running check is dropped without a message.
    if (form_.checkRunning()) {
        return;
    }
    const std::shared_ptr<const CheckResult> result = form_.checkedResult();
    // No result has two causes, told apart for the message: in results mode the text was edited
    // after its check, otherwise there has been none.
    if (result == nullptr) {
        showPlainBox(&form_, form_.inResultsMode()
                                 ? QStringLiteral("Текст изменён после проверки: проверьте его "
                                                  "снова (F5), тогда плотность будет видна.")
                                 : QStringLiteral("Плотность видна после проверки: сначала "
                                                  "нажмите «Сверить тайм-коды»."));
        return;
    }
    // The form is the parent and owns the view, while Qt::Window still makes it a separate window.
    // Closing it merely hides it, so view_ stays valid and is used again.
    if (view_ == nullptr) {
        view_ = new DensityView(&form_);
        view_->setWindowFlag(Qt::Window);
        view_->setWindowTitle(QStringLiteral("Плотность — Tavrik"));
        connect(view_, &DensityView::placeClicked, this, &DensityCommands::navigate);
    }
    // The limits are asked for on each opening, so a change made meanwhile takes effect.
    view_->setCheck(result, limits_());
    view_->show();
    view_->raise();
    view_->activateWindow();
}

void DensityCommands::checkFinished() {
    // A hidden view is left as it is, since openView() hands it the latest result before showing
    // it. If the form has no current result, a visible view keeps its old plot.
    if (view_ != nullptr && view_->isVisible()) {
        if (const auto result = form_.checkedResult()) {
            view_->setCheck(result, limits_());
        }
    }
}

void DensityCommands::navigate(qint64 byteOffset) {
    // The offset belongs to the text the plot was drawn from, which may differ from the editor's,
    // so it is checked against that one.
    const CheckResult* shown = view_ != nullptr ? view_->result() : nullptr;
    if (shown == nullptr || byteOffset < 0 ||
        static_cast<std::uint64_t>(byteOffset) >= shown->text().size()) {
        return;
    }
    // The timecode the interval starts at: its place while the text is the
    // one checked, else found by its text.
    const auto place = static_cast<std::uint64_t>(byteOffset);
    std::string_view timecode;
    // Relies on timecode() returning views into the result's own text: the distance between the
    // data pointers is then the byte offset.
    for (std::size_t i = 0; i < shown->timecodeCount(); ++i) {
        const std::string_view entry = shown->timecode(i);
        if (static_cast<std::uint64_t>(entry.data() - shown->text().data()) == place) {
            timecode = entry;
            break;
        }
    }
    // remove_prefix() also moves data(), so the position worked out below is that of the first
    // character kept: an entry at byte 100 with two leading spaces gives 102.
    while (!timecode.empty() && (timecode.front() == ' ' || timecode.front() == '\t')) {
        timecode.remove_prefix(1);
    }
    while (!timecode.empty() && (timecode.back() == ' ' || timecode.back() == '\t')) {
        timecode.remove_suffix(1);
    }
    // Compares the objects, not the texts; for an outdated plot -1 is passed in place of a
    // position.
    const bool current = form_.checkedResult().get() == shown;
    ui::navigateToText(
        editor_, QString::fromUtf8(timecode.data(), static_cast<qsizetype>(timecode.size())),
        current ? ui::editorPosition(shown->text(), static_cast<std::uint64_t>(
                                                        timecode.data() - shown->text().data()))
                : -1);
}

}  // namespace tavrik::app
