// tavrik-check: runs the Tavrik check on files and reports what the window
// would show. Exit status 0: every file clean; 1: a finding or a stopped
// check; 2: a usage error or a file that could not be read.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <memory>
#include <optional>

#include "AtomicFile.h"
#include "CommandLine.h"
#include "InputText.h"
#include "Output.h"
#include "Reports.h"
#include "tavrik/engine.h"

namespace {

using tavrik::cli::Invocation;

enum ExitStatus : int { kClean = 0, kFindings = 1, kTrouble = 2 };

void printError(const QString& message) {
    std::fprintf(stderr, "tavrik-check: %s\n", message.toLocal8Bit().constData());
}

// Where the reports of a run go: a stream of bytes, or a workbook.
struct Sink {
    tavrik::reports::Output* out = nullptr;
    tavrik::reports::XlsxReport* workbook = nullptr;
    std::string date;  // when the run started, for the formats that show it
};

// Checks one file and writes its report. Returns its exit status.
int checkFile(const QString& name, const Invocation& invocation, Sink& sink) {
    tavrik::cli::InputFile input;
    QString error;
    if (!input.open(name, error)) {
        printError(QStringLiteral("%1: %2").arg(name, error));
        return kTrouble;
    }
    std::string converted;
    const auto text = tavrik::cli::prepareText(input.bytes(), invocation.encoding, converted);
    if (!text) {  // only an explicit --encoding utf-8 refuses bytes
        printError(QStringLiteral("%1: not valid UTF-8 (try --encoding windows-1251)").arg(name));
        return kTrouble;
    }
    if (!converted.empty()) {
        input.close();  // the raw bytes are no longer needed
    }

    const tavrik::CheckResult result = tavrik::runCheckOnView(*text, invocation.options);
    const std::string utf8Name = name.toStdString();
    tavrik::reports::FileReport report{utf8Name, result, invocation.options.threshold};
    report.date = sink.date;
    if (sink.workbook != nullptr) {
        sink.workbook->add(report);
    } else {
        tavrik::reports::writeReport(*sink.out, invocation.format, report);
    }
    return tavrik::isClean(result) ? kClean : kFindings;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavrik-check"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVRIK_VERSION));

    const Invocation invocation = tavrik::cli::parseCommandLine(QCoreApplication::arguments());
    switch (invocation.action) {
        case Invocation::Action::UsageError:
            printError(invocation.error);
            std::fprintf(stderr, "Try 'tavrik-check --help' for more information.\n");
            return kTrouble;
        case Invocation::Action::Help:
            std::fputs(invocation.helpText.toLocal8Bit().constData(), stdout);
            return kClean;
        case Invocation::Action::Version:
            std::printf("tavrik-check %s\n", TAVRIK_VERSION);
            return kClean;
        case Invocation::Action::Check:
            break;
    }

    Sink sink;
    sink.date =
        QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")).toStdString();
    const QString& outputName = invocation.output;
    const bool toFile = !outputName.isEmpty() && outputName != QLatin1String("-");
    std::optional<tavrik::reports::AtomicFile> target;
    QString error;
    if (toFile) {
        target.emplace(outputName);
        if (!target->open(error)) {
            printError(QStringLiteral("%1: %2").arg(outputName, error));
            return kTrouble;
        }
    }
    auto checkAll = [&invocation, &sink]() -> std::optional<int> {
        int status = kClean;
        for (const QString& name : invocation.files) {
            int fileStatus = kTrouble;
            try {
                fileStatus = checkFile(name, invocation, sink);
            } catch (const std::exception& e) {
                printError(QStringLiteral("%1: %2").arg(name, QString::fromLocal8Bit(e.what())));
            }
            status = std::max(status, fileStatus);
            if (sink.out != nullptr && !sink.out->flush()) {
                return std::nullopt;
            }
        }
        return status;
    };

    std::optional<int> status;
    if (invocation.format == tavrik::reports::Format::Xlsx) {
        tavrik::reports::XlsxReport workbook(
            QFile::encodeName(target->temporaryPath()).toStdString());
        sink.workbook = &workbook;
        status = checkAll();
        const std::string closed = workbook.close();
        if (!closed.empty()) {
            printError(QStringLiteral("%1: %2").arg(outputName, QString::fromStdString(closed)));
            return kTrouble;
        }
    } else {
        QFile file;
        std::unique_ptr<tavrik::reports::Output> out;
        if (toFile) {
            file.setFileName(target->temporaryPath());
            if (!file.open(QIODevice::WriteOnly)) {
                printError(QStringLiteral("%1: %2").arg(outputName, file.errorString()));
                return kTrouble;
            }
            out = std::make_unique<tavrik::reports::Output>(file);
        } else {
            out = std::make_unique<tavrik::reports::Output>(stdout);
        }
        sink.out = out.get();
        tavrik::reports::beginReport(*out, invocation.format);
        status = checkAll();
        if (status) {
            tavrik::reports::endReport(*out, invocation.format);
        }
        if (!status || !out->flush()) {
            printError(QStringLiteral("cannot write the output"));
            return kTrouble;
        }
        file.close();
    }
    if (target && !target->commit(error)) {
        printError(QStringLiteral("%1: %2").arg(outputName, error));
        return kTrouble;
    }
    return *status;
}
