// Subtitles (.srt, .vtt) read as a transcript: each cue one paragraph,
// "HH:MM:SS text" with the cue's start time, its lines joined by a space,
// markup removed. A block that is not a cue is kept as text and said.
#include "SubtitleReader.h"

#include <QRegularExpression>
#include <QStringList>

#include <array>
#include <optional>

#include "DocumentBuilder.h"
#include "FileTypes.h"

namespace tavrik::files {

namespace {

// "00:01:02,500 --> ..." (SubRip) or "01:02.500 --> ..." (WebVTT): the
// start's hours, minutes and seconds; nullopt for any other line.
std::optional<std::array<int, 3>> cueStart(const QString& line) {
    static const QRegularExpression timing(QStringLiteral(
        "^\\s*(?:(\\d+):)?(\\d{1,2}):(\\d{1,2})(?:[,.]\\d{1,3})?\\s*-->\\s*(?:\\d+:)?\\d{1,2}:"
        "\\d{1,2}(?:[,.]\\d{1,3})?"));
    const auto match = timing.match(line);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return std::array<int, 3>{match.captured(1).toInt(), match.captured(2).toInt(),
                              match.captured(3).toInt()};
}

// A cue's text without its markup: tags (<i>, <font ...>, <c.yellow>,
// <00:01.000>) and override blocks ({\an8}), with the few character
// references subtitles use.
QString plainCueText(QString text) {
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression override(QStringLiteral("\\{\\\\[^}]*\\}"));
    text.remove(tag);
    text.remove(override);
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral("\u00A0"));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text.trimmed();
}

}  // namespace

bool isSubtitleName(std::string_view name) {
    return fileTypeOf(name) == FileType::Subtitles;
}

std::optional<Document> readSubtitles(std::string_view bytes, std::string_view name,
                                      const ReadOptions& options, ReadError& error) {
    Document document;
    document.kind = DocumentKind::Subtitles;
    DecodeReport report;
    std::string storage;
    const auto decoded = decodeText(bytes, options.encoding, storage, report);
    if (!decoded) {
        error = {ReadFailure::NotUtf8, QStringLiteral("not valid UTF-8")};
        return std::nullopt;
    }
    document.encoding = report.encoding;
    const QString fileName = QString::fromUtf8(name.data(), qsizetype(name.size()));
    if (report.hasWarning()) {
        document.warnings.append(QString::fromStdString(warningMessage(name, report)));
    }
    const QStringList lines = QString::fromUtf8(decoded->data(), qsizetype(decoded->size()))
                                  .split(QStringLiteral("\r\n"));
    DocumentBuilder out(options);
    const QChar separator = QLatin1Char(options.separator);
    qsizetype i = 0;
    if (!lines.isEmpty() && lines[0].startsWith(QStringLiteral("WEBVTT"))) {
        while (i < lines.size() && !lines[i].trimmed().isEmpty()) {
            ++i;  // the header
        }
    }
    QStringList malformed;
    while (i < lines.size()) {
        if (lines[i].trimmed().isEmpty()) {
            ++i;
            continue;
        }
        // One block: the lines up to a blank one.
        const qsizetype first = i;
        QStringList block;
        while (i < lines.size() && !lines[i].trimmed().isEmpty()) {
            block.append(lines[i++]);
        }
        if (block[0].startsWith(QStringLiteral("NOTE")) ||
            block[0].startsWith(QStringLiteral("STYLE")) ||
            block[0].startsWith(QStringLiteral("REGION"))) {
            continue;  // WebVTT comments and settings
        }
        // A number or an identifier may come before the timing line.
        qsizetype timingLine = -1;
        std::optional<std::array<int, 3>> start;
        for (qsizetype k = 0; k < std::min<qsizetype>(2, block.size()) && !start; ++k) {
            start = cueStart(block[k]);
            timingLine = k;
        }
        QStringList text;
        for (qsizetype k = start ? timingLine + 1 : 0; k < block.size(); ++k) {
            const QString plain = plainCueText(block[k]);
            if (!plain.isEmpty()) {
                text.append(plain);
            }
        }
        out.startParagraph();
        if (!start) {
            malformed.append(QString::number(first + 1));
            out.append(text.join(u' '), CharFormat{});
            continue;
        }
        QString timecode;
        for (const int part : *start) {
            if (!timecode.isEmpty()) {
                timecode += separator;
            }
            timecode += QString::number(part).rightJustified(2, u'0');
        }
        out.append(text.isEmpty() ? timecode : timecode + u' ' + text.join(u' '), CharFormat{});
    }
    if (!malformed.isEmpty()) {
        document.warnings.append(
            QStringLiteral("%1: %2 not a subtitle cue (no timing line); kept as text: line %3")
                .arg(fileName,
                     malformed.size() == 1 ? QStringLiteral("a block is")
                                           : QStringLiteral("%1 blocks are").arg(malformed.size()),
                     malformed.join(QStringLiteral(", "))));
    }
    out.finish(document);
    return document;
}

}  // namespace tavrik::files
