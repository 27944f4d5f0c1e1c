/*
 * Turns the arguments of tavrik-check into an Invocation: the action, the checked options and the
 * files, or the text of one usage error. parseCommandLine() first takes the kinds off "--fix=",
 * lets Qt parse what is left, answers help and version, and only then checks the option values one
 * after another; the first bad one ends the work. The option objects live in Parser, which
 * helpText() builds too, so the help and the parsing know the same set. Defaults are written there
 * as text and pass through the same checks as typed values. Errors are handed back in the result,
 * not printed.
 */
#include "CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include <QCommandLineParser>

#include "tavrik/recording.h"

namespace tavrik::cli {

namespace {

// A whole 32-bit integer, optionally signed; nothing else around it.
bool parseInt32(const QString& text, std::int32_t& value) {
    std::string digits = text.toStdString();
    // std::from_chars takes no leading plus, so one is removed: "+60" becomes "60". The look at
    // the second character keeps "+-5" from passing as -5, and a lone "+" is left to fail the
    // conversion.
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-') {
        digits.erase(0, 1);
    }
    const char* const end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
    // The whole text must be used up: "60s" converts to 60 but ptr stops at the "s", so it is
    // refused. Out-of-range numbers such as 2147483648 come back in ec. After a false result value
    // may already hold the converted part, so it counts only when true is returned.
    return !digits.empty() && ec == std::errc() && ptr == end;
}

// A size in bytes, with K, M or G for KiB, MiB or GiB; at least 1.
bool parseSize(const QString& text, std::size_t& value) {
    std::string digits = text.toStdString();
    // The suffix is kept as a power of two, so one shift below applies it: 10, 20 or 30 bits, and
    // 0 for a plain number of bytes.
    unsigned shift = 0;
    if (!digits.empty()) {
        switch (digits.back()) {
            case 'K':
            case 'k':
                shift = 10;
                break;
            case 'M':
            case 'm':
                shift = 20;
                break;
            case 'G':
            case 'g':
                shift = 30;
                break;
            default:
                break;
        }
        // Only a recognised suffix is cut off. "K" alone leaves nothing and is refused below;
        // "10MB" ends in no known suffix, so its conversion stops at the "M" and is refused as
        // well.
        if (shift != 0) {
            digits.pop_back();
        }
    }
    std::uint64_t number = 0;
    const char* const end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, number);
    // The bound is shifted down instead of the number up, because the product could wrap before it
    // was compared. With a 64-bit size_t, "17592186044416M" is 2^44 shifted by 20, one more than
    // fits, and is refused. A minus sign fails in from_chars, as the number is unsigned. value is
    // written only on success.
    if (digits.empty() || ec != std::errc() || ptr != end || number == 0 ||
        number > (std::uint64_t{SIZE_MAX} >> shift)) {
        return false;
    }
    value = static_cast<std::size_t>(number << shift);
    return true;
}

// The argument that an unknown one-letter option came from, as "-dash.txt"
// reads as the options d, a, s, ... : most often a file whose name begins
// with "-". Empty when there is none.
QString dashedArgument(const QStringList& arguments, const QStringList& unknown) {
    // Starts at 1 because the first argument is the program's name, and stops at "--" because what
    // follows are file names, not options.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--")) {
            break;
        }
        // Two-character arguments such as "-x" are left out: they look like a mistyped option, and
        // the parser's own message serves better. In a longer one a single unknown letter after
        // the dash is enough, since others may happen to be real options: the "h" in "-dash.txt"
        // is -h.
        if (argument.size() > 2 && argument.startsWith(u'-') && !argument.startsWith(u"--") &&
            std::any_of(argument.begin() + 1, argument.end(),
                        [&unknown](QChar c) { return unknown.contains(QString(c)); })) {
            return argument;
        }
    }
    return {};
}

// The three texts go into one arg() call, which fills all the places in a single pass. Chained
// calls would search the inserted value again, so a typed value such as "a%2" would garble the
// message.
QString badValue(const QString& option, const QString& value, const QString& expected) {
    return QStringLiteral("invalid value '%1' for --%2 (expected %3)").arg(value, option, expected);
}

