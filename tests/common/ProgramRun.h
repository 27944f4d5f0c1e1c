// A program of ours started from a test (tavrik-check, patch, the shell),
// its output and exit status read back.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tavrik::test {

struct ProgramRun {
    int exitCode = -1;  // -1: it did not start, or did not end normally
    QByteArray out;
    QByteArray err;
};

// The environment it runs in: in the sanitizer build a report must not pass
// for exit status 1.
inline QProcessEnvironment programEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        environment.insert(name, environment.value(name) + QStringLiteral(":exitcode=86"));
    }
    return environment;
}

// Starts `process` (its program and arguments set) with `input` on its
// standard input and waits for it, two minutes at the most.
inline ProgramRun finishProgram(QProcess& process, const QByteArray& input = {}) {
    process.start();
    ProgramRun run;
    if (!process.waitForStarted()) {
        return run;
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

inline ProgramRun runProgram(const QString& program, const QStringList& arguments,
                             const QString& directory = {}, const QByteArray& input = {},
                             const QProcessEnvironment& environment = programEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(directory);
    process.setProgram(program);
    process.setArguments(arguments);
    return finishProgram(process, input);
}

}  // namespace tavrik::test
