/*
 * Keeps the latest check's result with what a report of it needs, and offers the commands that
 * save that report and step through the findings table. setCheck() is the single entry for a new
 * result: it replaces the stored data and enables or disables the actions together. saveReport()
 * then works from this stored data, not from the live text, and asks first when the text has
 * changed since the check.
 */
#include "ReportCommands.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QStandardPaths>
#include <QWidget>
#include <exception>
#include <string>

#include "FileDialogs.h"
#include "MessageBoxes.h"
#include "ReportFile.h"
#include "ResultsTable.h"
#include "RussianMessages.h"

namespace tavrik::app {

namespace {

// The action starts disabled, as there is no result yet. Adding it to the window is what lets its
// shortcut work there without a menu.
QAction* makeAction(QWidget* window, const char* name, const QString& text,
                    const QKeySequence& key) {
    auto* action = new QAction(text, window);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setShortcutVisibleInContextMenu(true);
    action->setEnabled(false);
    window->addAction(action);
    return action;
}

}  // namespace

ReportCommands::ReportCommands(QWidget* window) : QObject(window), window_(window) {
    saveReport_ = makeAction(window, "SaveReport", QStringLiteral("Сохранить отчёт…"),
                             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    next_ = makeAction(window, "NextFinding", QStringLiteral("Следующая находка"),
                       QKeySequence(Qt::Key_F8));
    previous_ = makeAction(window, "PreviousFinding", QStringLiteral("Предыдущая находка"),
                           QKeySequence(Qt::SHIFT | Qt::Key_F8));
    connect(saveReport_, &QAction::triggered, this, &ReportCommands::saveReport);
    connect(next_, &QAction::triggered, this, [this] { step(1); });
    connect(previous_, &QAction::triggered, this, [this] { step(-1); });
    lastPath_ = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                    .filePath(QStringLiteral("Отчёт.html"));
}

void ReportCommands::setTable(ui::ResultsTable* table) {
    table_ = table;
}

// A null result disables the commands.
void ReportCommands::setCheck(std::shared_ptr<const CheckResult> result,
                              const CheckOptions& options, bool highlightLong,
                              const QString& documentPath, const QDateTime& checkedAt) {
    result_ = std::move(result);
    // Extras belong to one check, so they have to be supplied after this call to reach the report.
    extras_.clear();
    checkedAt_ = checkedAt;
    options_ = options;
    highlightLong_ = highlightLong;
    // Another check of the same file keeps the place and type last chosen. A new file
    // "talk.v2.txt" proposes "talk.v2 — отчёт.html" in its own folder, and the dialog returns to
    // the first type.
    if (!documentPath.isEmpty() && documentPath != documentPath_) {
        // A report of a file is first offered beside it, under its name.
        const QFileInfo document(documentPath);
        lastPath_ =
            document.dir().filePath(document.completeBaseName() + QStringLiteral(" — отчёт.html"));
        lastFilter_.clear();
    }
    documentPath_ = documentPath;
    const bool on = result_ != nullptr;
    for (QAction* action : actions()) {
        action->setEnabled(on);
    }
}

void ReportCommands::clear() {
    // Passing the current path back keeps the proposed report place for the next check.
    setCheck(nullptr, {}, false, documentPath_);
}

QList<QAction*> ReportCommands::actions() const {
    return {saveReport_, next_, previous_};
}

void ReportCommands::step(int delta) {
    // A hidden table is not stepped, so the selection cannot move out of sight.
    if (table_ != nullptr && result_ != nullptr && table_->isVisible()) {
        table_->stepRow(delta);
    }
}

void ReportCommands::saveReport() {
    if (result_ == nullptr) {
        return;
    }
    if (stale_) {
        switch (askYesNoCancel(window_, QStringLiteral("Текст изменён после проверки. Проверить "
                                                       "его снова перед сохранением отчёта?"))) {
            case SaveAnswer::Yes:
                // Saving ends here: the new check is left to the signal's receiver, and this call
                // does not resume. The answer No goes on with the older result.
                emit checkAgainFirst();
                return;
            case SaveAnswer::No:
                break;
            case SaveAnswer::Cancel:
                return;
        }
    }
    // Goes in as the preselected type and is read again after the dialog, where it decides the
    // format; an unknown filter falls back to HTML.
    QString filter = lastFilter_.isEmpty() ? reportFileFilters().front() : lastFilter_;
    const QString chosen = askWhereToSaveReport(window_, lastPath_, reportFileFilters(), &filter);
    if (chosen.isEmpty()) {
        return;
    }
    // The type chosen in the dialog decides; a name typed without its suffix gets it.
    const ReportFileType type = reportFileTypeOfFilter(filter).value_or(ReportFileType::Html);
    const QString path = withReportSuffix(chosen, type);
    // Remembered before writing, so after a failed write the next attempt proposes the same place
    // and type.
    lastFilter_ = filter;
    lastPath_ = path;
    try {
        // The report carries the time of the check, not of the saving.
        const std::string date =
            checkedAt_.toString(QStringLiteral("dd.MM.yyyy HH:mm")).toStdString();
        const std::string name = documentPath_.isEmpty()
                                     ? std::string("Текст в окне Tavrik")
                                     : QFileInfo(documentPath_).fileName().toStdString();
        reports::FileReport report{name, *result_};
        report.highlightLong = highlightLong_;
        report.date = date;
        report.extras = extras_;
        // An empty set is left out, so the report is written as if none had been accepted.
        if (accepted_ != nullptr && !accepted_->empty()) {
            report.accepted = accepted_;
        }
        writeReportFile(path, type, report);
    } catch (const std::exception& error) {
        showErrorBox(window_, withRussianReason(QString::fromUtf8(error.what())));
    }
}

}  // namespace tavrik::app
