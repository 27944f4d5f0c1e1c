// The .docx and .odt readers: the main XML part of the zip, walked with
// QXmlStreamReader, paragraphs into a DocumentBuilder.
#include "OfficeReaders.h"

#include <QHash>
#include <QXmlStreamReader>

#include <vector>

#include "DocumentBuilder.h"
#include "ZipArchive.h"

namespace tavrik::files {

namespace {

ReadError badXml(const char* part, const QXmlStreamReader& xml) {
    return {ReadFailure::Damaged, QStringLiteral("%1 is not well-formed XML (line %2: %3)")
                                      .arg(part)
                                      .arg(xml.lineNumber())
                                      .arg(xml.errorString())};
}

// Skips the current element with all it holds.
void skip(QXmlStreamReader& xml) {
    xml.skipCurrentElement();
}

// "#rrggbb" or "rrggbb" as 0xRRGGBB.
std::optional<std::uint32_t> hexColor(QStringView text) {
    if (text.startsWith(u'#')) {
        text = text.mid(1);
    }
    bool ok = false;
    const uint value = text.toUInt(&ok, 16);
    if (!ok || text.size() != 6) {
        return std::nullopt;
    }
    return value;
}

// The first family of a CSS font-family list, without its quotes.
QString cssFamily(QStringView families) {
    QString family = families.toString().section(u',', 0, 0).trimmed();
    family.remove(u'\'');
    family.remove(u'"');
    return family;
}

// ---------------------------------------------------------------- .docx

const QString kW = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");

// A w:b, w:i style toggle: on unless its w:val says off.
bool toggle(const QXmlStreamReader& xml) {
    const QStringView val = xml.attributes().value(kW, QStringLiteral("val"));
    return !(val == u"0" || val == u"false" || val == u"off" || val == u"none");
}

// Reads a w:rPr element (the reader on its start) into `format`.
void readRunProperties(QXmlStreamReader& xml, CharFormat& format) {
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        if (xml.namespaceUri() != kW) {
            skip(xml);
            continue;
        }
        const QStringView val = xml.attributes().value(kW, QStringLiteral("val"));
        if (name == u"b") {
            format.bold = toggle(xml);
        } else if (name == u"i") {
            format.italic = toggle(xml);
        } else if (name == u"u") {
            format.underline = toggle(xml);
        } else if (name == u"color") {
            format.color = hexColor(val);
        } else if (name == u"sz") {
            bool ok = false;
            const int halfPoints = val.toInt(&ok);
            if (ok && halfPoints > 0) {
                format.pointSize = halfPoints / 2.0;
            }
        } else if (name == u"rFonts") {
            for (const char* attribute : {"ascii", "hAnsi", "cs"}) {
                const QStringView family =
                    xml.attributes().value(kW, QString::fromLatin1(attribute));
                if (!family.isEmpty()) {
                    format.family = family.toString();
                    break;
                }
            }
        }
        skip(xml);
    }
}

class DocxReader {
  public:
    DocxReader(QXmlStreamReader& xml, DocumentBuilder& out, bool formats)
        : xml_(xml), out_(out), formats_(formats) {}

    void read() {
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (xml_.isStartElement() && xml_.namespaceUri() == kW && xml_.name() == u"body") {
                readContainer();
            }
        }
    }

  private:
    // Block content: paragraphs, tables, and the elements that hold them
    // (tracked insertions, content controls, custom XML).
    void readContainer() {
        while (xml_.readNextStartElement()) {
            const QStringView name = xml_.name();
            if (xml_.namespaceUri() != kW) {
                skip(xml_);
            } else if (name == u"p") {
                readParagraph();
            } else if (name == u"del" || name == u"moveFrom" || name == u"sectPr") {
                skip(xml_);
            } else {
                readContainer();  // tbl, tr, tc, sdt, sdtContent, ins, customXml ...
            }
        }
    }

    void readParagraph() {
        out_.startParagraph();
        readInline(CharFormat{});
    }

    // Paragraph content: runs, and what holds runs (hyperlinks, fields,
    // insertions, content controls).
    void readInline(const CharFormat& inherited) {
        while (xml_.readNextStartElement()) {
            const QStringView name = xml_.name();
            if (xml_.namespaceUri() != kW) {
                skip(xml_);  // drawings, math, alternate content
            } else if (name == u"r") {
                readRun(inherited);
            } else if (name == u"del" || name == u"moveFrom" || name == u"pPr" ||
                       name == u"commentRangeStart" || name == u"commentRangeEnd") {
                skip(xml_);
            } else {
                readInline(inherited);  // hyperlink, fldSimple, ins, moveTo, sdt, smartTag ...
            }
        }
    }