// Follows Qt's own list of options in helpText(). The names of formats, kinds and the density
// defaults 25 and 2 are repeated here by hand, so a change to the options or to the checks in
// parseCommandLine() has to be made here too.
const QString kHelpFooter = QStringLiteral(
    "\n"
    "Checks the timecodes (order, intervals over the threshold, frame numbers)\n"
    "and the typography (spaces before line breaks, double spaces, paragraph\n"
    "ends, \u00AB \u00BB and ( ) balance) of each FILE, as the Tavrik window does.\n"
    "\n"
    "Formats:\n"
    "  text     per file: the summary, then the findings table, one row per\n"
    "           line, cells separated by tabs; intervals marked backward/long.\n"
    "           Control characters in cells are shown as \\r, \\n, \\t, \\xNN.\n"
    "  json     one JSON object per file, one per line.\n"
    "  summary  one line per file: name, outcome, counters and scan counts.\n"
    "  lines    one line per finding, in text order, as compilers write them:\n"
    "           FILE:LINE:COLUMN: KIND: MESSAGE (a stop without a place:\n"
    "           FILE: KIND: MESSAGE). KIND is backward, long, frame-number,\n"
    "           time-error, no-end-mark, space-before-break, double-space,\n"
    "           open-quote, close-quote, open-bracket or close-bracket;\n"
    "           past-end with --length, spelling with --spelling, typo,\n"
    "           density and other-form with --checks.\n"
    "  csv      one row per finding (UTF-8 with a BOM, RFC 4180): file, line,\n"
    "           column, kind and the five cells of the finding's table row\n"
    "           (a further kind's message in the first), separated by commas\n"
    "           or the --csv-separator.\n"
    "  html     one page for the whole run, to read or print: per file the\n"
    "           options, the summary and the findings with their lines.\n"
    "  xlsx     a workbook with a summary sheet and a findings sheet; needs\n"
    "           --output FILE.\n"
    "  pdf      the html report's content on A4 pages, its text selectable;\n"
    "           needs --output FILE.\n"
    "Lines and columns count from 1, columns in characters.\n"
    "\n"
    "--checks=KIND,KIND (or all) adds findings of kinds of their own to every\n"
    "format; the rows, counters and summary stay as they are:\n"
    "  typo        the one likely typo behind a backward or long interval, at\n"
    "              the timecode mistyped: \"возможно, 01:02:03\".\n"
    "  density     characters between two timecodes per second of their\n"
    "              interval above --max-cps (25), or below --min-cps (2) over\n"
    "              30 s or more.\n"
    "  other-form  timecodes in another form than the chosen one: another\n"
    "              separator, one-digit hours, milliseconds.\n"
    "\n"
    "Documents are checked as their text: .docx, .odt and .html files (told by\n"
    "their content first); .doc and .rtf are refused. Any other file is text in\n"
    "the --encoding.\n"
    "\n"
    "--fix prints the corrections of each file as a unified diff (--- a/FILE,\n"
    "+++ b/FILE, three lines of context) that patch -p1 or git apply takes;\n"
    "--fix=KIND,KIND picks the kinds: double-space, space-before-break,\n"
    "space-before-mark, quotes, dash, timecode-format (default: the first two),\n"
    "typo (the likely typo of a backward or long interval's timecode, as\n"
    "--checks typo finds it, with --separator, --frames and --threshold).\n"
    "--fix --in-place writes each corrected text file back, whole or not at\n"
    "all, in its own encoding, byte-order mark and line breaks; documents are\n"
    "not rewritten (the window saves them). Exit status then: 0 when there was\n"
    "nothing to correct, 1 when corrections were printed or written, 2 on\n"
    "errors.\n"
    "\n"
    "--accepted FILE reads the findings an editor accepted as right in the\n"
    "window (the NAME.tavrik.json it keeps beside a document): each is known by\n"
    "its kind and the 20 characters before and after its place. They are left\n"
    "out of the findings to fix and listed apart: in lines as\n"
    "FILE:LINE:COLUMN: accepted: KIND: MESSAGE after the file's findings, in csv\n"
    "with the kind accepted:KIND, in json as \"accepted\" beside \"findings\"\n"
    "with \"toFix\" counting the rest, in summary as toFix= and accepted=, in\n"
    "html, xlsx and pdf in a list of their own.\n"
    "\n"
    "Exit status: 0 when every file checked clean (with --accepted: when every\n"
    "finding of a completed check is accepted), 1 when a file has a finding\n"
    "or its check stopped, 2 on a usage error or a file that cannot be read\n"
    "(also one that changed while it was read, and a stream longer than\n"
    "--max-size). A warning (an encoding guessed,\n"
    "invalid bytes replaced) goes to standard error and does not change it.\n");

