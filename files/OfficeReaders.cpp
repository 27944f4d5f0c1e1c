// The .docx and .odt readers: the main XML part of the zip, paragraphs into
// a DocumentBuilder. The .docx body is read with libxml2's SAX parser, the
// styles and the .odt with QXmlStreamReader.
#include "OfficeReaders.h"

#include <QHash>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

#include "DocumentBuilder.h"
#include "LazyXml.h"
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

// Only what a style (or a run's own properties) sets; applied over the
// format it is used in.
struct StyleFormat {
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    std::optional<std::uint32_t> color;
    double pointSize = 0;
    QString fontName;  // .odt: a font face's name (or a family); .docx: a family

    // `over` wins where it sets something.
    void merge(const StyleFormat& over) {
        if (over.bold) {
            bold = over.bold;
        }
        if (over.italic) {
            italic = over.italic;
        }
        if (over.underline) {
            underline = over.underline;
        }
        if (over.color) {
            color = over.color;
        }
        if (over.pointSize > 0) {
            pointSize = over.pointSize;
        }
        if (!over.fontName.isEmpty()) {
            fontName = over.fontName;
        }
    }

    void applyTo(CharFormat& format, const QHash<QString, QString>& fonts = {}) const {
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

// Named styles, each over the one it is based on, resolved with their chain
// once and then looked up.
class StyleChains {
  public:
    struct Style {
        StyleFormat own;
        QString parent;
    };

    void add(const QString& name, Style style) { styles_.insert(name, std::move(style)); }
    bool contains(const QString& name) const { return styles_.contains(name); }

    // The style with everything its chain of parents sets beneath it.
    const StyleFormat& resolved(const QString& name) {
        if (const auto it = resolved_.constFind(name); it != resolved_.constEnd()) {
            return *it;
        }
        // The chain from the style up, at most kMaxDepth long (a loop ends it).
        constexpr int kMaxDepth = 32;
        std::vector<const Style*> chain;
        QString at = name;
        while (chain.size() < kMaxDepth) {
            const auto it = styles_.constFind(at);
            if (it == styles_.constEnd()) {
                break;
            }
            chain.push_back(&*it);
            at = it->parent;
        }
        StyleFormat format;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            format.merge((*it)->own);
        }
        return *resolved_.insert(name, format);
    }

  private:
    QHash<QString, Style> styles_;
    QHash<QString, StyleFormat> resolved_;
};

// ---------------------------------------------------------------- .docx

const QString kW = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");

// A w:b, w:i style toggle: on unless its w:val says off.
bool toggleOn(QStringView val) {
    return !(val == u"0" || val == u"false" || val == u"off" || val == u"none");
}

// One child of a w:rPr named `name` (its w: attributes by `attribute`, a
// local name to the value): what it sets into `format`, the character
// style it names (w:rStyle) into `characterStyle`. Shared by the styles
// part (read with QXmlStreamReader) and the body (read with libxml2).
template <typename Attribute>
void runProperty(std::string_view name, const Attribute& attribute, StyleFormat& format,
                 QString* characterStyle) {
    if (name == "b") {
        format.bold = toggleOn(attribute("val"));
    } else if (name == "i") {
        format.italic = toggleOn(attribute("val"));
    } else if (name == "u") {
        format.underline = toggleOn(attribute("val"));
    } else if (name == "color") {
        // "auto" (the default colour) sets none.
        format.color = hexColor(attribute("val"));
    } else if (name == "sz") {
        bool ok = false;
        const int halfPoints = attribute("val").toInt(&ok);
        if (ok && halfPoints > 0) {
            format.pointSize = halfPoints / 2.0;
        }
    } else if (name == "rFonts") {
        for (const char* local : {"ascii", "hAnsi", "cs"}) {
            const QString family = attribute(local);
            if (!family.isEmpty()) {
                format.fontName = family;
                break;
            }
        }
    } else if (name == "rStyle" && characterStyle != nullptr) {
        *characterStyle = attribute("val");
    }
}

// Reads a w:rPr element of the styles part (the reader on its start).
StyleFormat readRunProperties(QXmlStreamReader& xml) {
    StyleFormat format;
    while (xml.readNextStartElement()) {
        if (xml.namespaceUri() != kW) {
            skip(xml);
            continue;
        }
        const std::string name = xml.name().toLatin1().toStdString();
        runProperty(
            name,
            [&xml](const char* local) {
                return xml.attributes().value(kW, QLatin1StringView(local)).toString();
            },
            format, nullptr);
        skip(xml);
    }
    return format;
}

// word/styles.xml: the document's default run properties, and its
// paragraph and character styles with what they are based on.
struct DocxStyles {
    StyleFormat defaults;
    QString defaultParagraphStyle;
    StyleChains paragraphs;
    StyleChains characters;