    void readRun(const CharFormat& inherited) {
        CharFormat format = inherited;
        while (xml_.readNextStartElement()) {
            const QStringView name = xml_.name();
            if (xml_.namespaceUri() != kW) {
                skip(xml_);
                continue;
            }
            if (name == u"rPr") {
                if (formats_) {
                    readRunProperties(xml_, format);
                } else {
                    skip(xml_);
                }
            } else if (name == u"t") {
                out_.append(xml_.readElementText(), format);
            } else if (name == u"tab") {
                out_.append(u'\t', format);
                skip(xml_);
            } else if (name == u"br" || name == u"cr") {
                out_.lineBreak();
                skip(xml_);
            } else if (name == u"noBreakHyphen") {
                out_.append(QChar(0x2011), format);
                skip(xml_);
            } else {
                skip(xml_);  // delText, instrText, fldChar, footnote references, drawings
            }
        }
    }

    QXmlStreamReader& xml_;
    DocumentBuilder& out_;
    bool formats_;
};

// ---------------------------------------------------------------- .odt

const QString kText = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString kOffice = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString kStyle = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
const QString kFo = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");
const QString kSvg = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0");
const QString kTable = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");

// Only what a style sets; applied over the format it is used in.
struct StyleFormat {
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    std::optional<std::uint32_t> color;
    double pointSize = 0;
    QString fontName;

    void applyTo(CharFormat& format, const QHash<QString, QString>& fonts) const {
        if (bold) {
            format.bold = *bold;
        }
        if (italic) {
            format.italic = *italic;
        }
        if (underline) {
            format.underline = *underline;
        }
        if (color) {
            format.color = color;
        }
        if (pointSize > 0) {
            format.pointSize = pointSize;
        }
        if (!fontName.isEmpty()) {
            format.family = fonts.value(fontName, fontName);
        }
    }
};

class OdtReader {
  public:
    OdtReader(QXmlStreamReader& xml, DocumentBuilder& out, bool formats)
        : xml_(xml), out_(out), formats_(formats) {}

