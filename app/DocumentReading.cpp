#include "DocumentReading.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <optional>
#include <utility>

#include "Document.h"

namespace tavrik::app {

OpenError::OpenError(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace {

QTextCharFormat charFormat(const files::CharFormat& format) {
    QTextCharFormat out;
    if (format.bold) {
        out.setFontWeight(QFont::Bold);
    }
    if (format.italic) {
        out.setFontItalic(true);
    }
    if (format.underline) {
        out.setFontUnderline(true);
    }
    if (format.color) {
        out.setForeground(QColor::fromRgb(static_cast<QRgb>(*format.color)));
    }
    if (format.pointSize > 0) {
        out.setFontPointSize(format.pointSize);
    }
    if (!format.family.isEmpty()) {
        out.setFontFamilies({format.family});
    }
    return out;
}

QString failure(const QString& path, const files::ReadError& error) {
    const QString name = QDir::toNativeSeparators(path);
    switch (error.kind) {
        case files::ReadFailure::OldFormat:
            return QStringLiteral(
                       "Файл «%1» сохранён в формате .doc или .rtf, которого Tavrik не "
                       "читает. Сохраните его как .docx или .odt и откройте снова")
                .arg(name);
        case files::ReadFailure::Damaged:
            return QStringLiteral("Файл «%1» повреждён (%2)").arg(name, error.message);
        case files::ReadFailure::TooLarge:
            return QStringLiteral("Файл «%1» распаковывается в слишком большой объём (%2)")
                .arg(name, error.message);
        case files::ReadFailure::Changed:
            return QStringLiteral("Файл «%1» изменился, пока его читали; откройте его снова")
                .arg(name);
        case files::ReadFailure::CannotRead:
        case files::ReadFailure::NotUtf8:
            break;
    }
    return QStringLiteral("Не удалось открыть файл «%1» (%2)").arg(name, error.message);
}

}  // namespace

OpenedText readDocumentFile(const QString& path) {
    files::ReadError error;
    std::optional<files::Document> document = files::readDocument(path, {}, error);
    if (!document) {
        throw OpenError(failure(path, error));
    }
    OpenedText opened;
    opened.text = std::move(document->text);
    opened.runs.reserve(document->runs.size());
    const files::CharFormat* previous = nullptr;
    for (const files::FormatRun& run : document->runs) {
        // One format object for runs of one format: shared, it compares
        // and hashes at once.
        opened.runs.push_back({run.offset, run.length,
                               previous != nullptr && *previous == run.format
                                   ? opened.runs.back().format
                                   : charFormat(run.format)});
        previous = &run.format;
    }
    opened.windows1251 = document->kind == files::DocumentKind::Text &&
                         document->encoding == files::TextEncoding::Windows1251;
    opened.warnings = std::move(document->warnings);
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
    const QString text = documentText(opened.text, opened.runs.empty() ? nullptr : &dropped);
    QTextCursor cursor(document.get());
    cursor.setBlockCharFormat(base);
    if (opened.runs.empty()) {
        cursor.insertText(text, base);
    } else {
        // The text goes in piece by piece, each in its format, always at the
        // end: cheaper than formatting stretches of a text already in place,
        // which splits its fragments and looks each position up.
        const auto toDocument = [&](qsizetype at) {
            const auto before = std::lower_bound(dropped.begin(), dropped.end(), at);
            return std::clamp<qsizetype>(at - (before - dropped.begin()), 0, text.size());
        };
        // One edit block: the document tells of its change once, at its
        // end, not after every piece.
        cursor.beginEditBlock();
        qsizetype done = 0;
        const auto insert = [&](qsizetype to, const QTextCharFormat& format) {
            if (to > done) {
                cursor.insertText(text.mid(done, to - done), format);
                done = to;
            }
        };
        // Runs of one format share one merged format (and the hash the
        // document's format table computes of it).
        QTextCharFormat runFormat;
        QTextCharFormat merged = base;
        for (const CharacterRun& run : opened.runs) {
            const qsizetype from = std::max(done, toDocument(run.start));
            const qsizetype to = std::max(from, toDocument(run.start + run.length));
            insert(from, base);
            if (!(run.format == runFormat)) {
                runFormat = run.format;
                merged = base;
                merged.merge(run.format);
            }
            insert(to, merged);
        }
        insert(text.size(), base);
        cursor.endEditBlock();
    }
    document->setUndoRedoEnabled(true);
    return document;
}

}  // namespace tavrik::app
