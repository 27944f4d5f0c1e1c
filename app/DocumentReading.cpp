#include "DocumentReading.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace tavrik::app {

OpenError::OpenError(const QString& message) : std::runtime_error(message.toStdString()) {}

OpenedText readDocumentFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw OpenError(QStringLiteral("Не удалось открыть файл «%1»: %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    OpenedText opened;
    opened.text = decoder.decode(bytes);
    if (opened.text.startsWith(QChar(0xFEFF))) {
        opened.text.remove(0, 1);
    }
    return opened;
}

namespace {

// Positions of the text with each CR LF (or lone CR) as one '\n': the
// document's positions. `dropped` gets the text positions of the CRs left out.
QString documentText(const QString& text, std::vector<qsizetype>* dropped) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            if (i + 1 < text.size() && text.at(i + 1) == u'\n') {
                if (dropped != nullptr) {
                    dropped->push_back(i);
                }
                continue;  // the LF that follows is the break
            }
            out.append(QLatin1Char('\n'));
            continue;
        }
        out.append(c);
    }
    return out;
}

}  // namespace

std::unique_ptr<QTextDocument> buildDocument(const OpenedText& opened,
                                             const QTextCharFormat& base) {
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    std::vector<qsizetype> dropped;  // positions of the CRs of CR LF, ascending
    {
        QTextCursor cursor(document.get());
        cursor.setBlockCharFormat(base);
        cursor.insertText(documentText(opened.text, opened.runs.empty() ? nullptr : &dropped),
                          base);
    }
    if (!opened.runs.empty()) {
        const auto toDocument = [&](qsizetype at) {
            const auto before = std::lower_bound(dropped.begin(), dropped.end(), at);
            return static_cast<int>(at - (before - dropped.begin()));
        };
        QTextCursor cursor(document.get());
        const int end = document->characterCount() - 1;
        for (const CharacterRun& run : opened.runs) {
            const int from = std::clamp(toDocument(run.start), 0, end);
            const int to = std::clamp(toDocument(run.start + run.length), from, end);
            if (to == from) {
                continue;
            }
            cursor.setPosition(from);
            cursor.setPosition(to, QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(run.format);
        }
    }
    document->setUndoRedoEnabled(true);
    return document;
}

}  // namespace tavrik::app
