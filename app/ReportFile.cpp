#include "ReportFile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryFile>
#include <QTextDocument>
#include <array>
#include <stdexcept>
#include <string>

#include "Output.h"
#include "ReportFilePdf.h"
#include "ReportWriter.h"
#include "SafeFile.h"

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

std::string renderText(reports::Format format, const reports::FileReport& report) {
    std::string bytes;
    {
        reports::Output out(bytes);
        reports::beginReport(out, format);
        reports::writeReport(out, format, report);
        reports::endReport(out, format);
    }
    return bytes;
}

void saveReport(const QString& path, reports::Format format, const reports::FileReport& report) {
    reports::ReportWriter writer(format);
    QString error;
    if (!writer.open(path, false, error)) {
        fail(path, error);
    }
    writer.add(report);
    if (!writer.finish(error)) {
        fail(path, error);
    }
}

// The HTML report printed by Qt, for want of a TrueType face to embed.
QByteArray printedPdf(const reports::FileReport& report, const QString& path) {
    QTemporaryFile staging(QDir(QDir::tempPath()).filePath(QStringLiteral("tavrik-XXXXXX.pdf")));
    if (!staging.open()) {
        fail(path, staging.errorString());
    }
    staging.close();
    const std::string html = renderText(reports::Format::Html, report);
    QTextDocument document;
    document.setHtml(QString::fromUtf8(html.data(), static_cast<qsizetype>(html.size())));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(staging.fileName());
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
    printer.setCreator(QStringLiteral("Tavrik"));
    document.print(&printer);
    QByteArray bytes;
    if (printer.printerState() != QPrinter::Error && staging.open()) {
        bytes = staging.readAll();
    }
    if (bytes.isEmpty()) {
        fail(path, QStringLiteral("ошибка печати в PDF"));
    }
    return bytes;
}

void savePdf(const QString& path, const reports::FileReport& report) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const QByteArray bytes =
        writePdfReport(buffer, report) ? buffer.data() : printedPdf(report, path);
    QString error;
    if (!files::writeFileSafely(path, bytes, error)) {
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
            savePdf(path, report);
            return;
    }
}

}  // namespace tavrik::app
