// The command line of tavrik-check.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "FileReader.h"
#include "Reports.h"
#include "TextDecoding.h"
#include "tavrik/checks.h"
#include "tavrik/engine.h"
#include "tavrik/fixes.h"

namespace tavrik::cli {

using reports::Format;

struct Invocation {
    enum class Action : std::uint8_t { Check, Help, Version, UsageError };

    Action action = Action::Check;
    CheckOptions options;
    Format format = Format::Text;
    files::Encoding encoding = files::Encoding::Auto;
    // As argumentFromBytes() keeps them: nativeFileName() gives their bytes.
    QStringList files;
    // --checks: the further checks (typo, density, other-form), none by
    // default; --max-cps and --min-cps in its limits.
    ExtraOptions checks;
    bool spelling = false;  // --spelling: misspelt words are findings too
    QString words;          // --words: a personal word list for the spelling check
    // --accepted: the findings the editor accepted (a NAME.tavrik.json the
    // window wrote), listed apart and not counted as findings to fix.
    QString accepted;
    std::size_t maxSize = files::kDefaultStreamLimit;  // --max-size: the most read from a stream
    QString output;  // --output: the report goes to this file ("-" or empty: standard output)
    reports::CsvStyle csv;  // --csv-separator
    // --length: the recording's length in milliseconds; the timecodes past
    // it are findings of their own ("past-end").
    std::optional<std::int64_t> recordingLength;
    QString error;  // UsageError: what was wrong, one line
    // --fix[=KIND,...]: the corrections as a diff instead of a report;
    // --in-place: written back into the files.
    bool fix = false;
    FixKinds fixKinds = defaultFixKinds();
    bool inPlace = false;
};

// Parses the arguments, program name first (as QCoreApplication::arguments()).
Invocation parseCommandLine(const QStringList& arguments);

// The text of --help. Its usage line names the program as it was started,
// which Qt takes from the QCoreApplication: build one before calling this.
QString helpText();

}  // namespace tavrik::cli
