// tavrik-check: runs the Tavrik check on files and reports what the window
// would show. Exit status 0: every file clean; 1: a finding or a stopped
// check; 2: a usage error or a file that could not be read. File names are
// opened and printed as the bytes they were given as, UTF-8 or not.
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <exception>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <memory>
#include <optional>

#include "AcceptedFile.h"
#include "CheckFindings.h"
#include "CommandLine.h"
#include "FileReader.h"
#include "FixCommand.h"
#include "Misspellings.h"
#include "PastEndFindings.h"
#include "ReportModel.h"
#include "ReportWriter.h"
#include "Reports.h"
#include "Speller.h"
#include "SpellingFindings.h"
#include "Transcript.h"
#include "tavrik/engine.h"

namespace {

using tavrik::cli::Invocation;

enum ExitStatus : int { kClean = 0, kFindings = 1, kTrouble = 2 };

void printError(const QString& message) {
    std::fprintf(stderr, "tavrik-check: %s\n", message.toLocal8Bit().constData());
}

// A message about a file: its name in the bytes it was given as.
void printFileError(std::string_view name, const QString& message) {
    std::fprintf(stderr, "tavrik-check: %.*s: %s\n", static_cast<int>(name.size()), name.data(),
                 message.toLocal8Bit().constData());
}

// Where the reports of a run go.
struct Sink {
    tavrik::reports::ReportWriter* writer = nullptr;
    std::string date;  // when the run started, for the formats that show it
    tavrik::spelling::Speller* speller = nullptr;    // with --spelling
    const tavrik::AcceptedList* accepted = nullptr;  // with --accepted
};

// Checks one file and writes its report. Returns its exit status.
int checkFile(const std::string& name, const Invocation& invocation, Sink& sink) {
    tavrik::files::Transcript input;
    input.setSeparator(tavrik::separatorChar(invocation.options.separator));
    tavrik::files::ReadLimits limits;
    limits.streamLimit = invocation.maxSize;
    input.setLimits(limits);
    QString error;
    if (!input.start(name, invocation.encoding, error)) {
        printFileError(name, error);
        return kTrouble;
    }
    // A large plain file is checked while it is still being read, on the
    // second processor; when its bytes turn out to need decoding, or not to
    // be readable, the reading's end says so and the check starts again.
    std::optional<tavrik::CheckResult> checked;
    if (tavrik::TextArrival* const arrival = input.arrival()) {
        try {
            checked = tavrik::runCheckOnView(input.text(), invocation.options, {}, *arrival);
        } catch (const tavrik::files::TextGivenUp&) {
        }
    }
    if (!input.finish(error)) {
        printFileError(name, error);
        return kTrouble;
    }
    for (const std::string& warning : input.warnings()) {
        std::fprintf(stderr, "tavrik-check: warning: %s\n", warning.c_str());
    }
    if (!checked) {
        checked = tavrik::runCheckOnView(input.text(), invocation.options);
    }
    const tavrik::CheckResult& result = *checked;
    tavrik::reports::FileReport report{name, result};
    report.date = sink.date;
    report.encoding = tavrik::files::encodingName(input.encoding());
    report.warnings = input.warnings();
    tavrik::reports::ExtraFindings extras;
    std::vector<tavrik::reports::ExtraKind> kinds;
    if (invocation.recordingLength) {
        kinds.push_back(tavrik::reports::kPastEndKind);
        extras = tavrik::reports::pastEndFindings(result, *invocation.recordingLength);
    }
    if (sink.speller != nullptr) {
        kinds.push_back(tavrik::reports::kSpellingKind);
        tavrik::reports::ExtraFindings misspelt =
            tavrik::reports::spellingFindings(tavrik::spelling::findMisspellings(
                input.text(), *sink.speller, tavrik::reports::showsPlaces(invocation.format)));
        std::move(misspelt.begin(), misspelt.end(), std::back_inserter(extras));
    }
    if (any(invocation.checks)) {
        for (const auto& [chosen, kind] :
             {std::pair{invocation.checks.typo, tavrik::reports::kTypoKind},
              std::pair{invocation.checks.density, tavrik::reports::kDensityKind},
              std::pair{invocation.checks.otherForm, tavrik::reports::kOtherFormKind}}) {
            if (chosen) {
                kinds.push_back(kind);
            }
        }
        tavrik::reports::ExtraFindings checked =
            tavrik::reports::checkFindings(result, invocation.checks);
        if (extras.empty()) {
            extras = std::move(checked);  // a long text's are many: not moved one by one
        } else {
            std::move(checked.begin(), checked.end(), std::back_inserter(extras));
        }
    }
    report.extras = extras;
    report.extraKinds = kinds;
    report.accepted = sink.accepted;
    sink.writer->add(report);
    if (sink.accepted != nullptr) {
        // Accepted findings are not to be fixed: a text whose every finding
        // is accepted is clean. A stop is never accepted away.
        return result.completed() && tavrik::reports::countFindings(report).toFix == 0 ? kClean
                                                                                       : kFindings;
    }
    return tavrik::isClean(result) && report.extras.empty() ? kClean : kFindings;
}

// The speller of a run with --spelling, with the --words list; a message
// and nothing when the dictionary or the list cannot be read.
std::unique_ptr<tavrik::spelling::Speller> openSpeller(const Invocation& invocation) {
    auto speller = tavrik::spelling::Speller::openSystem();
    if (!speller->hasRussian()) {
        printError(QStringLiteral("--spelling: no Russian dictionary in %1 (install hunspell-ru)")
                       .arg(QString::fromUtf8(tavrik::spelling::kSystemDictionaries.data(),
                                              tavrik::spelling::kSystemDictionaries.size())));
        return nullptr;
    }
    if (!invocation.words.isEmpty()) {
        QFile list(invocation.words);
        if (!list.open(QIODevice::ReadOnly)) {
            printError(QStringLiteral("%1: %2").arg(invocation.words, list.errorString()));
            return nullptr;
        }
        const QByteArray contents = list.readAll();
        for (const std::string& word : tavrik::spelling::parseWordList(std::string_view(
                 contents.constData(), static_cast<std::size_t>(contents.size())))) {
            speller->addPersonal(word);
        }
    }
    return speller;
}

}  // namespace

