/*
 * Turns a QTextDocument into the bytes of a .docx without touching the disk. docxDocumentXml()
 * streams the text as XML, block by block and then fragment by fragment, and docxBytes() zips that
 * XML with two constant parts. The zip is built in a libzip memory source: the archive writes into
 * it on closing, and the same source is then opened again and read out. A failing libzip step
 * leaves as SaveError through zipFailed(), while the two deleters free what is still held.
 */
#include "DocxWriter.h"

#include <zip.h>

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QStringList>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFragment>
#include <QXmlStreamWriter>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "DocumentWriter.h"

namespace tavrik::documents {

namespace {

// The stream writer finds the prefix by this URI, so elements and attributes written with it come
// out as w:... once docxDocumentXml() has bound the prefix.
const QString kW = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");

// The Override names the main part's own type; without it word/document.xml would fall under the
// plain application/xml default of its extension.
const char kContentTypes[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(</Types>)";

// The Target must stay equal to the member name used in docxBytes(), since a consumer finds the
// main part through this relationship.
const char kRootRelationships[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
    R"(</Relationships>)";

// XML 1.0 cannot hold control characters other than tab, CR and LF, nor
// U+FFFE/U+FFFF; U+FFFC stands for an object (an image) that is not written.
bool writable(char16_t c) {
    // CR and LF fall below 0x20, so they are dropped although XML allows them. Surrogates pass one
    // by one, which keeps a character beyond U+FFFF whole as its two halves.
    return (c >= 0x20 || c == u'\t') && c != 0xFFFC && c != 0xFFFE && c != 0xFFFF;
}

// Collects the properties first and writes afterwards, so a run without any gets no empty w:rPr.
// What the format does not set is left out and stays with the defaults of the consumer.
void writeRunProperties(QXmlStreamWriter& xml, const QTextCharFormat& format) {
    QStringList families;
    if (format.hasProperty(QTextFormat::FontFamilies)) {
        families = format.fontFamilies().toStringList();
    }
    // Weight becomes a plain on or off: DemiBold and heavier count as bold, Medium does not.
    const bool bold =
        format.hasProperty(QTextFormat::FontWeight) && format.fontWeight() >= QFont::DemiBold;
    const bool italic = format.fontItalic();
    const bool underline = format.fontUnderline();
    QColor colour;
    // A NoBrush foreground leaves the colour invalid, and an invalid colour writes no w:color.
    if (format.hasProperty(QTextFormat::ForegroundBrush) &&
        format.foreground().style() != Qt::NoBrush) {
        colour = format.foreground().color();
    }
    const double points =
        format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : 0.0;
    // Half points are rounded to a whole number: 10.5 pt gives 21, and 10.3 pt gives 20.6 and so
    // 21 too. A font sized in pixels has no point size, stays 0 and writes no size.
    const int halfPoints = points > 0 ? static_cast<int>(std::lround(points * 2)) : 0;

    if (families.isEmpty() && !bold && !italic && !underline && !colour.isValid() &&
        halfPoints <= 0) {
        return;
    }
    // The order of the children is the schema's.
    xml.writeStartElement(kW, QStringLiteral("rPr"));
    if (!families.isEmpty()) {
        xml.writeEmptyElement(kW, QStringLiteral("rFonts"));
        // The first family goes to all four script slots, so the font does not change with the
        // script of a character; the fallback families are not written.
        for (const char* slot : {"ascii", "hAnsi", "cs", "eastAsia"}) {
            xml.writeAttribute(kW, QString::fromLatin1(slot), families.first());
        }
    }
    if (bold) {
        xml.writeEmptyElement(kW, QStringLiteral("b"));
    }
    if (italic) {
        xml.writeEmptyElement(kW, QStringLiteral("i"));
    }
    if (colour.isValid()) {
        xml.writeEmptyElement(kW, QStringLiteral("color"));
        // name() gives "#1f4e79", which becomes "1F4E79": the attribute takes the digits without
        // the hash. Alpha is lost.
        xml.writeAttribute(kW, QStringLiteral("val"), colour.name().mid(1).toUpper());
    }
    if (halfPoints > 0) {
        xml.writeEmptyElement(kW, QStringLiteral("sz"));
        xml.writeAttribute(kW, QStringLiteral("val"), QString::number(halfPoints));
        // Complex scripts take their size from this element rather than from w:sz.
        xml.writeEmptyElement(kW, QStringLiteral("szCs"));
        xml.writeAttribute(kW, QStringLiteral("val"), QString::number(halfPoints));
    }
    if (underline) {
        xml.writeEmptyElement(kW, QStringLiteral("u"));
        xml.writeAttribute(kW, QStringLiteral("val"), QStringLiteral("single"));
    }
    xml.writeEndElement();
}

// One fragment of equal format: w:r with its text, tabs and breaks.
void writeRun(QXmlStreamWriter& xml, const QTextCharFormat& format, QStringView text) {
    xml.writeStartElement(kW, QStringLiteral("r"));
    writeRunProperties(xml, format);
    // Gathers the characters between tabs and breaks, so "a\tb" becomes w:t, w:tab, w:t inside one
    // run.
    QString pending;
    const auto flush = [&] {
        if (pending.isEmpty()) {
            return;
        }
        xml.writeStartElement(kW, QStringLiteral("t"));
        xml.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        xml.writeCharacters(pending);
        xml.writeEndElement();
        pending.clear();
    };
    for (const QChar c : text) {
        // Tab and line separator are tested before writable(), which would let both through as
        // plain text.
        if (c == u'\t') {
            flush();
            xml.writeEmptyElement(kW, QStringLiteral("tab"));
        } else if (c == QChar::LineSeparator) {
            flush();
            xml.writeEmptyElement(kW, QStringLiteral("br"));
        } else if (writable(c.unicode())) {
            pending.append(c);
        }
    }
    flush();
    xml.writeEndElement();
}

// Runs on the failure paths alone: zip_discard() drops the unwritten changes and frees the
// archive, and after a successful close the pointer has been released.
struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

// Gives up one reference; libzip counts them, so the archive's own reference is not affected.
struct SourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

// The message is copied into a QString before the throw unwinds, while the archive or source that
// owns the error still exists.
[[noreturn]] void zipFailed(const char* what, zip_error_t* error) {
    throw SaveError(
        QStringLiteral("не удалось собрать документ .docx (%1: %2)")
            .arg(QString::fromLatin1(what), QString::fromUtf8(zip_error_strerror(error))));
}

}  // namespace

// Walks the blocks in document order; an empty block still gives its w:p, so blank lines survive.
QByteArray docxDocumentXml(const QTextDocument& document) {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    xml.writeNamespace(kW, QStringLiteral("w"));
    xml.writeStartElement(kW, QStringLiteral("document"));
    xml.writeStartElement(kW, QStringLiteral("body"));
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        xml.writeStartElement(kW, QStringLiteral("p"));
        const QString text = block.text();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) {
                continue;
            }
            // Fragment positions count from the start of the document, the text from the start of
            // the block: a fragment at 14 in a block at 10 begins at character 4.
            const int from = fragment.position() - block.position();
            writeRun(xml, fragment.charFormat(), QStringView(text).mid(from, fragment.length()));
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();  // body
    xml.writeEndElement();  // document
    xml.writeEndDocument();
    return out;
}

QByteArray docxBytes(const QTextDocument& document) {
    const QByteArray body = docxDocumentXml(document);
    const std::pair<const char*, QByteArray> members[] = {
        {"[Content_Types].xml", QByteArray(kContentTypes)},
        {"_rels/.rels", QByteArray(kRootRelationships)},
        {"word/document.xml", body},
    };

    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, SourceFree> buffer(
        zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer) {
        zipFailed("buffer", &error);
    }
    // ZIP_TRUNCATE starts an empty archive instead of reading the still empty buffer as a zip. On
    // success the archive takes over the reference it is given.
    std::unique_ptr<zip_t, ZipCloser> archive(
        zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error));
    if (!archive) {
        zipFailed("open", &error);
    }
    zip_source_keep(buffer.get());  // the archive takes a reference; we keep ours to read it back

