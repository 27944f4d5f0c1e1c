// Writing a run's reports to where they go: a file (through files::SafeFile:
// whole or not at all, through links, straight into a device or a FIFO) or
// a stream (tavrik-check's standard output). The text formats and the PDF
// document are written as each file's report comes; the workbook is built
// beside and copied in at the end. tavrik-check and the window both write their reports here.
#pragma once

#include <QString>
#include <cstdio>
#include <memory>

#include "PdfReport.h"
#include "Reports.h"

class QTemporaryFile;

namespace tavrik::files {
class SafeFile;
}

namespace tavrik::reports {

class ReportWriter {
  public:
    explicit ReportWriter(Format format, const CsvStyle& csv = {});
    ~ReportWriter();
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;

    // Into the file `path`; a FIFO nobody reads from yet is waited for when
    // `waitForReader`. False with the reason (without the name) in `error`.
    bool open(const QString& path, bool waitForReader, QString& error);
    // Into `stream`, which stays open.
    bool open(std::FILE* stream, QString& error);

    void add(const FileReport& report);
    // Sends what the reports so far wrote on its way; false, with the
    // reason in `error`, once a write has failed.
    bool flush(QString& error);
    // Ends the run and puts the file in place. False, with the reason in
    // `error`, when any write failed; a file target is then as it was.
    bool finish(QString& error);

  private:
    bool failed(QString& error);

    Format format_;
    CsvStyle csv_;
    std::unique_ptr<files::SafeFile> file_;
    std::FILE* stream_ = nullptr;
    std::unique_ptr<Output> out_;
    std::unique_ptr<QTemporaryFile> staging_;  // the workbook, until copied in
    std::unique_ptr<XlsxReport> workbook_;
    std::unique_ptr<PdfReport> pdf_;  // needs a QGuiApplication
};

}  // namespace tavrik::reports
