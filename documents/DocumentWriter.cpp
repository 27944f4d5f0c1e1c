/*
 * Turns a text document into the bytes of a chosen file format and saves them. documentBytes picks
 * the conversion: the text formats go through documentPlainText, DOCX through docxBytes, and ODF
 * and HTML through Qt's own writer. saveDocument builds the whole output in memory before
 * saveBytes hands it to writeFileSafely, so a failed conversion never reaches the target path.
 * Failures raised here travel as SaveError, and saveDocument adds the path to those from the
 * conversion.
 */
#include "DocumentWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <memory>
#include <vector>

#include "DocxWriter.h"
#include "FileTypes.h"
#include "SafeFile.h"
#include "TextEncoding1251.h"

namespace tavrik::documents {

// The message is held as UTF-8, which is why saveDocument reads what() back with fromUtf8.
SaveError::SaveError(const QString& message) : std::runtime_error(message.toStdString()) {}

SaveFormat formatForFileName(const QString& fileName) {
    // Only the last path component is examined. A name with no recognised type counts as text and
    // so becomes UTF-8; Windows-1251 is never chosen from a name.
    switch (files::fileTypeOf(QFileInfo(fileName).fileName()).value_or(files::FileType::Text)) {
        case files::FileType::Docx:
            return SaveFormat::Docx;
        case files::FileType::Odt:
            return SaveFormat::Odt;
        case files::FileType::Html:
            return SaveFormat::Html;
        default:
            return SaveFormat::TextUtf8;
    }
}

QString documentPlainText(const QTextDocument& document) {
    QString text;
    // characterCount allows one unit for each block's separator; blockCount adds the second unit
    // that CRLF needs.
    text.reserve(document.characterCount() + document.blockCount());
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin()) {
            text += QStringLiteral("\r\n");
        }
        const QString line = block.text();
        qsizetype from = 0;
        // A line separator inside a block also becomes CRLF. With "ab", U+2028, "c", the separator
        // is found at 2, "ab" and CRLF are appended, from becomes 3, and the tail after the loop
        // adds "c".
        for (qsizetype at = line.indexOf(QChar::LineSeparator); at >= 0;
             at = line.indexOf(QChar::LineSeparator, from)) {
            text += QStringView(line).mid(from, at - from);
            text += QStringLiteral("\r\n");
            from = at + 1;
        }
        text += QStringView(line).mid(from);
    }
    return text;
}

// Each block break is one unit and line separators stay as they are, so an index into the result
// is also a position in the document: for blocks "ab" and "c", 'c' is at 3 in both.
QString documentParagraphText(const QTextDocument& document) {
    QString text;
    text.reserve(document.characterCount());
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin()) {
            text += u'\n';
        }
        text += block.text();
    }
    return text;
}

namespace {

QByteArray qtWriterBytes(const QTextDocument& document, const QByteArray& format) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QTextDocumentWriter writer(&buffer, format);
    if (!writer.write(&document)) {
        throw SaveError(QStringLiteral("не удалось записать документ в формате %1")
                            .arg(QString::fromLatin1(format)));
    }
    return out;
}

// Qt's ODF writer names the font of a run by the single-family property
// only, and writes "Sans" for a run without it; the editor's formats carry
// the family list instead. A copy of the document with that property set on
// every run (to the run's first family, else the document's font) keeps the
// font on the way out.
std::unique_ptr<QTextDocument> withSingleFamilies(const QTextDocument& document) {
    struct Span {
        int from;
        int to;
        QString family;
    };
    std::vector<Span> spans;
    const QString base = document.defaultFont().family();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            // Runs that already name a single family keep it.
            if (!format.hasProperty(QTextFormat::FontFamily)) {
                spans.push_back({fragment.position(), fragment.position() + fragment.length(),
                                 format.fontFamilies().toStringList().value(0, base)});
            }
        }
    }
    // The spans were measured on the original but fit the clone, and merging a format changes no
    // text length, so later spans stay valid.
    std::unique_ptr<QTextDocument> copy(document.clone());
    copy->setUndoRedoEnabled(false);
    QTextCursor cursor(copy.get());
    for (const Span& span : spans) {
        QTextCharFormat family;
        family.setProperty(QTextFormat::FontFamily, span.family);
        cursor.setPosition(span.from);
        cursor.setPosition(span.to, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(family);
    }
    return copy;
}

// The code is padded to at least four hex digits: 0x416 gives U+0416, while 0x1F600 keeps its
// five.
QString characterName(char32_t c) {
    return QStringLiteral("«%1» (U+%2)")
        .arg(QString::fromUcs4(&c, 1),
             QString::number(static_cast<uint>(c), 16).toUpper().rightJustified(4, u'0'));
}

}  // namespace

QByteArray documentBytes(const QTextDocument& document, SaveFormat format) {
    switch (format) {
        case SaveFormat::TextUtf8:
            return documentPlainText(document).toUtf8();
        case SaveFormat::TextWindows1251: {
            const QString text = documentPlainText(document);
            // Checked before encoding, so the user learns the exact place of the first character
            // that does not fit.
            if (const auto unfit = firstUnfitCharacter(text)) {
                throw SaveError(
                    QStringLiteral("символ %1 в строке %2, позиции %3 не входит в кодировку "
                                   "Windows-1251; сохраните текст в UTF-8")
                        .arg(characterName(unfit->character))
                        .arg(unfit->line)
                        .arg(unfit->column));
            }
            return encodeWindows1251(text);
        }
        case SaveFormat::Docx:
            return docxBytes(document);
        case SaveFormat::Odt:
            return qtWriterBytes(*withSingleFamilies(document), "odf");
        case SaveFormat::Html:
            return qtWriterBytes(document, "html");
    }
    return {};
}

namespace {

// Both values go into one arg call, so a "%2" within the path is kept literally instead of being
// replaced by the reason.
SaveError saveFailed(const QString& path, const QString& why) {
    return SaveError(QStringLiteral("Не удалось сохранить файл «%1»: %2")
                         .arg(QDir::toNativeSeparators(path), why));
}

}  // namespace

void saveDocument(const QTextDocument& document, const QString& path, SaveFormat format) {
    QByteArray bytes;
    try {
        bytes = documentBytes(document, format);
    } catch (const SaveError& error) {
        throw saveFailed(path, QString::fromUtf8(error.what()));
    }
    saveBytes(bytes, path);
}

void saveBytes(const QByteArray& bytes, const QString& path) {
    QString why;
    if (!files::writeFileSafely(path, bytes, why)) {
        throw saveFailed(path, why);
    }
}

}  // namespace tavrik::documents