    void read(QXmlStreamReader& xml) {
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement() || xml.namespaceUri() != kW) {
                continue;
            }
            if (xml.name() == u"rPrDefault") {
                readDefaults(xml);
            } else if (xml.name() == u"style") {
                readStyle(xml);
            }
        }
    }

  private:
    void readDefaults(QXmlStreamReader& xml) {
        while (xml.readNextStartElement()) {
            if (xml.namespaceUri() == kW && xml.name() == u"rPr") {
                defaults = readRunProperties(xml);
            } else {
                skip(xml);
            }
        }
    }

    void readStyle(QXmlStreamReader& xml) {
        const QXmlStreamAttributes a = xml.attributes();
        const QStringView type = a.value(kW, QStringLiteral("type"));
        const QString id = a.value(kW, QStringLiteral("styleId")).toString();
        const QStringView isDefault = a.value(kW, QStringLiteral("default"));
        StyleChains::Style style;
        while (xml.readNextStartElement()) {
            if (xml.namespaceUri() == kW && xml.name() == u"basedOn") {
                style.parent = xml.attributes().value(kW, QStringLiteral("val")).toString();
                skip(xml);
            } else if (xml.namespaceUri() == kW && xml.name() == u"rPr") {
                style.own = readRunProperties(xml);
            } else {
                skip(xml);
            }
        }
        if (type == u"paragraph") {
            if (isDefault == u"1" || isDefault == u"true" || isDefault == u"on") {
                defaultParagraphStyle = id;
            }
            paragraphs.add(id, std::move(style));
        } else if (type == u"character") {
            characters.add(id, std::move(style));
        }
    }
};

// The body of word/document.xml, read with libxml2's SAX parser: the part
// holds all of the text, several times its size in markup, and a streaming
// parser that hands over UTF-8 names and text without building anything
// reads it several times faster than QXmlStreamReader. Every element opens
// a frame on a stack; what the element means depends on the frame it is in.
class DocxReader {
  public:
    DocxReader(DocumentBuilder& out, bool formats, DocxStyles& styles)
        : out_(out), formats_(formats), styles_(styles) {}

    DocxReader(const DocxReader&) = delete;
    DocxReader& operator=(const DocxReader&) = delete;
    ~DocxReader() {
        if (context_ != nullptr) {
            xmlFreeParserCtxt(context_);
        }
    }

