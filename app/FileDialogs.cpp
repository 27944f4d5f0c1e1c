/*
 * Asks the user which file to open, where to save, and what to do when changes or a file's
 * contents could be lost; the answers go back as plain values, and no file is read or written
 * here. Every question looks at its hook first and builds a dialog only when the hook is empty.
 * The save dialog uses one table of types both to offer the filters and to understand which one
 * was chosen. The message boxes block until answered, and an answer other than the buttons tested
 * for counts as a refusal, so the caller loses nothing by it.
 */
#include "FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <array>
#include <utility>

#include "FileTypes.h"

namespace tavrik::app {

namespace {

using documents::SaveFormat;

// Each hook lives in a function-local static, created empty on first use. The returned reference
// serves both the setter, which assigns through it, and the question, which tests and calls it.
OpenDialogHook& openHook() {
    static OpenDialogHook hook;
    return hook;
}
SaveDialogHook& saveHook() {
    static SaveDialogHook hook;
    return hook;
}
SaveQuestionHook& questionHook() {
    static SaveQuestionHook hook;
    return hook;
}
ReportDialogHook& reportHook() {
    static ReportDialogHook hook;
    return hook;
}
LossySaveHook& lossyHook() {
    static LossySaveHook hook;
    return hook;
}
OverwriteQuestionHook& overwriteHook() {
    static OverwriteQuestionHook hook;
    return hook;
}
CorrectionsDialogHook& correctionsHook() {
    static CorrectionsDialogHook hook;
    return hook;
}

// A row of the save dialog. The format says how the text is written, the file type gives the
// patterns and the extension; the two text rows share a file type and differ in format and
// caption.
struct SaveType {
    SaveFormat format;
    const char* caption;
    files::FileType type;
};

// The order here is the order of the filters in the dialog, and the first row is also the fallback
// when the chosen filter matches none. Captions must differ, because the two text rows are told
// apart only by them.
const std::array<SaveType, 5> kSaveTypes = {{
    {SaveFormat::TextUtf8, "Текст UTF-8", files::FileType::Text},
    {SaveFormat::TextWindows1251, "Текст Windows-1251", files::FileType::Text},
    {SaveFormat::Docx, "Документ Word", files::FileType::Docx},
    {SaveFormat::Odt, "Документ OpenDocument", files::FileType::Odt},
    {SaveFormat::Html, "Веб-страница", files::FileType::Html},
}};

// What "Открыть файл…" reads.
constexpr std::array kOpenTypes = {files::FileType::Text, files::FileType::Docx,
                                   files::FileType::Odt, files::FileType::Html,
                                   files::FileType::Subtitles};

const QString kTitle = QStringLiteral("Tavrik");

}  // namespace

void setOpenDialogHook(OpenDialogHook hook) {
    openHook() = std::move(hook);
}
void setSaveDialogHook(SaveDialogHook hook) {
    saveHook() = std::move(hook);
}
void setSaveQuestionHook(SaveQuestionHook hook) {
    questionHook() = std::move(hook);
}
void setReportDialogHook(ReportDialogHook hook) {
    reportHook() = std::move(hook);
}
void setLossySaveHook(LossySaveHook hook) {
    lossyHook() = std::move(hook);
}
void setOverwriteQuestionHook(OverwriteQuestionHook hook) {
    overwriteHook() = std::move(hook);
}
void setCorrectionsDialogHook(CorrectionsDialogHook hook) {
    correctionsHook() = std::move(hook);
}

QString askFileToOpen(QWidget* parent, const QString& folder) {
    if (openHook()) {
        return openHook()();
    }
    // The patterns of all the types go into one filter, separated by spaces, so that every kind of
    // readable file is listed at once.
    QStringList patterns;
    for (const files::FileType type : kOpenTypes) {
        patterns << files::filterPatterns(type);
    }
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Открыть файл"), folder,
                                        QStringLiteral("Тексты и документы (%1);;Все файлы (*)")
                                            .arg(patterns.join(QLatin1Char(' '))));
}

// Runs the dialog, then settles the extension before the format, since the format is read from the
// finished name. A hook's target is returned as it stands, with neither step applied.
std::optional<SaveTarget> askWhereToSave(QWidget* parent, const QString& suggestedPath,
                                         SaveFormat suggestedFormat) {
    if (saveHook()) {
        return saveHook()(suggestedPath);
    }
    QStringList filters;
    QString selected;
    for (const SaveType& type : kSaveTypes) {
        filters << files::dialogFilter(type.caption, type.type);
        if (type.format == suggestedFormat) {
            selected = filters.back();
        }
    }
    // Goes in as the filter to preselect and comes back as the one the user left selected.
    QString chosenFilter = selected;
    QString path =
        QFileDialog::getSaveFileName(parent, QStringLiteral("Сохранить текст как"), suggestedPath,
                                     filters.join(QStringLiteral(";;")), &chosenFilter);
    // Must come before the extension is added: a cancelled dialog gives an empty path, which has
    // no suffix either.
    if (path.isEmpty()) {
        return std::nullopt;
    }
    const SaveType* type = &kSaveTypes[0];
    for (const SaveType& candidate : kSaveTypes) {
        // The dialog returns the filter only as a string, so each row's string is built again the
        // same way and compared.
        if (chosenFilter == files::dialogFilter(candidate.caption, candidate.type)) {
            type = &candidate;
        }
    }
    // Any suffix counts, known or not: "глава.1" has the suffix "1" and is left alone, while
    // "глава" takes the extension of the chosen type.
    if (QFileInfo(path).suffix().isEmpty()) {
        path = files::withExtension(path, type->type);
    }
    // A document's extension names its format; a text file takes the
    // encoding of the chosen type.
    SaveFormat format = documents::formatForFileName(path);
    // With the Windows-1251 type chosen, a name that reads as plain text is switched to that
    // encoding, but "письмо.docx" stays a Word document whatever text type was selected.
    if (format == SaveFormat::TextUtf8 && type->format == SaveFormat::TextWindows1251) {
        format = SaveFormat::TextWindows1251;
    }
    return SaveTarget{path, format};
}