    for (const auto& [name, bytes] : members) {
        // The bytes live until zip_close() below has read them.
        zip_source_t* member = zip_source_buffer(archive.get(), bytes.constData(),
                                                 static_cast<zip_uint64_t>(bytes.size()), 0);
        if (member == nullptr) {
            zipFailed(name, zip_get_error(archive.get()));
        }
        // On success the archive owns the member; on failure it is still ours, hence the free
        // below.
        if (zip_file_add(archive.get(), name, member, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(member);
            zipFailed(name, zip_get_error(archive.get()));
        }
    }
    // The members are compressed and written here. A failed close leaves the archive open, and its
    // deleter then discards it.
    if (zip_close(archive.get()) < 0) {
        zipFailed("close", zip_get_error(archive.get()));
    }
    (void)archive.release();  // closed: freed by zip_close

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(buffer.get(), &stat) < 0 || zip_source_open(buffer.get()) < 0) {
        zipFailed("read", zip_source_error(buffer.get()));
    }
    // Left uninitialised because the read must fill it all; a short read or an error (-1) fails
    // the length check below.
    QByteArray out(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
    const zip_int64_t read =
        zip_source_read(buffer.get(), out.data(), static_cast<zip_uint64_t>(out.size()));
    zip_source_close(buffer.get());
    if (read != static_cast<zip_int64_t>(out.size())) {
        zipFailed("read", zip_source_error(buffer.get()));
    }
    return out;
}

}  // namespace tavrik::documents