    // Reads the part as it is inflated, chunk by chunk, so that its text
    // comes out while the rest is still packed; false with `error` set when
    // it is not well-formed, or does not inflate (which wins: a zip bomb
    // is a bomb, whatever it holds).
    bool read(const ZipArchive& zip, ReadError& error) {
        static std::once_flag initialised;
        std::call_once(initialised, [] { xmlInitParser(); });
        xmlSAXHandler sax{};
        sax.initialized = XML_SAX2_MAGIC;
        sax.startElementNs = &DocxReader::onStart;
        sax.endElementNs = &DocxReader::onEnd;
        sax.characters = &DocxReader::onCharacters;
        sax.cdataBlock = &DocxReader::onCharacters;
        sax.serror = [](void*, xmlErrorPtr) {};  // the error is taken from the context
        context_ = xmlCreatePushParserCtxt(&sax, this, nullptr, 0, nullptr);
        if (context_ == nullptr) {
            error = {ReadFailure::Damaged, QStringLiteral("word/document.xml cannot be parsed")};
            return false;
        }
        // No network, no entities from the DTD; a long paragraph of text is
        // not refused as huge.
        xmlCtxtUseOptions(
            context_, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
        frames_.push_back({Kind::Outside, {}, {}, {}});
        // The parser copies what it is given and moves what it has not
        // parsed yet to its buffer's start as it goes: chunks of the
        // inflater's size keep that small.
        int failed = 0;
        const bool inflated = zip.inflate(
            "word/document.xml",
            [&](std::string_view chunk) {
                if (failed == 0) {
                    failed =
                        xmlParseChunk(context_, chunk.data(), static_cast<int>(chunk.size()), 0);
                }
            },
            error);
        if (!inflated) {
            return false;
        }
        if (failed == 0) {
            failed = xmlParseChunk(context_, nullptr, 0, 1);
        }
        if (failed == 0 && context_->wellFormed != 0 && context_->nsWellFormed != 0) {
            return true;
        }
        const xmlError* last = xmlCtxtGetLastError(context_);
        const QString message = last != nullptr && last->message != nullptr
                                    ? QString::fromUtf8(last->message).trimmed()
                                    : QStringLiteral("unknown error");
        error = {ReadFailure::Damaged, QStringLiteral("word/document.xml is not well-formed "
                                                      "XML (line %1: %2)")
                                           .arg(last != nullptr ? last->line : 0)
                                           .arg(message)};
        return false;
    }

  private:
    enum class Kind : std::uint8_t {
        Outside,     // before and after the body
        Container,   // block content: paragraphs, tables, what holds them
        Inline,      // paragraph content: runs and what holds runs
        Run,         // a w:r
        Text,        // a w:t
        Properties,  // a w:rPr of a run
        Paragraph,   // a w:pPr
    };
    struct Frame {
        Kind kind;
        CharFormat format;  // Inline, Run: the format of the text in it
        StyleFormat own;    // Properties: what the run sets itself
        QString style;      // Properties: the character style; Paragraph: the paragraph style
    };

    static bool is(const xmlChar* name, const char* what) {
        return std::strcmp(reinterpret_cast<const char*>(name), what) == 0;
    }
    static bool inW(const xmlChar* uri) {
        return uri != nullptr &&
               is(uri, "http://schemas.openxmlformats.org/wordprocessingml/2006/main");
    }
    // The value of the w: attribute `local` of the element (libxml2's
    // five pointers per attribute: name, prefix, URI, value, value's end).
    static QString attribute(int count, const xmlChar** attributes, const char* local) {
        for (int i = 0; i < count; ++i) {
            const xmlChar** a = attributes + std::ptrdiff_t{5} * i;
            if (is(a[0], local) && inW(a[2])) {
                return QString::fromUtf8(reinterpret_cast<const char*>(a[3]),
                                         static_cast<qsizetype>(a[4] - a[3]));
            }
        }
        return {};
    }

    // The format of a paragraph's text in the paragraph style `id`: the
    // document's defaults, then the style with its chain.
    CharFormat paragraphFormat(const QString& id) const {
        CharFormat format;
        if (formats_) {
            styles_.defaults.applyTo(format);
            if (!id.isEmpty()) {
                styles_.paragraphs.resolved(id).applyTo(format);
            }
        }
        return format;
    }

    void push(Kind kind, CharFormat format = {}) {
        frames_.push_back({kind, std::move(format), {}, {}});
    }
    // The element's content is skipped up to its end.
    void skipContent() { skipDepth_ = 1; }

    static void onStart(void* self, const xmlChar* name, const xmlChar*, const xmlChar* uri, int,
                        const xmlChar**, int count, int, const xmlChar** attributes) {
        static_cast<DocxReader*>(self)->start(name, uri, count, attributes);
    }
    static void onEnd(void* self, const xmlChar*, const xmlChar*, const xmlChar*) {
        static_cast<DocxReader*>(self)->end();
    }
    static void onCharacters(void* self, const xmlChar* text, int length) {
        auto* reader = static_cast<DocxReader*>(self);
        if (reader->skipDepth_ == 0 && reader->frames_.back().kind == Kind::Text) {
            const Frame& run = reader->frames_[reader->frames_.size() - 2];
            reader->out_.append(QString::fromUtf8(reinterpret_cast<const char*>(text), length),
                                run.format);
        }
    }

    void start(const xmlChar* name, const xmlChar* uri, int count, const xmlChar** attributes) {
        if (skipDepth_ > 0) {
            ++skipDepth_;
            return;
        }
        Frame& at = frames_.back();
        if (at.kind == Kind::Outside) {
            push(inW(uri) && is(name, "body") ? Kind::Container : Kind::Outside);
            return;
        }
        if (!inW(uri)) {
            skipContent();  // drawings, math, alternate content
            return;
        }
        switch (at.kind) {
            case Kind::Outside:
                break;
            case Kind::Container:
                if (is(name, "p")) {
                    out_.startParagraph();
                    push(Kind::Inline, paragraphFormat(styles_.defaultParagraphStyle));
                } else if (is(name, "del") || is(name, "moveFrom") || is(name, "sectPr")) {
                    skipContent();
                } else {
                    push(Kind::Container);  // tbl, tr, tc, sdt, sdtContent, ins, customXml ...
                }
                break;
            case Kind::Inline:
                if (is(name, "r")) {
                    push(Kind::Run, at.format);
                } else if (is(name, "pPr")) {
                    push(Kind::Paragraph);
                } else if (is(name, "del") || is(name, "moveFrom") ||
                           is(name, "commentRangeStart") || is(name, "commentRangeEnd")) {
                    skipContent();
                } else {
                    // hyperlink, fldSimple, ins, moveTo, sdt, smartTag ...
                    push(Kind::Inline, at.format);
                }
                break;
            case Kind::Run:
                if (is(name, "rPr") && formats_) {
                    push(Kind::Properties);
                } else if (is(name, "t")) {
                    push(Kind::Text);
                } else {
                    if (is(name, "tab")) {
                        out_.append(u'\t', at.format);
                    } else if (is(name, "br") || is(name, "cr")) {
                        out_.lineBreak();
                    } else if (is(name, "noBreakHyphen")) {
                        out_.append(QChar(0x2011), at.format);
                    }
                    // delText, instrText, fldChar, footnote references, drawings
                    skipContent();
                }
                break;
            case Kind::Text:
                skipContent();
                break;
            case Kind::Properties:
                runProperty(
                    reinterpret_cast<const char*>(name),
                    [&](const char* local) { return attribute(count, attributes, local); }, at.own,
                    &at.style);
                skipContent();
                break;
            case Kind::Paragraph:
                if (is(name, "pStyle")) {
                    at.style = attribute(count, attributes, "val");
                }
                skipContent();
                break;
        }
    }

    void end() {
        if (skipDepth_ > 0) {
            --skipDepth_;
            return;
        }
        Frame done = std::move(frames_.back());
        frames_.pop_back();
        if (frames_.empty()) {
            return;
        }
        Frame& parent = frames_.back();
        if (done.kind == Kind::Properties) {
            if (!done.style.isEmpty()) {
                styles_.characters.resolved(done.style).applyTo(parent.format);
            }
            done.own.applyTo(parent.format);
        } else if (done.kind == Kind::Paragraph && !done.style.isEmpty()) {
            parent.format = paragraphFormat(done.style);
        }
    }

    DocumentBuilder& out_;
    bool formats_;
    DocxStyles& styles_;
    xmlParserCtxtPtr context_ = nullptr;
    std::vector<Frame> frames_;
    int skipDepth_ = 0;
};

// ---------------------------------------------------------------- .odt

const QString kText = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString kOffice = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString kStyle = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
const QString kFo = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");
const QString kSvg = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0");
const QString kTable = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");

// The styles of an OpenDocument text: the font faces, the default
// paragraph style, and the named and automatic styles with their parents,
// from styles.xml and then content.xml (whose automatic styles come last).
class OdtStyles {
  public:
    // Reads what `xml` holds of fonts and styles, up to the office:text.
    // Returns true on the office:text's start (content.xml), false at the end.
    bool read(QXmlStreamReader& xml) {
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement() || xml.namespaceUri() != kOffice) {
                continue;
            }
            if (xml.name() == u"font-face-decls") {
                readFonts(xml);
            } else if (xml.name() == u"styles" || xml.name() == u"automatic-styles") {
                readStyles(xml);
            } else if (xml.name() == u"text") {
                return true;
            }
        }
        return false;
    }

    // The format of text in the paragraph style `name` (empty: the default).
    CharFormat paragraph(const QString& name) {
        CharFormat format;
        defaultParagraph_.applyTo(format, fonts_);
        if (!name.isEmpty()) {
            styles_.resolved(name).applyTo(format, fonts_);
        }
        return format;
    }

    // `base` in the text style `name`.
    CharFormat text(const QString& name, CharFormat base) {
        if (styles_.contains(name)) {
            styles_.resolved(name).applyTo(base, fonts_);
        }
        return base;
    }

  private:
    void readFonts(QXmlStreamReader& xml) {
        while (xml.readNextStartElement()) {
            if (xml.namespaceUri() == kStyle && xml.name() == u"font-face") {
                fonts_.insert(
                    xml.attributes().value(kStyle, QStringLiteral("name")).toString(),
                    cssFamily(xml.attributes().value(kSvg, QStringLiteral("font-family"))));
            }
            skip(xml);
        }
    }

    void readStyles(QXmlStreamReader& xml) {
        while (xml.readNextStartElement()) {
            const bool named = xml.namespaceUri() == kStyle && xml.name() == u"style";
            const bool byDefault = xml.namespaceUri() == kStyle && xml.name() == u"default-style";
            if (!named && !byDefault) {
                skip(xml);
                continue;
            }
            const QXmlStreamAttributes a = xml.attributes();
            const QString name = a.value(kStyle, QStringLiteral("name")).toString();
            const bool paragraphFamily = a.value(kStyle, QStringLiteral("family")) == u"paragraph";
            StyleChains::Style style;
            style.parent = a.value(kStyle, QStringLiteral("parent-style-name")).toString();
            while (xml.readNextStartElement()) {
                if (xml.namespaceUri() == kStyle && xml.name() == u"text-properties") {
                    style.own = textProperties(xml.attributes());
                }
                skip(xml);
            }
            if (named) {
                styles_.add(name, std::move(style));
            } else if (paragraphFamily) {
                defaultParagraph_ = style.own;
            }
        }
    }

    static StyleFormat textProperties(const QXmlStreamAttributes& a) {
        StyleFormat style;
        if (a.hasAttribute(kFo, QStringLiteral("font-weight"))) {
            style.bold = a.value(kFo, QStringLiteral("font-weight")) != u"normal";
        }
        if (a.hasAttribute(kFo, QStringLiteral("font-style"))) {
            style.italic = a.value(kFo, QStringLiteral("font-style")) == u"italic";
        }
        if (a.hasAttribute(kStyle, QStringLiteral("text-underline-style"))) {
            style.underline = a.value(kStyle, QStringLiteral("text-underline-style")) != u"none";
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
        return style;
    }

    QHash<QString, QString> fonts_;
    StyleChains styles_;
    StyleFormat defaultParagraph_;
};

