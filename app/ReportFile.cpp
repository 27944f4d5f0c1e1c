#include "ReportFile.h"

#include <QFileInfo>
#include <array>
#include <stdexcept>
#include <string>

#include "ReportWriter.h"

namespace tavrik::app {

namespace {

struct TypeInfo {
    ReportFileType type;
    const char* filter;
    std::array<const char*, 2> suffixes;  // the first is appended
};

const std::array<TypeInfo, 4> kTypes = {{
    {ReportFileType::Html, "Отчёт HTML (*.html *.htm)", {"html", "htm"}},
    {ReportFileType::Csv, "Таблица CSV (*.csv)", {"csv", nullptr}},
    {ReportFileType::Xlsx, "Книга Excel (*.xlsx)", {"xlsx", nullptr}},
    {ReportFileType::Pdf, "Документ PDF (*.pdf)", {"pdf", nullptr}},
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
    if (!writer.finish(error)) {
        fail(path, error);
    }
}

}  // namespace

QStringList reportFileFilters() {
    QStringList filters;
    for (const TypeInfo& info : kTypes) {
        filters.append(QString::fromUtf8(info.filter));
    }
    return filters;
}

std::optional<ReportFileType> reportFileTypeOfFilter(const QString& filter) {
    for (const TypeInfo& info : kTypes) {
        if (filter == QString::fromUtf8(info.filter)) {
            return info.type;
        }
    }
    return std::nullopt;
}

QString withReportSuffix(const QString& path, ReportFileType type) {
    const TypeInfo& info = infoOf(type);
    const QString suffix = QFileInfo(path).suffix();
    for (const char* known : info.suffixes) {
        if (known != nullptr && suffix.compare(QLatin1String(known), Qt::CaseInsensitive) == 0) {
            return path;
        }
    }
    return path + QLatin1Char('.') + QLatin1String(info.suffixes.front());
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