// The parser with tavrik-check's options.
struct Parser {
    // The options below are members so that isSet() and value() can be asked with the object
    // itself, and each name is spelt once. A new option must also go into the addOptions() list of
    // the constructor, or the parser treats it as unknown.
    QCommandLineParser parser;
    // value() returns the default when the option is absent, and parseCommandLine() checks it like
    // any typed value. A default must therefore be one of the accepted spellings, or every run
    // without the option would fail.
    const QCommandLineOption separator{
        QStringLiteral("separator"),
        QStringLiteral("Timecode separator: colon, dot or hyphen (default colon)."),
        QStringLiteral("sep"), QStringLiteral("colon")};
    const QCommandLineOption frames{QStringLiteral("frames"),
                                    QStringLiteral("Timecodes end in a two-digit frame number.")};
    const QCommandLineOption threshold{
        QStringLiteral("threshold"),
        QStringLiteral("Long-interval threshold in seconds, any 32-bit integer (default 60)."),
        QStringLiteral("N"), QStringLiteral("60")};
    const QCommandLineOption format{
        QStringLiteral("format"),
        QStringLiteral(
            "Output: text, json, summary, lines, csv, html, xlsx or pdf (default text)."),
        QStringLiteral("fmt"), QStringLiteral("text")};
    // Has no default, so value() is empty both when the option is absent and when it is given an
    // empty name. parseCommandLine() tells the two apart with isSet(), as it does for words and
    // accepted.
    const QCommandLineOption output{
        {QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("Write the report to FILE, whole or not at all (default: standard "
                       "output; xlsx needs a file)."),
        QStringLiteral("FILE")};
    const QCommandLineOption csvSeparator{
        QStringLiteral("csv-separator"),
        QStringLiteral("The character between csv cells: one ASCII punctuation character, or "
                       "\"tab\" (default ,)."),
        QStringLiteral("char"), QStringLiteral(",")};
    const QCommandLineOption encoding{
        QStringLiteral("encoding"),
        QStringLiteral("Input encoding: auto, utf-8, utf-16, utf-16le, utf-16be, windows-1251, "
                       "koi8-r or cp866 (default auto: a byte-order mark decides; otherwise "
                       "UTF-16 when every other byte is zero, UTF-8, with a warning and U+FFFD "
                       "for a few invalid bytes, or else, with a warning, Windows-1251, KOI8-R "
                       "or CP866 by the letters of Russian text). utf-16: the byte-order mark "
                       "decides the byte order, or else the zero bytes."),
        QStringLiteral("enc"), QStringLiteral("auto")};
    const QCommandLineOption length{
        QStringLiteral("length"),
        QStringLiteral("The recording's length, HH:MM:SS: timecodes past it are reported as "
                       "past-end findings."),
        QStringLiteral("time")};
    // Declared without a value name, which makes it a plain flag to Qt: "--fix=quotes" would be a
    // parse error if parseCommandLine() did not reduce it to "--fix" first.
    const QCommandLineOption fix{
        QStringLiteral("fix"),
        QStringLiteral("Print the corrections as a unified diff; --fix=KIND,KIND picks the "
                       "kinds (see below).")};
    const QCommandLineOption inPlace{
        QStringLiteral("in-place"),
        QStringLiteral("With --fix: write the corrections back into the text files.")};
    const QCommandLineOption spelling{
        QStringLiteral("spelling"),
        QStringLiteral("Also report misspelt words (the Russian Hunspell dictionary, and the "
                       "English one for Latin words where installed).")};
    const QCommandLineOption words{
        QStringLiteral("words"),
        QStringLiteral("With --spelling: words taken as right, from FILE (UTF-8, one word a "
                       "line)."),
        QStringLiteral("FILE")};
    const QCommandLineOption accepted{
        QStringLiteral("accepted"),
        QStringLiteral("Findings accepted as right, from FILE (a NAME.tavrik.json the window "
                       "wrote; see below)."),
        QStringLiteral("FILE")};
    // The default is text with a suffix and goes through parseSize(): "1G" is 1 shifted by 30, or
    // 1073741824 bytes.
    const QCommandLineOption maxSize{
        QStringLiteral("max-size"),
        QStringLiteral("The most bytes read from a stream (standard input, a pipe, a device), "
                       "with K, M or G for KiB, MiB or GiB (default 1G); a longer stream is not "
                       "checked. A regular file may be as large as half the memory."),
        QStringLiteral("size"), QStringLiteral("1G")};
    const QCommandLineOption checks{
        QStringLiteral("checks"),
        QStringLiteral("Further checks: typo, density, other-form, comma-separated, or all "
                       "(default none; see below)."),
        QStringLiteral("kinds")};
    const QCommandLineOption maxCps{
        QStringLiteral("max-cps"),
        QStringLiteral("Density: more characters a second than this is too dense (default 25)."),
        QStringLiteral("N"), QStringLiteral("25")};
    const QCommandLineOption minCps{
        QStringLiteral("min-cps"),
        QStringLiteral("Density: fewer characters a second than this over 30 s or more is a "
                       "gap (default 2)."),
        QStringLiteral("N"), QStringLiteral("2")};
    const QCommandLineOption fps{
        QStringLiteral("fps"),
        QStringLiteral("Frames a second of the frame numbers: 24, 25, 30, 50 or 60 (default "
                       "25); a frame number must be below it."),
        QStringLiteral("N"), QStringLiteral("25")};
    // Help and version are ordinary options here, and parseCommandLine() turns them into actions,
    // so the caller decides how to show them and when to exit.
    const QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit.")};
    const QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit.")};

    Parser() {
        parser.setApplicationDescription(
            QStringLiteral("Checks transcripts with timecodes. FILE \"-\" reads standard input."));
        // The help lists the options in this order.
        parser.addOptions({separator, frames, threshold, format,   output, csvSeparator, length,
                           encoding,  fix,    inPlace,   spelling, words,  accepted,     maxSize,
                           checks,    maxCps, minCps,    fps,      help,   version});
        parser.addPositionalArgument(QStringLiteral("FILE"),
                                     QStringLiteral("Files to check; - is standard input."),
                                     QStringLiteral("FILE..."));
    }
};

}  // namespace

