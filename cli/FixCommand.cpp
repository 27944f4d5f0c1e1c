/*
 * Finds the corrections of each named file and either prints them as a unified diff or writes them
 * back. fixFiles() opens one output for the whole run and hands it to fixFile() file by file, so a
 * file that fails is reported on stderr and the next ones are still handled. For plain text the
 * fixes are found on the decoded text, then carried over to the file's own bytes, which the diff
 * and the rewriting both use. Other documents have only their extracted text diffed.
 */
#include "FixCommand.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <string_view>
#include <utility>

#include <QFile>

#include "Document.h"
#include "FileReader.h"
#include "Output.h"
#include "SafeFile.h"
#include "TextDecoding.h"
#include "TextRewrite.h"
#include "UnifiedDiff.h"
#include "tavrik/fixes.h"

namespace tavrik::cli {

namespace {

// Ordered by gravity, because fixFiles() keeps the highest with std::max: files that give 1, 2 and
// 0 end in 2.
enum : int { kNothing = 0, kFixed = 1, kTrouble = 2 };

int fail(std::string_view name, const QString& message) {
    // The length is passed along because a string_view need not end in a null byte.
    std::fprintf(stderr, "tavrik-check: %.*s: %s\n", static_cast<int>(name.size()), name.data(),
                 message.toLocal8Bit().constData());
    return kTrouble;
}

// The engine's text in lines ending at LF, for the diff of a document.
std::string withLineFeeds(std::string_view text) {
    std::string out;
    // Each CR LF shrinks by one byte, so the result never outgrows this reservation.
    out.reserve(text.size());
    std::size_t begin = 0;
    // Only whole pairs change, a lone CR stays. For "a\r\nb" the loop appends "a" and LF and moves
    // `begin` to 3; the tail "b" follows after the loop.
    for (std::size_t pos; (pos = text.find("\r\n", begin)) != std::string_view::npos;
         begin = pos + 2) {
        out.append(text.substr(begin, pos - begin)).append("\n");
    }
    out.append(text.substr(begin));
    return out;
}

// Puts `bytes` in the file's place whole or not at all (SafeFile.h): with
// the file's mode, through a symbolic link to the file it names.
bool writeInPlace(const std::string& name, std::string_view bytes, QString& error) {
    const QString path = QFile::decodeName(QByteArray::fromStdString(name));
    return files::writeFileSafely(
        path, QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())), error);
}

}  // namespace

