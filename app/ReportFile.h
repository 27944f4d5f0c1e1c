// Saving the report of one check from the window: HTML, CSV (for people: in
// Russian, between semicolons), XLSX or PDF. A file is written whole or not
// at all, as files/SafeFile.h writes every file.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "Reports.h"

namespace tavrik::app {

enum class ReportFileType { Html, Csv, Xlsx, Pdf };

// The save dialog's filters, one per type, HTML first.
QStringList reportFileFilters();
// The type a filter of reportFileFilters() names; nullopt for any other text.
std::optional<ReportFileType> reportFileTypeOfFilter(const QString& filter);
// `path` with the type's suffix appended unless it already ends in one of its suffixes.
QString withReportSuffix(const QString& path, ReportFileType type);

// Writes the report; throws std::runtime_error with a reason that names the
// file when it cannot. The target is then left as it was.
void writeReportFile(const QString& path, ReportFileType type, const reports::FileReport& report);

}  // namespace tavrik::app