// A fresh Parser is enough, as the help depends on the declared options and not on parsed
// arguments.
QString helpText() {
    const Parser command;
    return command.parser.helpText() + kHelpFooter;
}

// Expects the program's name as the first argument, as Qt's parser does. On an error the result
// also carries whatever was filled in before it, so a caller has to look at action before the
// other fields. A successful parse leaves action at its initial value.
Invocation parseCommandLine(const QStringList& arguments) {
    Invocation result;
    Parser command;
    QCommandLineParser& parser = command.parser;

    // Works on the one result by reference and returns a copy of it, so each check can report and
    // leave in a single return statement.
    auto usageError = [&result](const QString& message) {
        result.action = Invocation::Action::UsageError;
        result.error = message;
        return result;
    };

    // --fix takes its kinds after "=" or none at all, which the parser's
    // options cannot say: the value is taken off before it parses.
    QStringList taken = arguments;
    // Optional, to tell a bare "--fix", which keeps the default kinds, from "--fix=" with a list,
    // even an empty one.
    std::optional<QString> kinds;
    // Skips the program's name and stops at "--", so a file called "--fix=x" after it stays a
    // file. "--fix=" is 6 characters long, so mid(6) of "--fix=quotes,dash" is "quotes,dash". When
    // the option is repeated with lists, the last list wins.
    for (qsizetype i = 1; i < taken.size(); ++i) {
        if (taken[i] == QLatin1String("--")) {
            break;
        }
        if (taken[i].startsWith(QLatin1String("--fix="))) {
            kinds = taken[i].mid(6);
            taken[i] = QStringLiteral("--fix");
        }
    }
    // parse() reports failure through its result, where process() would print and exit by itself.
    // For a single-dash argument with unknown letters the hint about "--" replaces Qt's message,
    // which would speak of letters the user never meant as options.
    if (!parser.parse(taken)) {
        const QString dashed = dashedArgument(taken, parser.unknownOptionNames());
        if (!dashed.isEmpty()) {
            return usageError(QStringLiteral("unknown option '%1'; to check a file of that name, "
                                             "put -- before it: tavrik-check -- %1")
                                  .arg(dashed));
        }
        return usageError(parser.errorText());
    }
    // Comes after the parse but before the values and files are checked: "--help --threshold x"
    // shows the help without complaint, while "--help" beside an unknown option is still a usage
    // error.
    if (parser.isSet(command.help)) {
        result.action = Invocation::Action::Help;
        return result;
    }
    if (parser.isSet(command.version)) {
        result.action = Invocation::Action::Version;
        return result;
    }

    // Names are compared exactly, so "Colon" is refused. The same holds for the formats below.
    const QString sep = parser.value(command.separator);
    if (sep == QLatin1String("colon")) {
        result.options.separator = Separator::Colon;
    } else if (sep == QLatin1String("dot")) {
        result.options.separator = Separator::Dot;
    } else if (sep == QLatin1String("hyphen")) {
        result.options.separator = Separator::Hyphen;
    } else {
        return usageError(
            badValue(QStringLiteral("separator"), sep, QStringLiteral("colon, dot or hyphen")));
    }

    result.options.frameNumbers = parser.isSet(command.frames);

    const QString limit = parser.value(command.threshold);
    if (!parseInt32(limit, result.options.threshold)) {
        return usageError(
            badValue(QStringLiteral("threshold"), limit,
                     QStringLiteral("a whole number from -2147483648 to 2147483647")));
    }

    // The names accepted by --format. The message below, the option's description and the help
    // footer list them again and have to change with this table.
    static const std::pair<const char*, Format> kFormats[] = {
        {"text", Format::Text},   {"json", Format::Json}, {"summary", Format::Summary},
        {"lines", Format::Lines}, {"csv", Format::Csv},   {"html", Format::Html},
        {"xlsx", Format::Xlsx},   {"pdf", Format::Pdf}};
    const QString fmt = parser.value(command.format);
    const auto known =
        std::find_if(std::begin(kFormats), std::end(kFormats),
                     [&fmt](const auto& entry) { return fmt == QLatin1String(entry.first); });
    if (known == std::end(kFormats)) {
        return usageError(
            badValue(QStringLiteral("format"), fmt,
                     QStringLiteral("text, json, summary, lines, csv, html, xlsx or pdf")));
    }
    result.format = known->second;
    // Derived from the format, so it has to follow the lookup above.
    result.options.placesAhead = reports::showsPlaces(result.format);

    result.output = parser.value(command.output);
    if (parser.isSet(command.output) && result.output.isEmpty()) {
        return usageError(QStringLiteral("empty file name for --output"));
    }
    // "-" counts as no file here, just like a missing --output, because the content of these
    // formats is not meant for a terminal.
    if (reports::isBinary(result.format) &&
        (result.output.isEmpty() || result.output == QLatin1String("-"))) {
        return usageError(
            QStringLiteral("--format %1 writes a file, never a terminal: give --output FILE")
                .arg(fmt));
    }

    const QString csvSeparator = parser.value(command.csvSeparator);
    if (csvSeparator == QLatin1String("tab")) {
        // The word "tab" is tested first, as it is the one accepted value longer than a character.
        // The 0x80 test must come before the cast to char, which would drop the high byte: U+012C
        // would turn into 0x2C, a comma, and pass. An empty value fails the size test before
        // front() is reached.
        result.csv.separator = '\t';
    } else if (csvSeparator.size() == 1 && csvSeparator.front().unicode() < 0x80 &&
               reports::isCsvSeparator(static_cast<char>(csvSeparator.front().unicode()))) {
        result.csv.separator = static_cast<char>(csvSeparator.front().unicode());
    } else {
        return usageError(badValue(QStringLiteral("csv-separator"), csvSeparator,
                                   QStringLiteral("one ASCII punctuation character or \"tab\"")));
    }

    // Without the option recordingLength is left as it was, so there is no default length to check
    // against.
    if (parser.isSet(command.length)) {
        const QString text = parser.value(command.length);
        result.recordingLength = parseDuration(text.toStdString());
        if (!result.recordingLength) {
            return usageError(
                badValue(QStringLiteral("length"), text, QStringLiteral("a time, HH:MM:SS")));
        }
    }

    const auto encoding = files::encodingFromName(parser.value(command.encoding).toStdString());
    if (!encoding) {
        return usageError(badValue(
            QStringLiteral("encoding"), parser.value(command.encoding),
            QStringLiteral(
                "auto, utf-8, utf-16, utf-16le, utf-16be, windows-1251, koi8-r or cp866")));
    }
    result.encoding = *encoding;

    result.fix = parser.isSet(command.fix);
    result.inPlace = parser.isSet(command.inPlace);
    // The combinations are refused here, before any file is named to the caller, so a
    // contradictory command never gets as far as writing.
    if (result.inPlace && !result.fix) {
        return usageError(QStringLiteral("--in-place goes with --fix"));
    }
    // Asks isSet() and not the value, because the value is "text" even when --format was not given
    // and would clash with every --fix.
    if (result.fix && parser.isSet(command.format)) {
        return usageError(QStringLiteral("--fix prints a diff, not a --format"));
    }
    if (result.inPlace && parser.isSet(command.output)) {
        return usageError(QStringLiteral("--in-place writes the files themselves, not --output"));
    }
    if (kinds) {
        // A given list replaces the default kinds instead of adding to them. Without a list this
        // block is skipped and the defaults stay.
        result.fixKinds = FixKinds{};
        for (const QString& name : kinds->split(QLatin1Char(','))) {
            // Spaces around a name are dropped, so "quotes, dash" in one quoted argument works.
            const auto kind = fixKindFromName(name.trimmed().toStdString());
            if (!kind) {
                return usageError(badValue(
                    QStringLiteral("fix"), name,
                    QStringLiteral("double-space, space-before-break, space-before-mark, quotes, "
                                   "dash or timecode-format")));
            }
            withKind(result.fixKinds, *kind);
        }
    }
    result.spelling = parser.isSet(command.spelling);
    result.words = parser.value(command.words);
    if (parser.isSet(command.words) && !result.spelling) {
        return usageError(QStringLiteral("--words needs --spelling"));
    }
    if (parser.isSet(command.words) && result.words.isEmpty()) {
        return usageError(QStringLiteral("empty file name for --words"));
    }

    result.accepted = parser.value(command.accepted);
    if (parser.isSet(command.accepted) && result.accepted.isEmpty()) {
        return usageError(QStringLiteral("empty file name for --accepted"));
    }

    if (parser.isSet(command.checks)) {
        // Hides the outer kinds, which belongs to --fix; inside this block the name means the
        // --checks list.
        const QString kinds = parser.value(command.checks);
        for (const QString& kind : kinds.split(QLatin1Char(','))) {
            const std::string name = kind.trimmed().toStdString();
            const auto extra = extraKindFromName(name);
            // Tested before the failed lookup is reported, since "all" stands for the whole set
            // and not for one kind. The flags are only ever switched on, so repeats and order do
            // not matter: "typo,all" equals "all". A new kind needs a flag here as well as a case
            // in the switch.
            if (name == "all") {
                result.checks.typo = result.checks.density = result.checks.otherForm = true;
            } else if (!extra) {
                return usageError(badValue(QStringLiteral("checks"), kind,
                                           QStringLiteral("typo, density, other-form or all")));
            } else {
                switch (*extra) {
                    case ExtraKind::Typo:
                        result.checks.typo = true;
                        break;
                    case ExtraKind::Density:
                        result.checks.density = true;
                        break;
                    case ExtraKind::OtherForm:
                        result.checks.otherForm = true;
                        break;
                }
            }
        }
    }
    // Both density limits share one check. Each tuple points to the option and to the field it
    // fills, so the number lands directly in result.checks.limits; they are checked even when
    // density was not asked for.
    for (const auto& [option, name, limit] :
         {std::tuple{&command.maxCps, "max-cps", &result.checks.limits.maxCps},
          std::tuple{&command.minCps, "min-cps", &result.checks.limits.minCps}}) {
        bool ok = false;
        const QString value = parser.value(*option);
        *limit = value.toDouble(&ok);
        // Written as a negated >= so that NaN, which compares false with everything, is refused
        // along with negative numbers. Infinity is stopped by the upper bound; 0 is accepted.
        if (!ok || !(*limit >= 0) || *limit > 1e9) {
            return usageError(badValue(QLatin1String(name), value,
                                       QStringLiteral("a number of characters a second")));
        }
    }
    const QString rate = parser.value(command.fps);
    bool rateOk = false;
    result.options.fps = rate.toInt(&rateOk);
    // toInt() gives 0 for text that is no number, so rateOk is asked first. The rate is checked
    // with or without --frames.
    if (!rateOk || !isFrameRate(result.options.fps)) {
        return usageError(
            badValue(QStringLiteral("fps"), rate, QStringLiteral("24, 25, 30, 50 or 60")));
    }

    const QString size = parser.value(command.maxSize);
    if (!parseSize(size, result.maxSize)) {
        return usageError(badValue(QStringLiteral("max-size"), size,
                                   QStringLiteral("a number of bytes, or of K, M or G")));
    }

    // Checked last, so a bad option is reported ahead of a missing FILE. The names are passed on
    // as typed, "-" included, without a look at whether they exist.
    result.files = parser.positionalArguments();
    if (result.files.isEmpty()) {
        return usageError(QStringLiteral("no FILE given"));
    }
    return result;
}

}  // namespace tavrik::cli
