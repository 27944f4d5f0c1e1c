/*
 * Saves one finished report under a chosen path and type, and offers the save dialog its filters.
 * kTypes ties a type to its caption and file type, so the filters, their reading back and the
 * suffix all follow one list. writeReportFile picks the format and saveReport does the writing,
 * turning a failure to open or to finish into an exception.
 */
#include "ReportFile.h"

#include <QFileInfo>
#include <array>
#include <stdexcept>
#include <string>

#include "FileTypes.h"
#include "ReportWriter.h"

namespace tavrik::app {

namespace {

struct TypeInfo {
    ReportFileType type;
    const char* caption;
    files::FileType fileType;
};

// A new type needs a row here and a case in writeReportFile; without the row infoOf falls back to
// HTML.
const std::array<TypeInfo, 4> kTypes = {{
    {ReportFileType::Html, "Отчёт HTML", files::FileType::Html},
    {ReportFileType::Csv, "Таблица CSV", files::FileType::Csv},
    {ReportFileType::Xlsx, "Книга Excel", files::FileType::Xlsx},
    {ReportFileType::Pdf, "Документ PDF", files::FileType::Pdf},
}};

const TypeInfo& infoOf(ReportFileType type) {
    for (const TypeInfo& info : kTypes) {
        if (info.type == type) {
            return info;
        }
    }
    return kTypes.front();
}

[[noreturn]] void fail(const QString& path, const QString& reason) {
    throw std::runtime_error(
        QStringLiteral("Не удалось сохранить отчёт «%1»: %2").arg(path, reason).toStdString());
}

// The window's reports are for people: a CSV in Russian, between semicolons.
void saveReport(const QString& path, reports::Format format, const reports::FileReport& report) {
    reports::ReportWriter writer(format, reports::kCsvForPeople);
    QString error;
    if (!writer.open(path, false, error)) {
        fail(path, error);
    }
    writer.add(report);
    // Checked like open(): a failure ignored here would pass for a saved report.
    if (!writer.finish(error)) {
        fail(path, error);
    }
}

}  // namespace

QStringList reportFileFilters() {
    QStringList filters;
    for (const TypeInfo& info : kTypes) {
        filters.append(files::dialogFilter(info.caption, info.fileType));
    }
    return filters;
}

std::optional<ReportFileType> reportFileTypeOfFilter(const QString& filter) {
    for (const TypeInfo& info : kTypes) {
        // The dialog gives the filter back as text, so it is compared with the string built again
        // as in reportFileFilters(); both calls must stay the same.
        if (filter == files::dialogFilter(info.caption, info.fileType)) {
            return info.type;
        }
    }
    return std::nullopt;
}

QString withReportSuffix(const QString& path, ReportFileType type) {
    return files::withExtension(path, infoOf(type).fileType);
}

void writeReportFile(const QString& path, ReportFileType type, const reports::FileReport& report) {
    switch (type) {
        case ReportFileType::Html:
            saveReport(path, reports::Format::Html, report);
            return;
        case ReportFileType::Csv:
            saveReport(path, reports::Format::Csv, report);
            return;
        case ReportFileType::Xlsx:
            saveReport(path, reports::Format::Xlsx, report);
            return;
        case ReportFileType::Pdf:
            saveReport(path, reports::Format::Pdf, report);
            return;
    }
}

}  // namespace tavrik::app
