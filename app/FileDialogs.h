// The dialogs of the file commands: choosing a file to open, choosing where
// and how to save the text or a report, and the question about unsaved
// changes.
//
// Tests replace each with a hook so that nothing blocks, as they do the
// message boxes (MessageBoxes.h).
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "DocumentWriter.h"

class QWidget;

namespace tavrik::app {

struct SaveTarget {
    QString path;
    documents::SaveFormat format = documents::SaveFormat::TextUtf8;
};

enum class SaveAnswer { Yes, No, Cancel };

// Ctrl+S on a document that saving the editor's text alone would make
// poorer: save elsewhere, overwrite anyway, or nothing.
enum class LossySaveAnswer { SaveAs, Overwrite, Cancel };

// Each hook answers instead of its dialog; an empty hook restores the dialog.
using OpenDialogHook = std::function<QString()>;  // empty: cancelled
using SaveDialogHook = std::function<std::optional<SaveTarget>(const QString& suggestedPath)>;
using SaveQuestionHook = std::function<SaveAnswer(const QString& question)>;
void setOpenDialogHook(OpenDialogHook hook);
void setSaveDialogHook(SaveDialogHook hook);
void setSaveQuestionHook(SaveQuestionHook hook);
// Answers the report's save dialog as the user would: returns the chosen
// path (empty: cancelled) and may set the chosen filter, one of `filters`.
using ReportDialogHook =
    std::function<QString(const QStringList& filters, QString* selectedFilter)>;
void setReportDialogHook(ReportDialogHook hook);
using LossySaveHook = std::function<LossySaveAnswer(const QString& question)>;
void setLossySaveHook(LossySaveHook hook);
using OverwriteQuestionHook = std::function<bool(const QString& question)>;  // true: overwrite
void setOverwriteQuestionHook(OverwriteQuestionHook hook);
// The corrections' save dialog: the chosen path (empty: cancelled).
using CorrectionsDialogHook = std::function<QString(const QString& suggestedPath)>;
void setCorrectionsDialogHook(CorrectionsDialogHook hook);

// "Открыть файл": texts and documents (.txt .docx .odt .html .htm) or all
// files. Empty when cancelled.
QString askFileToOpen(QWidget* parent, const QString& folder);

// "Сохранить текст как": the path and the format, chosen by the file type
// (UTF-8 or Windows-1251 text, .docx, .odt, .html); a name without an
// extension gets the type's. Nothing when cancelled.
std::optional<SaveTarget> askWhereToSave(QWidget* parent, const QString& suggestedPath,
                                         documents::SaveFormat suggestedFormat);

// "Сохранить отчёт": the save dialog with the report's file types as
// `filters`, `selectedFilter` preselected and set to the user's choice.
// Empty when cancelled.
QString askWhereToSaveReport(QWidget* parent, const QString& suggestedPath,
                             const QStringList& filters, QString* selectedFilter);

// "Сохранить изменения в «NAME»?" with Да / Нет / Отмена; without a name
// (a text with no file) "Сохранить изменения?".
SaveAnswer askToSaveChanges(QWidget* parent, const QString& name);
// Any question with Да / Нет / Отмена (through the same hook).
SaveAnswer askYesNoCancel(QWidget* parent, const QString& question);

// Why the edits cannot go into «NAME» whole (`reason`), and what
// overwriting it would lose, with "Сохранить как…" (the default) /
// "Перезаписать" / "Отмена".
LossySaveAnswer askBeforeLossySave(QWidget* parent, const QString& name, const QString& reason);

// «NAME» changed on disk since it was opened or saved: "Перезаписать" or
// "Отмена" (the default). True to overwrite.
bool askToOverwriteChangedFile(QWidget* parent, const QString& name);

// "Сохранить с исправлениями": a .docx path (the extension added when
// missing); empty when cancelled.
QString askWhereToSaveCorrections(QWidget* parent, const QString& suggestedPath);

}  // namespace tavrik::app