    void read() {
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (!xml_.isStartElement()) {
                continue;
            }
            if (xml_.namespaceUri() == kOffice && xml_.name() == u"font-face-decls") {
                readFonts();
            } else if (xml_.namespaceUri() == kOffice && xml_.name() == u"automatic-styles") {
                readStyles();
            } else if (xml_.namespaceUri() == kOffice && xml_.name() == u"text") {
                readContainer();
            }
        }
    }

  private:
    void readFonts() {
        while (xml_.readNextStartElement()) {
            if (xml_.namespaceUri() == kStyle && xml_.name() == u"font-face") {
                QString family =
                    xml_.attributes().value(kSvg, QStringLiteral("font-family")).toString();
                family.remove(u'\'');
                fonts_.insert(xml_.attributes().value(kStyle, QStringLiteral("name")).toString(),
                              family);
            }
            skip(xml_);
        }
    }

    void readStyles() {
        while (xml_.readNextStartElement()) {
            if (xml_.namespaceUri() != kStyle || xml_.name() != u"style") {
                skip(xml_);
                continue;
            }
            const QString name = xml_.attributes().value(kStyle, QStringLiteral("name")).toString();
            StyleFormat style;
            while (xml_.readNextStartElement()) {
                if (xml_.namespaceUri() == kStyle && xml_.name() == u"text-properties") {
                    const QXmlStreamAttributes a = xml_.attributes();
                    if (a.hasAttribute(kFo, QStringLiteral("font-weight"))) {
                        style.bold = a.value(kFo, QStringLiteral("font-weight")) != u"normal";
                    }
                    if (a.hasAttribute(kFo, QStringLiteral("font-style"))) {
                        style.italic = a.value(kFo, QStringLiteral("font-style")) == u"italic";
                    }
                    if (a.hasAttribute(kStyle, QStringLiteral("text-underline-style"))) {
                        style.underline =
                            a.value(kStyle, QStringLiteral("text-underline-style")) != u"none";
                    }
                    style.color = hexColor(a.value(kFo, QStringLiteral("color")));
                    const QStringView size = a.value(kFo, QStringLiteral("font-size"));
                    if (size.endsWith(u"pt")) {
                        style.pointSize = size.chopped(2).toDouble();
                    }
                    style.fontName = a.value(kStyle, QStringLiteral("font-name")).toString();
                    if (style.fontName.isEmpty()) {
                        // A family named in place rather than through a font face.
                        style.fontName = cssFamily(a.value(kFo, QStringLiteral("font-family")));
                    }
                }
                skip(xml_);
            }
            styles_.insert(name, style);
        }
    }

    CharFormat styled(const CharFormat& base) const {
        CharFormat format = base;
        if (formats_) {
            const auto it = styles_.constFind(
                xml_.attributes().value(kText, QStringLiteral("style-name")).toString());
            if (it != styles_.constEnd()) {
                it->applyTo(format, fonts_);
            }
        }
        return format;
    }

    // Block content: paragraphs and headings, and what holds them (lists,
    // tables, sections).
    void readContainer() {
        while (xml_.readNextStartElement()) {
            const QStringView name = xml_.name();
            const QStringView ns = xml_.namespaceUri();
            if (ns == kText && (name == u"p" || name == u"h")) {
                out_.startParagraph();
                atParagraphStart_ = true;
                readInline(styled(CharFormat{}));
            } else if ((ns == kText && (name == u"tracked-changes" || name == u"note" ||
                                        name == u"sequence-decls")) ||
                       (ns == kOffice && (name == u"annotation" || name == u"forms")) ||
                       (ns == kTable && name == u"table-columns")) {
                skip(xml_);
            } else {
                readContainer();  // list, list-item, table, table-row, table-cell, section ...
            }
        }
    }

    // Character data collapses its white space to one space (text:s, text:tab
    // and text:line-break carry the exact ones), none at a paragraph start.
    void characters(QStringView text, const CharFormat& format) {
        QString collapsed;
        collapsed.reserve(text.size());
        for (const QChar c : text) {
            const bool white = c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
            if (!white) {
                collapsed += c;
                spaceBefore_ = false;
                atParagraphStart_ = false;
            } else if (!spaceBefore_ && !atParagraphStart_) {
                collapsed += u' ';
                spaceBefore_ = true;
            }
        }
        out_.append(collapsed, format);
    }

    void exact(QStringView text, const CharFormat& format) {
        out_.append(text, format);
        spaceBefore_ = false;
        atParagraphStart_ = false;
    }

    void readInline(const CharFormat& format) {
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (xml_.isEndElement()) {
                return;
            }
            if (xml_.isCharacters()) {
                characters(xml_.text(), format);
                continue;
            }
            if (!xml_.isStartElement()) {
                continue;
            }
            const QStringView name = xml_.name();
            const QStringView ns = xml_.namespaceUri();
            if (ns == kText && name == u"s") {
                bool ok = false;
                const int count = xml_.attributes().value(kText, QStringLiteral("c")).toInt(&ok);
                exact(QString(ok && count > 0 ? count : 1, u' '), format);
                skip(xml_);
            } else if (ns == kText && name == u"tab") {
                exact(u"\t", format);
                skip(xml_);
            } else if (ns == kText && name == u"line-break") {
                exact(u"\r\n", CharFormat{});
                skip(xml_);
            } else if (ns == kText && name == u"span") {
                readInline(styled(format));
            } else if ((ns == kText && (name == u"note" || name == u"tracked-changes")) ||
                       (ns == kOffice && name == u"annotation") ||
                       ns == u"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0") {
                skip(xml_);
            } else {
                readInline(format);  // links, fields (their results), bookmarks ...
            }
        }
    }

    QXmlStreamReader& xml_;
    DocumentBuilder& out_;
    bool formats_;
    bool spaceBefore_ = false;
    bool atParagraphStart_ = true;
    QHash<QString, QString> fonts_;
    QHash<QString, StyleFormat> styles_;
};

template <typename Reader>
bool readPart(const std::string& bytes, const char* part, const ReadOptions& options,
              Document& document, ReadError& error) {
    QXmlStreamReader xml(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())));
    DocumentBuilder builder(options.formats);
    Reader(xml, builder, options.formats).read();
    if (xml.hasError()) {
        error = badXml(part, xml);
        return false;
    }
    builder.finish(document);
    return true;
}

}  // namespace

bool isOdtMimetype(std::string_view mimetype) {
    return mimetype.starts_with("application/vnd.oasis.opendocument.text");
}

std::optional<Document> readDocx(const ZipArchive& zip, const ReadOptions& options,
                                 ReadError& error) {
    const auto bytes = zip.read("word/document.xml", error);
    if (!bytes) {
        return std::nullopt;
    }
    Document document;
    document.kind = DocumentKind::Docx;
    if (!readPart<DocxReader>(*bytes, "word/document.xml", options, document, error)) {
        return std::nullopt;
    }
    return document;
}

std::optional<Document> readOdt(const ZipArchive& zip, const ReadOptions& options,
                                ReadError& error) {
    const auto bytes = zip.read("content.xml", error);
    if (!bytes) {
        return std::nullopt;
    }
    Document document;
    document.kind = DocumentKind::Odt;
    if (!readPart<OdtReader>(*bytes, "content.xml", options, document, error)) {
        return std::nullopt;
    }
    return document;
}

}  // namespace tavrik::files