int fixFile(const std::string& name, const Invocation& invocation, reports::Output& out) {
    // Refused before the read below, so standard input is not consumed for nothing.
    if (invocation.inPlace && name == "-") {
        return fail(name, QStringLiteral("standard input cannot be corrected in place"));
    }
    files::FileContent content;
    QString error;
    files::ReadLimits limits;
    limits.streamLimit = invocation.maxSize;
    if (!content.read(name, error, limits)) {
        return fail(name, error);
    }
    const std::string_view bytes = content.bytes();
    files::ReadError readError;
    const auto kind = files::detectKind(bytes, name, readError);
    if (!kind) {
        return fail(name, readError.message);
    }
    // Declared out here because `text` can view into it, and must stay valid after the branch that
    // fills it.
    std::string storage;
    std::string_view text;
    files::TextEncoding encoding = files::TextEncoding::Utf8;
    if (*kind != files::DocumentKind::Text) {
        if (invocation.inPlace) {
            return fail(name, QStringLiteral("a document is not rewritten in place; "
                                             "open it in Tavrik and save it there"));
        }
        const auto document =
            files::readDocumentBytes(bytes, name, {invocation.encoding, false, {}}, readError);
        if (!document) {
            return fail(name, readError.message);
        }
        storage = document->text.toStdString();
        text = storage;
    } else {
        files::DecodeReport report;
        const auto decoded = files::decodeText(bytes, invocation.encoding, storage, report);
        if (!decoded) {
            return fail(name, QStringLiteral("not valid UTF-8 (try --encoding windows-1251)"));
        }
        text = *decoded;
        encoding = report.encoding;
        if (report.hasWarning()) {
            std::fprintf(stderr, "tavrik-check: warning: %s\n",
                         files::warningMessage(name, report).c_str());
        }
    }

    FixOptions options;
    options.kinds = invocation.fixKinds;
    options.separator = invocation.options.separator;
    options.frameNumbers = invocation.options.frameNumbers;
    options.places = false;
    // The typo comes from a check of the very text the corrections are made on.
    std::optional<CheckResult> check;
    const auto checked = [&](std::string_view checkedText) {
        if (hasKind(options.kinds, FixKind::Typo)) {
            check = runCheck(checkedText, invocation.options);
            // Points into `check` outside the lambda, which therefore lives through the
            // proposeFixes() call that follows.
            options.check = &*check;
        }
    };
    if (*kind != files::DocumentKind::Text) {
        // A document's text, in lines ending at LF as a diff shows them.
        const std::string lines = withLineFeeds(text);
        // The fixes' offsets count in `lines`, not in `text`, so the check, the proposals and the
        // diff all take this same string.
        checked(lines);
        const std::vector<Fix> fixes = proposeFixes(lines, options);
        if (fixes.empty()) {
            return kNothing;
        }
        writeUnifiedDiff(out, name, lines, fixes);
        return kFixed;
    }
    checked(text);
    std::vector<Fix> fixes = proposeFixes(text, options);
    if (fixes.empty()) {
        return kNothing;
    }
    std::string why;
    // Offsets in the decoded text need not match those in the file: three Cyrillic letters take
    // six bytes in UTF-8 but three in Windows-1251.
    const auto changes = files::fileChanges(bytes, encoding, text, std::move(fixes), why);
    if (!changes) {
        return fail(name, QString::fromStdString(why));
    }
    if (invocation.inPlace) {
        // Applied to the original bytes, so whatever no change touches keeps its exact form.
        const std::string corrected = applyFixes(bytes, *changes);
        return writeInPlace(name, corrected, error) ? kFixed : fail(name, error);
    }
    writeUnifiedDiff(out, name, bytes, *changes);
    return kFixed;
}

int fixFiles(const Invocation& invocation) {
    const QString& outputName = invocation.output;
    const bool toFile = !outputName.isEmpty() && outputName != QLatin1String("-");
    std::optional<files::SafeFile> file;
    // Declared after `file`, so an early return destroys it before the file it writes to.
    std::optional<reports::Output> out;
    auto outputFailed = [&outputName](const QString& why) {
        std::fprintf(stderr, "tavrik-check: %s: %s\n", outputName.toLocal8Bit().constData(),
                     why.toLocal8Bit().constData());
        return kTrouble;
    };
    if (toFile) {
        file.emplace(outputName);
        file->setWaitForReader(true);
        if (!file->open(QIODevice::WriteOnly)) {
            return outputFailed(file->errorString());
        }
        out.emplace(*file);
    } else {
        out.emplace(stdout);
    }
    int status = kNothing;
    for (const QString& argument : invocation.files) {
        const std::string name = files::nativeFileName(argument);
        // Starts as trouble, so when fixFile() throws, the handler only has to print the reason.
        int fileStatus = kTrouble;
        try {
            fileStatus = fixFile(name, invocation, *out);
        } catch (const std::exception& e) {
            fail(name, QString::fromLocal8Bit(e.what()));
        }
        status = std::max(status, fileStatus);
    }
    // Must come before the commit: buffered text has to reach the file first, and a failed write
    // returns with the file uncommitted.
    if (!out->flush()) {
        std::fprintf(stderr, "tavrik-check: cannot write the output\n");
        return kTrouble;
    }
    out.reset();
    if (file && !file->commit()) {
        return outputFailed(file->errorString());
    }
    return status;
}

}  // namespace tavrik::cli
