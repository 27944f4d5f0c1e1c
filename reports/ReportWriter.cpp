/*
 * Carries a run's reports from opening the target to putting it in place. A successful open() sets
 * up one of three writers (a PDF, a workbook or a text Output), add() hands each report to that
 * writer, and finish() closes it and then commits the file. A file target is committed only in
 * finish(), so a run dropped earlier never reaches that step.
 */
#include "ReportWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <string>

#include "SafeFile.h"

namespace tavrik::reports {

ReportWriter::ReportWriter(Format format, const CsvStyle& csv) : format_(format), csv_(csv) {}

// Defined here because unique_ptr needs the complete SafeFile and QTemporaryFile to delete them,
// and the header only declares both.
ReportWriter::~ReportWriter() = default;

bool ReportWriter::open(const QString& path, bool waitForReader, QString& error) {
    file_ = std::make_unique<files::SafeFile>(path);
    file_->setWaitForReader(waitForReader);
    if (!file_->open(QIODevice::WriteOnly)) {
        error = file_->errorString();
        file_.reset();
        return false;
    }
    if (format_ == Format::Pdf) {
        // Holds a reference to the SafeFile, so file_ must outlive pdf_; the members' order of
        // declaration destroys pdf_ first.
        pdf_ = std::make_unique<PdfReport>(*file_);
        return true;
    }
    if (isBinary(format_)) {
        // The workbook library writes only to a named file: a private one,
        // copied into the target once the workbook is complete.
        staging_ = std::make_unique<QTemporaryFile>(
            QDir(QDir::tempPath()).filePath(QStringLiteral("tavrik-XXXXXX.xlsx")));
        if (!staging_->open()) {
            error = staging_->errorString();
            return false;
        }
        // Only the unique name is needed now; the file itself stays until staging_ is destroyed.
        staging_->close();
        workbook_ =
            std::make_unique<XlsxReport>(QFile::encodeName(staging_->fileName()).toStdString());
        return true;
    }
    out_ = std::make_unique<Output>(*file_);
    beginReport(*out_, format_, csv_);
    return true;
}

bool ReportWriter::open(std::FILE* stream, QString& error) {
    if (isBinary(format_)) {
        error = QStringLiteral("a workbook or a PDF document is written to a file only");
        return false;
    }
    stream_ = stream;
    out_ = std::make_unique<Output>(stream);
    beginReport(*out_, format_, csv_);
    return true;
}

void ReportWriter::add(const FileReport& report) {
    if (workbook_) {
        workbook_->add(report);
    } else if (pdf_) {
        pdf_->add(report);
    } else if (out_) {
        writeReport(*out_, format_, report, csv_);
    }
}

bool ReportWriter::failed(QString& error) {
    // Without a file the target is a stream, and its error number is kept by the Output.
    if (file_) {
        error = file_->errorString();
    } else {
        error = QString::fromLocal8Bit(std::strerror(out_->streamError()));
    }
    return false;
}

bool ReportWriter::flush(QString& error) {
    // A workbook or a PDF has no Output, so flushing one does nothing and succeeds.
    if (out_ && !out_->flush()) {
        return failed(error);
    }
    return true;
}

bool ReportWriter::finish(QString& error) {
    if (pdf_) {
        const std::string closed = pdf_->close();
        pdf_.reset();
        if (!closed.empty()) {
            error = QString::fromStdString(closed);
            return false;
        }
    } else if (workbook_) {
        const std::string closed = workbook_->close();
        workbook_.reset();
        if (!closed.empty()) {
            error = QString::fromStdString(closed);
            return false;
        }
        if (!staging_->open()) {
            error = staging_->errorString();
            return false;
        }
        char chunk[1 << 16];
        // Copies 64 KiB at a time: 0 ends the loop, a negative count is a read error, and a short
        // write is a failure of the target.
        for (qint64 got; (got = staging_->read(chunk, sizeof chunk)) != 0;) {
            if (got < 0) {
                error = staging_->errorString();
                return false;
            }
            if (file_->write(chunk, got) != got) {
                return failed(error);
            }
        }
    } else if (out_) {
        endReport(*out_, format_);
        if (!out_->flush()) {
            return failed(error);
        }
    }
    // Comes last, since every failure above returns before it. A stream has no file_ and is done
    // once flushed.
    if (file_ && !file_->commit()) {
        return failed(error);
    }
    return true;
}

}  // namespace tavrik::reports
