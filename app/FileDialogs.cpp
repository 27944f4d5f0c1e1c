#include "FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <array>
#include <utility>

namespace tavrik::app {

namespace {

using documents::SaveFormat;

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

struct FileType {
    SaveFormat format;
    const char* filter;
    const char* suffix;
};

const std::array<FileType, 5> kSaveTypes = {{
    {SaveFormat::TextUtf8, "Текст UTF-8 (*.txt)", "txt"},
    {SaveFormat::TextWindows1251, "Текст Windows-1251 (*.txt)", "txt"},
    {SaveFormat::Docx, "Документ Word (*.docx)", "docx"},
    {SaveFormat::Odt, "Документ OpenDocument (*.odt)", "odt"},
    {SaveFormat::Html, "Веб-страница (*.html *.htm)", "html"},
}};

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

QString askFileToOpen(QWidget* parent, const QString& folder) {
    if (openHook()) {
        return openHook()();
    }
    return QFileDialog::getOpenFileName(
        parent, QStringLiteral("Открыть файл"), folder,
        QStringLiteral("Тексты и документы (*.txt *.docx *.odt *.html *.htm);;Все файлы (*)"));
}

std::optional<SaveTarget> askWhereToSave(QWidget* parent, const QString& suggestedPath,
                                         SaveFormat suggestedFormat) {
    if (saveHook()) {
        return saveHook()(suggestedPath);
    }
    QStringList filters;
    QString selected;
    for (const FileType& type : kSaveTypes) {
        filters << QString::fromUtf8(type.filter);
        if (type.format == suggestedFormat) {
            selected = filters.back();
        }
    }
    QString chosenFilter = selected;
    QString path =
        QFileDialog::getSaveFileName(parent, QStringLiteral("Сохранить текст как"), suggestedPath,
                                     filters.join(QStringLiteral(";;")), &chosenFilter);
    if (path.isEmpty()) {
        return std::nullopt;
    }
    const FileType* type = &kSaveTypes[0];
    for (const FileType& candidate : kSaveTypes) {
        if (chosenFilter == QString::fromUtf8(candidate.filter)) {
            type = &candidate;
        }
    }
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QLatin1Char('.') + QString::fromLatin1(type->suffix);
    }
    // A document's extension names its format; a text file takes the
    // encoding of the chosen type.
    SaveFormat format = documents::formatForFileName(path);
    if (format == SaveFormat::TextUtf8 && type->format == SaveFormat::TextWindows1251) {
        format = SaveFormat::TextWindows1251;
    }
    return SaveTarget{path, format};
}

QString askWhereToSaveReport(QWidget* parent, const QString& suggestedPath,
                             const QStringList& filters, QString* selectedFilter) {
    if (reportHook()) {
        return reportHook()(filters, selectedFilter);
    }
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Сохранить отчёт"), suggestedPath,
                                        filters.join(QStringLiteral(";;")), selectedFilter);
}

SaveAnswer askToSaveChanges(QWidget* parent, const QString& name) {
    const QString question = QStringLiteral("Сохранить изменения в «%1»?").arg(name);
    if (questionHook()) {
        return questionHook()(question);
    }
    QMessageBox box(QMessageBox::Question, kTitle, question, QMessageBox::NoButton, parent);
    QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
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

}  // namespace tavrik::app
