// tavrik-check: runs the Tavrik check on files and reports what the window
// would show. Exit status 0: every file clean; 1: a finding or a stopped
// check; 2: a usage error or a file that could not be read.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

#include <QCoreApplication>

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

// Checks one file and writes its report. Returns its exit status.
int checkFile(const QString& name, const Invocation& invocation, tavrik::reports::Output& out) {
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
    tavrik::reports::writeReport(out, invocation.format,
                                 {utf8Name, result, invocation.options.threshold});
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

    tavrik::reports::Output out(stdout);
    int status = kClean;
    for (const QString& name : invocation.files) {
        int fileStatus = kTrouble;
        try {
            fileStatus = checkFile(name, invocation, out);
        } catch (const std::exception& e) {
            printError(QStringLiteral("%1: %2").arg(name, QString::fromLocal8Bit(e.what())));
        }
        status = std::max(status, fileStatus);
        if (!out.flush()) {
            printError(QStringLiteral("cannot write the output"));
            return kTrouble;
        }
    }
    return status;
}
