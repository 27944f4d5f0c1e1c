#include "ReportFile.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTextDocument>
#include <array>
#include <stdexcept>
#include <string>

#include "AtomicFile.h"
#include "Output.h"
#include "ReportFilePdf.h"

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

// Writes the report to a temporary file beside `path` through `write`, then
// puts it in the target's place.
template <typename Write>
void saveAtomically(const QString& path, Write write) {
    reports::AtomicFile file(path);
    QString error;
    if (!file.open(error)) {
        fail(path, error);
    }
    write(file.temporaryPath());
    if (!file.commit(error)) {
        fail(path, error);
    }
}

void saveText(const QString& path, reports::Format format, const reports::FileReport& report) {
    saveAtomically(path, [&](const QString& temporary) {
        QFile file(temporary);
        if (!file.open(QIODevice::WriteOnly)) {
            fail(path, file.errorString());
        }
        reports::Output out(file);
        reports::beginReport(out, format);
        reports::writeReport(out, format, report);
        reports::endReport(out, format);
        if (!out.flush()) {
            fail(path, file.errorString());
        }
        file.close();
        if (file.error() != QFileDevice::NoError) {
            fail(path, file.errorString());
        }
    });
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
            saveText(path, reports::Format::Html, report);
            return;
        case ReportFileType::Csv:
            saveText(path, reports::Format::Csv, report);
            return;
        case ReportFileType::Xlsx:
            saveAtomically(path, [&](const QString& temporary) {
                reports::XlsxReport workbook(QFile::encodeName(temporary).toStdString());
                workbook.add(report);
                const std::string error = workbook.close();
                if (!error.empty()) {
                    fail(path, QString::fromStdString(error));
                }
            });
            return;
        case ReportFileType::Pdf:
            saveAtomically(path, [&](const QString& temporary) {
                QFile file(temporary);
                if (!file.open(QIODevice::WriteOnly)) {
                    fail(path, file.errorString());
                }
                if (writePdfReport(file, report)) {
                    file.close();
                    if (file.error() != QFileDevice::NoError) {
                        fail(path, file.errorString());
                    }
                    return;
                }
                if (file.error() != QFileDevice::NoError) {
                    fail(path, file.errorString());
                }
                file.close();
                // No TrueType face to embed: the HTML report printed by Qt.
                const std::string html = renderText(reports::Format::Html, report);
                QTextDocument document;
                document.setHtml(
                    QString::fromUtf8(html.data(), static_cast<qsizetype>(html.size())));
                QPrinter printer(QPrinter::HighResolution);
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(temporary);
                printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                                  QMarginsF(15, 15, 15, 15),
                                                  QPageLayout::Millimeter));
                printer.setCreator(QStringLiteral("Tavrik"));
                document.print(&printer);
                if (printer.printerState() == QPrinter::Error || QFileInfo(temporary).size() == 0) {
                    fail(path, QStringLiteral("ошибка печати в PDF"));
                }
            });
            return;
    }
}

}  // namespace tavrik::app