class OdtReader {
  public:
    OdtReader(QXmlStreamReader& xml, DocumentBuilder& out, bool formats, OdtStyles& styles)
        : xml_(xml), out_(out), formats_(formats), styles_(styles) {}

    void read() {
        if (styles_.read(xml_)) {
            readContainer();
        }
    }

  private:
    QString styleName() const {
        return xml_.attributes().value(kText, QStringLiteral("style-name")).toString();
    }

    CharFormat paragraphFormat() const {
        return formats_ ? styles_.paragraph(styleName()) : CharFormat{};
    }

    CharFormat styled(const CharFormat& base) const {
        return formats_ ? styles_.text(styleName(), base) : base;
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
                readInline(paragraphFormat());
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
    OdtStyles& styles_;
    bool spaceBefore_ = false;
    bool atParagraphStart_ = true;
};

template <typename Reader, typename Styles>
bool readPart(const std::string& bytes, const char* part, const ReadOptions& options,
              Styles& styles, Document& document, ReadError& error) {
    QXmlStreamReader xml(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())));
    DocumentBuilder builder(options);
    // The text is a fraction of its markup: room for a third of its bytes
    // saves copying the text over as it grows.
    builder.reserve(qsizetype(bytes.size() / 3));
    Reader(xml, builder, options.formats, styles).read();
    if (xml.hasError()) {
        error = badXml(part, xml);
        return false;
    }
    builder.finish(document);
    return true;
}