QString askWhereToSaveReport(QWidget* parent, const QString& suggestedPath,
                             const QStringList& filters, QString* selectedFilter) {
    // The hook gets the filters and the pointer, so it can choose a type as the user would; the
    // suggested path is not passed to it.
    if (reportHook()) {
        return reportHook()(filters, selectedFilter);
    }
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Сохранить отчёт"), suggestedPath,
                                        filters.join(QStringLiteral(";;")), selectedFilter);
}

// Only words the question; showing it, the hook and the answer are left to askYesNoCancel.
SaveAnswer askToSaveChanges(QWidget* parent, const QString& name) {
    return askYesNoCancel(parent, name.isEmpty()
                                      ? QStringLiteral("Сохранить изменения?")
                                      : QStringLiteral("Сохранить изменения в «%1»?").arg(name));
}

SaveAnswer askYesNoCancel(QWidget* parent, const QString& question) {
    if (questionHook()) {
        return questionHook()(question);
    }
    QMessageBox box(QMessageBox::Question, kTitle, question, QMessageBox::NoButton, parent);
    QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    // Esc and closing the window count as this button, so they end in Cancel and never in No,
    // which would let the caller drop the changes.
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == yes) {
        return SaveAnswer::Yes;
    }
    if (box.clickedButton() == no) {
        return SaveAnswer::No;
    }
    return SaveAnswer::Cancel;
}

// The question is worded before the hook is looked at, so a hook receives the full text the user
// would see.
LossySaveAnswer askBeforeLossySave(QWidget* parent, const QString& name, const QString& reason) {
    const QString question =
        QStringLiteral(
            "Правки нельзя сохранить в «%1», ничего в нём не потеряв: %2.\n\n"
            "Если перезаписать файл, в нём останется только текст из редактора, а "
            "рисунки, таблицы, стили и всё, чего редактор не показывает, пропадут. "
            "Сохранить текст в другой файл?")
            .arg(name, reason);
    if (lossyHook()) {
        return lossyHook()(question);
    }
    QMessageBox box(QMessageBox::Warning, kTitle, question, QMessageBox::NoButton, parent);
    QPushButton* saveAs = box.addButton(QStringLiteral("Сохранить как…"), QMessageBox::AcceptRole);
    QPushButton* overwrite =
        box.addButton(QStringLiteral("Перезаписать"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    // Enter picks the choice that leaves the original file untouched.
    box.setDefaultButton(saveAs);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == saveAs) {
        return LossySaveAnswer::SaveAs;
    }
    if (box.clickedButton() == overwrite) {
        return LossySaveAnswer::Overwrite;
    }
    return LossySaveAnswer::Cancel;
}

bool askToOverwriteChangedFile(QWidget* parent, const QString& name) {
    const QString question = QStringLiteral(
                                 "Файл «%1» изменился на диске после того, как его открыли или "
                                 "сохранили. Перезаписать его?")
                                 .arg(name);
    if (overwriteHook()) {
        return overwriteHook()(question);
    }
    QMessageBox box(QMessageBox::Warning, kTitle, question, QMessageBox::NoButton, parent);
    QPushButton* overwrite =
        box.addButton(QStringLiteral("Перезаписать"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    // Here Enter refuses as well as Esc: overwriting takes a deliberate press of its button.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == overwrite;
}

// The type follows the suggested path's extension: .odt offers only the ODF filter, everything
// else only the Word one. The same choice decides the extension added to a bare name.
QString askWhereToSaveCorrections(QWidget* parent, const QString& suggestedPath) {
    if (correctionsHook()) {
        return correctionsHook()(suggestedPath);
    }
    // The type of the opened document, whose package it is.
    const bool odt = files::fileTypeOf(suggestedPath) == files::FileType::Odt;
    QString path = QFileDialog::getSaveFileName(
        parent, QStringLiteral("Сохранить с исправлениями"), suggestedPath,
        odt ? files::dialogFilter("Документ ODF с исправлениями", files::FileType::Odt)
            : files::dialogFilter("Документ Word с исправлениями", files::FileType::Docx));
    // The test for an empty path keeps a cancelled dialog empty, as the caller expects; without it
    // the empty suffix would send it on to get an extension.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) {
        path = files::withExtension(path, odt ? files::FileType::Odt : files::FileType::Docx);
    }
    return path;
}

}  // namespace tavrik::app