int main(int argc, char* argv[]) {
    // No QCoreApplication: a check needs none, and building one costs more
    // than the rest of a small file's run. What it would set up that a run
    // does see is the C library's locale, for the system's messages about a
    // file (strerror) in the user's language.
    std::setlocale(LC_ALL, "");

    // The arguments as their bytes: QCoreApplication::arguments() would turn
    // bytes that are not UTF-8 into U+FFFD and lose the file's name.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(tavrik::files::argumentFromBytes(argv[i]));
    }
    const Invocation invocation = tavrik::cli::parseCommandLine(arguments);
    switch (invocation.action) {
        case Invocation::Action::UsageError:
            printError(invocation.error);
            std::fprintf(stderr, "Try 'tavrik-check --help' for more information.\n");
            return kTrouble;
        case Invocation::Action::Help: {
            const QCoreApplication app(argc, argv);
            std::fputs(tavrik::cli::helpText().toLocal8Bit().constData(), stdout);
            return kClean;
        }
        case Invocation::Action::Version:
            std::printf("tavrik-check %s\n", TAVRIK_VERSION);
            return kClean;
        case Invocation::Action::Check:
            break;
    }
    if (invocation.fix) {
        return tavrik::cli::fixFiles(invocation);
    }

    Sink sink;
    std::unique_ptr<tavrik::spelling::Speller> speller;
    if (invocation.spelling) {
        speller = openSpeller(invocation);
        if (speller == nullptr) {
            return kTrouble;
        }
        sink.speller = speller.get();
    }
    tavrik::AcceptedList accepted;
    if (!invocation.accepted.isEmpty()) {
        QString error;
        if (!tavrik::reports::readAcceptedFile(invocation.accepted, accepted, error)) {
            printError(QStringLiteral("%1: %2").arg(invocation.accepted, error));
            return kTrouble;
        }
        sink.accepted = &accepted;
    }
    sink.date =
        QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")).toStdString();
    const QString& outputName = invocation.output;
    const bool toFile = !outputName.isEmpty() && outputName != QLatin1String("-");
    // A failed write of the report: its reason, naming the file written.
    const auto writeFailed = [&](const QString& reason) {
        printError(QStringLiteral("%1: %2").arg(
            toFile ? outputName : QStringLiteral("standard output"), reason));
        return kTrouble;
    };
    // The PDF is laid out with the fonts Qt Gui finds; no screen is needed.
    std::optional<QGuiApplication> gui;
    if (invocation.format == tavrik::reports::Format::Pdf) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        gui.emplace(argc, argv);
    }
    tavrik::reports::ReportWriter writer(invocation.format, invocation.csv);
    QString error;
    // A FIFO is waited for as a shell's `>` would: its reader may start later.
    if (!(toFile ? writer.open(outputName, true, error) : writer.open(stdout, error))) {
        return writeFailed(error);
    }
    sink.writer = &writer;
    int status = kClean;
    for (const QString& file : invocation.files) {
        const std::string name = tavrik::files::nativeFileName(file);
        int fileStatus = kTrouble;
        try {
            fileStatus = checkFile(name, invocation, sink);
        } catch (const std::exception& e) {
            printFileError(name, QString::fromLocal8Bit(e.what()));
        }
        status = std::max(status, fileStatus);
        if (!writer.flush(error)) {
            return writeFailed(error);
        }
    }
    if (!writer.finish(error)) {
        return writeFailed(error);
    }
    return status;
}