// Reads the styles part `part` into `styles` when the document has one and
// formats are wanted (the text does not depend on it).
template <typename Styles>
bool readStylesPart(const ZipArchive& zip, const char* part, const ReadOptions& options,
                    Styles& styles, ReadError& error) {
    if (!options.formats || !zip.contains(part)) {
        return true;
    }
    const auto bytes = zip.read(part, error);
    if (!bytes) {
        return false;
    }
    QXmlStreamReader xml(QByteArray::fromRawData(bytes->data(), qsizetype(bytes->size())));
    styles.read(xml);
    if (xml.hasError()) {
        error = badXml(part, xml);
        return false;
    }
    return true;
}

}  // namespace

bool isOdtMimetype(std::string_view mimetype) {
    return mimetype.starts_with("application/vnd.oasis.opendocument.text");
}

std::optional<Document> readDocx(const ZipArchive& zip, const ReadOptions& options,
                                 ReadError& error) {
    DocxStyles styles;
    if (!readStylesPart(zip, "word/styles.xml", options, styles, error)) {
        return std::nullopt;
    }
    DocumentBuilder builder(options);
    // The text is a fraction of its markup: room for a third of its bytes
    // saves copying the text over as it grows.
    builder.reserve(qsizetype(zip.inflatedSize("word/document.xml") / 3));
    if (!DocxReader(builder, options.formats, styles).read(zip, error)) {
        return std::nullopt;
    }
    Document document;
    document.kind = DocumentKind::Docx;
    builder.finish(document);
    return document;
}

std::optional<Document> readOdt(const ZipArchive& zip, const ReadOptions& options,
                                ReadError& error) {
    const auto bytes = zip.read("content.xml", error);
    if (!bytes) {
        return std::nullopt;
    }
    OdtStyles styles;
    if (!readStylesPart(zip, "styles.xml", options, styles, error)) {
        return std::nullopt;
    }
    Document document;
    document.kind = DocumentKind::Odt;
    if (!readPart<OdtReader>(*bytes, "content.xml", options, styles, document, error)) {
        return std::nullopt;
    }
    return document;
}

}  // namespace tavrik::files
