/*
 * Converts a list of accepted findings to JSON text and back, and carries that text to and from
 * disk. Writing builds the whole text in memory before passing it to files::writeFileSafely.
 * Reading bounds the size first, then parses in steps: JSON syntax, the marker and the array, the
 * version, and finally each entry. Entries gather in a local list that replaces the caller's only
 * after the last one has passed. Key names are spelled out in both the writer and the parser and
 * must be changed together.
 */
#include "AcceptedFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "Output.h"
#include "Reports.h"
#include "SafeFile.h"
#include "TextDecoding.h"

namespace tavrik::reports {

namespace {

// The value of the "tavrik" key, by which the parser recognises its own files; with another value
// here, lists already saved would be refused.
constexpr std::string_view kMagic = "accepted";
// The parser accepts this number and lower ones and refuses higher ones, so raising it shuts out
// programs built with the older number.
constexpr int kVersion = 1;
// The file is read whole; a list of accepted findings is far smaller.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QString acceptedFilePath(const QString& documentPath) {
    return documentPath + QStringLiteral(".tavrik.json");
}

// Written by hand, not through QJsonDocument: its objects sort their keys,
// and a reader wants the kind first and the message last.
std::string acceptedJson(const AcceptedList& accepted) {
    std::string json;
    {
        // The inner block ends the life of `out` before `json` is returned, so whatever its
        // destructor may still do to the string happens in time.
        Output out(json);
        out << "{\n  \"tavrik\": ";
        writeJsonString(out, kMagic);
        out << ",\n  \"version\": " << static_cast<long long>(kVersion) << ",\n  \"accepted\": [";
        bool first = true;
        for (const AcceptedFinding& finding : accepted.entries()) {
            // The comma goes in front of every entry but the first, which leaves none after the
            // last, where JSON forbids it.
            out << (first ? "\n    {\n      \"kind\": " : ",\n    {\n      \"kind\": ");
            writeJsonString(out, files::validUtf8(finding.kind));
            out << ",\n      \"context\": ";
            writeJsonString(out, files::validUtf8(finding.context));
            out << ",\n      \"line\": " << static_cast<long long>(finding.line)
                << ",\n      \"message\": ";
            writeJsonString(out, files::validUtf8(finding.message));
            out << "\n    }";
            first = false;
        }
        // `first` is still true when the list had no entries; the bracket then closes on the same
        // line as "accepted": [].
        out << (first ? "]\n}\n" : "\n  ]\n}\n");
    }
    return json;
}

bool parseAcceptedJson(QByteArrayView bytes, AcceptedList& accepted, QString& error) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes.toByteArray(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = QStringLiteral("not JSON: %1 at byte %2")
                    .arg(parseError.errorString())
                    .arg(parseError.offset);
        return false;
    }
    // For JSON that is not an object this yields an empty one, so it may be called before
    // isObject() is tested.
    const QJsonObject root = document.object();
    if (!document.isObject() ||
        root.value(QStringLiteral("tavrik")).toString() != fromUtf8(kMagic) ||
        !root.value(QStringLiteral("accepted")).isArray()) {
        error = QStringLiteral("not a list of accepted findings");
        return false;
    }
    // A version that is missing or not a whole number reads as 0 and is accepted; with kVersion at
    // 1, a 2 is refused.
    if (root.value(QStringLiteral("version")).toInt(0) > kVersion) {
        error = QStringLiteral("written by a newer version (%1)")
                    .arg(root.value(QStringLiteral("version")).toInt());
        return false;
    }
    AcceptedList list;
    const QJsonArray entries = root.value(QStringLiteral("accepted")).toArray();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // An entry that is not an object becomes an empty one and fails the test for strings
        // below. One bad entry rejects the whole list, and the message counts entries from 1.
        const QJsonObject entry = entries.at(i).toObject();
        const QJsonValue kind = entry.value(QStringLiteral("kind"));
        const QJsonValue context = entry.value(QStringLiteral("context"));
        if (!kind.isString() || !context.isString()) {
            error = QStringLiteral("accepted finding %1 has no \"kind\" or \"context\"").arg(i + 1);
            return false;
        }
        AcceptedFinding finding;
        finding.kind = kind.toString().toStdString();
        finding.context = context.toString().toStdString();
        const double line = entry.value(QStringLiteral("line")).toDouble(0);
        // A missing, non-numeric or negative line becomes 0, and a fraction is cut off: 12.7 gives
        // 12. The entry is kept either way.
        finding.line = line > 0 ? static_cast<std::uint64_t>(line) : 0;
        finding.message = entry.value(QStringLiteral("message")).toString().toStdString();
        list.add(std::move(finding));
    }
    accepted = std::move(list);
    return true;
}

bool readAcceptedFile(const QString& path, AcceptedList& accepted, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    if (file.size() > kMaxFileSize) {
        error = QStringLiteral("too large for a list of accepted findings");
        return false;
    }
    // The size reported above may be out of date, or 0 for some special files, so the read is
    // bounded as well. Asking for one byte over the limit tells a file of exactly 67,108,864
    // bytes, which is accepted, from a longer one.
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (bytes.size() > kMaxFileSize) {
        error = QStringLiteral("too large for a list of accepted findings");
        return false;
    }
    return parseAcceptedJson(bytes, accepted, error);
}

bool writeAcceptedFile(const QString& path, const AcceptedList& accepted, QString& error) {
    const std::string json = acceptedJson(accepted);
    return files::writeFileSafely(
        path, QByteArrayView(json.data(), static_cast<qsizetype>(json.size())), error);
}

}  // namespace tavrik::reports
