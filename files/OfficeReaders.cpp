// The .docx and .odt readers: the main XML part of the zip, paragraphs into
// a DocumentBuilder. The .docx body is read with libxml2's SAX parser, the
// styles and the .odt with QXmlStreamReader.
#include "OfficeReaders.h"

#include <QHash>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <vector>

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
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

// Only what a style (or a run's own properties) sets; applied over the
// format it is used in.
struct StyleFormat {
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    std::optional<bool> hidden;  // .docx w:vanish, .odt text:display="none"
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
        if (over.hidden) {
            hidden = over.hidden;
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

// WordprocessingML in its transitional and its Strict form: the same
// elements in two namespaces.
constexpr std::string_view kWTransitional =
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::string_view kWStrict = "http://purl.oclc.org/ooxml/wordprocessingml/main";

bool isW(QStringView ns) {
    return ns == QLatin1StringView(kWTransitional) || ns == QLatin1StringView(kWStrict);
}

// The w: attribute `local` of the current element, in either namespace.
QStringView wAttribute(const QXmlStreamAttributes& attributes, QAnyStringView local) {
    for (const QXmlStreamAttribute& a : attributes) {
        if (a.name() == local && isW(a.namespaceUri())) {
            return a.value();
        }
    }
    return {};
}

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
    } else if (name == "vanish") {
        format.hidden = toggleOn(attribute("val"));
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
        if (!isW(xml.namespaceUri())) {
            skip(xml);
            continue;
        }
        const std::string name = xml.name().toLatin1().toStdString();
        runProperty(
            name,
            [&xml](const char* local) {
                return wAttribute(xml.attributes(), QLatin1StringView(local)).toString();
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
            if (!xml.isStartElement() || !isW(xml.namespaceUri())) {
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
            if (isW(xml.namespaceUri()) && xml.name() == u"rPr") {
                defaults = readRunProperties(xml);
            } else {
                skip(xml);
            }
        }
    }

    void readStyle(QXmlStreamReader& xml) {
        const QXmlStreamAttributes a = xml.attributes();
        const QString type = wAttribute(a, u"type").toString();
        const QString id = wAttribute(a, u"styleId").toString();
        const QString isDefault = wAttribute(a, u"default").toString();
        StyleChains::Style style;
        while (xml.readNextStartElement()) {
            if (isW(xml.namespaceUri()) && xml.name() == u"basedOn") {
                style.parent = wAttribute(xml.attributes(), u"val").toString();
                skip(xml);
            } else if (isW(xml.namespaceUri()) && xml.name() == u"rPr") {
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

// A relationship of a package part: what kind of part it names (the last
// segment of its type) and the part's name in the zip.
struct Relationship {
    QString type;
    std::string target;
};
using Relationships = QHash<QString, Relationship>;

// The relationships part of `part` ("" for the package's own).
std::string relationshipsPart(const std::string& part) {
    const std::size_t slash = part.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : part.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? part : part.substr(slash + 1);
    return folder + "_rels/" + name + ".rels";
}

// `target` of a relationship of `part`, as a zip member's name: from the
// package's root when it begins with "/", else from the part's folder.
std::string resolveTarget(const std::string& part, const QString& target) {
    std::string path = QUrl::fromPercentEncoding(target.toUtf8()).toStdString();
    if (path.starts_with('/')) {
        path.erase(0, 1);
    } else {
        const std::size_t slash = part.rfind('/');
        path = (slash == std::string::npos ? "" : part.substr(0, slash + 1)) + path;
    }
    std::vector<std::string> segments;
    std::size_t from = 0;
    while (from <= path.size()) {
        const std::size_t end = std::min(path.find('/', from), path.size());
        const std::string segment = path.substr(from, end - from);
        if (segment == "..") {
            if (!segments.empty()) {
                segments.pop_back();
            }
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        from = end + 1;
    }
    std::string resolved;
    for (const std::string& segment : segments) {
        resolved += (resolved.empty() ? "" : "/") + segment;
    }
    return resolved;
}

// The relationships of `part` ("" for the package's own); none when it has
// no relationships part. False with `error` set when that part does not
// inflate or parse.
bool readRelationships(const ZipArchive& zip, const std::string& part, Relationships& out,
                       ReadError& error) {
    const std::string rels = relationshipsPart(part);
    if (!zip.contains(rels.c_str())) {
        return true;
    }
    const auto bytes = zip.read(rels.c_str(), error);
    if (!bytes) {
        return false;
    }
    QXmlStreamReader xml(QByteArray::fromRawData(bytes->data(), qsizetype(bytes->size())));
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != u"Relationship") {
            continue;
        }
        const QXmlStreamAttributes a = xml.attributes();
        if (a.value(QStringLiteral("TargetMode")) == u"External") {
            continue;
        }
        const QStringView type = a.value(QStringLiteral("Type"));
        out.insert(a.value(QStringLiteral("Id")).toString(),
                   {type.mid(type.lastIndexOf(u'/') + 1).toString(),
                    resolveTarget(part, a.value(QStringLiteral("Target")).toString())});
    }
    if (xml.hasError()) {
        error = badXml(rels.c_str(), xml);
        return false;
    }
    return true;
}

// The first relationship of the type, or an empty name.
std::string partOfType(const Relationships& relationships, QStringView type) {
    std::string found;
    for (auto it = relationships.cbegin(); it != relationships.cend(); ++it) {
        // The first by Id, so that the choice does not follow the hash.
        if (it->type == type && (found.empty() || it->target < found)) {
            found = it->target;
        }
    }
    return found;
}

// A w:sym character as Word shows it: the Symbol font's private-use codes
// F020..F0FF as their standard characters, a few of Wingdings' too; any
// other code as it is.
char32_t symbolCharacter(QStringView font, char32_t code) {
    const char32_t byte = code >= 0xF000 && code <= 0xF0FF ? code - 0xF000 : code;
    if (byte > 0xFF) {
        return code;
    }
    if (font.compare(u"Symbol", Qt::CaseInsensitive) == 0) {
        // Adobe's Symbol encoding, 0x20..0x7E and 0xA0..0xFF (0 where none).
        static constexpr char16_t kLow[] = {
            u' ',      u'!',      u'\u2200', u'#',      u'\u2203', u'%',      u'&',      u'\u220B',
            u'(',      u')',      u'\u2217', u'+',      u',',      u'\u2212', u'.',      u'/',
            u'0',      u'1',      u'2',      u'3',      u'4',      u'5',      u'6',      u'7',
            u'8',      u'9',      u':',      u';',      u'<',      u'=',      u'>',      u'?',
            u'\u2245', u'\u0391', u'\u0392', u'\u03A7', u'\u0394', u'\u0395', u'\u03A6', u'\u0393',
            u'\u0397', u'\u0399', u'\u03D1', u'\u039A', u'\u039B', u'\u039C', u'\u039D', u'\u039F',
            u'\u03A0', u'\u0398', u'\u03A1', u'\u03A3', u'\u03A4', u'\u03A5', u'\u03C2', u'\u03A9',
            u'\u039E', u'\u03A8', u'\u0396', u'[',      u'\u2234', u']',      u'\u22A5', u'_',
            u'\u203E', u'\u03B1', u'\u03B2', u'\u03C7', u'\u03B4', u'\u03B5', u'\u03C6', u'\u03B3',
            u'\u03B7', u'\u03B9', u'\u03D5', u'\u03BA', u'\u03BB', u'\u03BC', u'\u03BD', u'\u03BF',
            u'\u03C0', u'\u03B8', u'\u03C1', u'\u03C3', u'\u03C4', u'\u03C5', u'\u03D6', u'\u03C9',
            u'\u03BE', u'\u03C8', u'\u03B6', u'{',      u'|',      u'}',      u'\u223C'};
        static constexpr char16_t kHigh[] = {
            u'\u20AC', u'\u03D2', u'\u2032', u'\u2264', u'\u2044', u'\u221E', u'\u0192', u'\u2663',
            u'\u2666', u'\u2665', u'\u2660', u'\u2194', u'\u2190', u'\u2191', u'\u2192', u'\u2193',
            u'\u00B0', u'\u00B1', u'\u2033', u'\u2265', u'\u00D7', u'\u221D', u'\u2202', u'\u2022',
            u'\u00F7', u'\u2260', u'\u2261', u'\u2248', u'\u2026', u'\u23D0', u'\u23AF', u'\u21B5',
            u'\u2135', u'\u2111', u'\u211C', u'\u2118', u'\u2297', u'\u2295', u'\u2205', u'\u2229',
            u'\u222A', u'\u2283', u'\u2287', u'\u2284', u'\u2282', u'\u2286', u'\u2208', u'\u2209',
            u'\u2220', u'\u2207', u'\u00AE', u'\u00A9', u'\u2122', u'\u220F', u'\u221A', u'\u22C5',
            u'\u00AC', u'\u2227', u'\u2228', u'\u21D4', u'\u21D0', u'\u21D1', u'\u21D2', u'\u21D3',
            u'\u25CA', u'\u2329', u'\u00AE', u'\u00A9', u'\u2122', u'\u2211', u'\u239B', u'\u239C',
            u'\u239D', u'\u23A1', u'\u23A2', u'\u23A3', u'\u23A7', u'\u23A8', u'\u23A9', u'\u23AA',
            0,         u'\u232A', u'\u222B', u'\u2320', u'\u23AE', u'\u2321', u'\u239E', u'\u239F',
            u'\u23A0', u'\u23A4', u'\u23A5', u'\u23A6', u'\u23AB', u'\u23AC', u'\u23AD', 0};
        if (byte >= 0x20 && byte <= 0x7E) {
            return kLow[byte - 0x20];
        }
        if (byte >= 0xA0 && kHigh[byte - 0xA0] != 0) {
            return kHigh[byte - 0xA0];
        }
        return code;
    }
    if (font.startsWith(u"Wingdings", Qt::CaseInsensitive)) {
        switch (byte) {
            case 0x4A:
                return U'\u263A';  // smiling face
            case 0x4C:
                return U'\u2639';  // frowning face
            case 0x6C:
                return U'\u25CF';  // black circle
            case 0x6E:
                return U'\u25A0';  // black square
            case 0x76:
                return U'\u2756';  // black diamond minus white X
            case 0x9F:
                return U'\u2022';  // bullet
            case 0xA7:
                return U'\u25AA';  // black small square
            case 0xD8:
                return U'\u27A2';  // arrowhead
            case 0xE0:
                return U'\u2192';  // rightwards arrow
            case 0xE8:
                return U'\u2794';  // heavy wide-headed rightwards arrow
            case 0xFB:
                return U'\u2717';  // ballot X
            case 0xFC:
                return U'\u2714';  // heavy check mark
            case 0xFE:
                return U'\u2611';  // ballot box with check
            default:
                break;
        }
    }
    return code;
}

// A footnote's or endnote's mark in the body, in the order of the marks.
struct NoteMark {
    bool endnote = false;
    QString id;
    QString mark;
};

// The text of the notes, by endnote and id.
using NoteTexts = QHash<QPair<bool, QString>, Document>;

// Lower-case roman numerals, as Word numbers endnotes.
QString roman(int n) {
    static const std::pair<int, const char*> kDigits[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    QString out;
    for (const auto& [value, digits] : kDigits) {
        for (; n >= value; n -= value) {
            out += QLatin1StringView(digits);
        }
    }
    return out;
}

// A WordprocessingML part (the main document, or the footnotes or
// endnotes), read with libxml2's SAX parser: the main part holds all of the
// text, several times its size in markup, and a streaming parser that hands
// over UTF-8 names and text without building anything reads it several
// times faster than QXmlStreamReader. Every element opens a frame on a
// stack; what the element means depends on the frame it is in. Nesting
// costs no recursion, only frames.
//
// Text boxes (w:txbxContent, in a drawing or a VML shape, of which only
// one branch of an mc:AlternateContent is read) are collected apart and put
// after the paragraph that anchors them; so are notes, after the body.
class DocxReader {
  public:
    enum class Mode : std::uint8_t { Body, Notes };

    DocxReader(DocumentBuilder& out, bool formats, DocxStyles& styles, Mode mode = Mode::Body)
        : main_(out), formats_(formats), styles_(styles), mode_(mode) {
        asideOptions_.formats = formats;
        levels_.push_back({&main_, nullptr, {}});
    }

    DocxReader(const DocxReader&) = delete;
    DocxReader& operator=(const DocxReader&) = delete;
    ~DocxReader() {
        if (context_ != nullptr) {
            // Entity declarations make the parser build a document of its own
            // to hold them, which freeing the context leaves behind.
            if (context_->myDoc != nullptr) {
                xmlFreeDoc(context_->myDoc);
                context_->myDoc = nullptr;
            }
            xmlFreeParserCtxt(context_);
        }
    }

    // The marks of the notes met in the body, in their order.
    const std::vector<NoteMark>& noteMarks() const { return marks_; }
    // Notes mode: the marks the body gave the notes, and the notes' text.
    void setNoteMarks(const std::vector<NoteMark>& marks) {
        for (const NoteMark& mark : marks) {
            markOf_.insert({mark.endnote, mark.id}, mark.mark);
        }
    }
    NoteTexts& notes() { return notes_; }
    // Called for a w:altChunk with its relationship's id.
    void onAltChunk(std::function<void(const QString&, DocumentBuilder&)> take) {
        altChunk_ = std::move(take);
    }

    // Reads the part as it is inflated, chunk by chunk, so that its text
    // comes out while the rest is still packed; false with `error` set when
    // it is not well-formed, or does not inflate (which wins: a zip bomb
    // is a bomb, whatever it holds).
    bool read(const ZipArchive& zip, const std::string& part, ReadError& error) {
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
        const QString partName = QString::fromStdString(part);
        if (context_ == nullptr) {
            error = {ReadFailure::Damaged, QStringLiteral("%1 cannot be parsed").arg(partName)};
            return false;
        }
        // No network, no entities from the DTD; a long paragraph of text is
        // not refused as huge.
        xmlCtxtUseOptions(
            context_, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
        frames_.push_back({Kind::Outside});
        // The parser copies what it is given and moves what it has not
        // parsed yet to its buffer's start as it goes: chunks of the
        // inflater's size keep that small.
        int failed = 0;
        const bool inflated = zip.inflate(
            part.c_str(),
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
            flushAsides();
            if (main_.exceeded() || tooLong_) {
                error = {ReadFailure::TooLarge,
                         QStringLiteral("the text of %1 is too long").arg(partName)};
                return false;
            }
            if (mode_ == Mode::Body && !bodyFound_) {
                error = {ReadFailure::Damaged,
                         QStringLiteral("%1 has no WordprocessingML body (its root element is in "
                                        "the namespace \"%2\")")
                             .arg(partName, rootNamespace_)};
                return false;
            }
            return true;
        }
        const xmlError* last = xmlCtxtGetLastError(context_);
        const QString message = last != nullptr && last->message != nullptr
                                    ? QString::fromUtf8(last->message).trimmed()
                                    : QStringLiteral("unknown error");
        error = {ReadFailure::Damaged, QStringLiteral("%1 is not well-formed XML (line %2: %3)")
                                           .arg(partName)
                                           .arg(last != nullptr ? last->line : 0)
                                           .arg(message)};
        return false;
    }

  private:
    enum class Kind : std::uint8_t {
        Outside,      // before and after the body
        Container,    // block content: paragraphs, tables, what holds them
        Inline,       // paragraph content: runs and what holds runs
        Run,          // a w:r
        Text,         // a w:t
        Properties,   // a w:rPr of a run
        Paragraph,    // a w:pPr
        Drawing,      // a drawing, a VML picture or object: looked through for text boxes
        Alternative,  // an mc:AlternateContent: one branch read
        Ruby,         // a w:ruby: its base read, not its guide
    };
    struct Frame {
        Kind kind;
        CharFormat format = {};  // Inline, Run: the format of the text in it
        StyleFormat own = {};    // Properties: what the run sets itself
        QString style = {};      // Properties: the character style; Paragraph: the paragraph style
        bool hidden = false;     // Inline, Run: the text is hidden (w:vanish)
        bool paragraph = false;  // Inline: a w:p, whose end puts its text boxes after it
        bool aside = false;      // its content went to a builder of its own
        Kind inner = Kind::Container;  // Alternative: what its chosen branch holds
        bool taken = false;            // Alternative: a branch was read
        QString note = {};             // a note's id (Notes)
    };
    // Where text goes: the document, or a text box or note being collected,
    // with the text boxes waiting for the end of its current paragraph.
    struct Level {
        DocumentBuilder* out;
        std::unique_ptr<DocumentBuilder> own;
        std::vector<Document> waiting;
    };

    static bool is(const xmlChar* name, const char* what) {
        return std::strcmp(reinterpret_cast<const char*>(name), what) == 0;
    }
    static bool inW(const xmlChar* uri) {
        if (uri == nullptr) {
            return false;
        }
        const std::string_view ns(reinterpret_cast<const char*>(uri));
        return ns == kWTransitional || ns == kWStrict;
    }
    static bool inMc(const xmlChar* uri) {
        return uri != nullptr &&
               is(uri, "http://schemas.openxmlformats.org/markup-compatibility/2006");
    }
    static bool inR(const xmlChar* uri) {
        return uri != nullptr &&
               (is(uri, "http://schemas.openxmlformats.org/officeDocument/2006/relationships") ||
                is(uri, "http://purl.oclc.org/ooxml/officeDocument/relationships"));
    }
    // The value of the attribute `local` of the element in the namespace
    // `in` tells (libxml2's five pointers per attribute: name, prefix, URI,
    // value, value's end).
    static QString attribute(int count, const xmlChar** attributes, const char* local,
                             bool (*in)(const xmlChar*) = &DocxReader::inW) {
        for (int i = 0; i < count; ++i) {
            const xmlChar** a = attributes + std::ptrdiff_t{5} * i;
            if (is(a[0], local) && in(a[2])) {
                return QString::fromUtf8(reinterpret_cast<const char*>(a[3]),
                                         static_cast<qsizetype>(a[4] - a[3]));
            }
        }
        return {};
    }

    DocumentBuilder& out() { return *levels_.back().out; }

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
    bool paragraphHidden(const QString& id) const {
        StyleFormat format = styles_.defaults;
        if (!id.isEmpty()) {
            format.merge(styles_.paragraphs.resolved(id));
        }
        return format.hidden.value_or(false);
    }

    void push(Kind kind, CharFormat format = {}, bool hidden = false) {
        frames_.push_back({kind, std::move(format), {}, {}, hidden});
    }
    // The element's content is skipped up to its end.
    void skipContent() { skipDepth_ = 1; }

    // Text from here on goes to a builder of its own, until the frame just
    // pushed ends.
    void beginAside() {
        auto own = std::make_unique<DocumentBuilder>(asideOptions_);
        DocumentBuilder* builder = own.get();
        levels_.push_back({builder, std::move(own), {}});
        frames_.back().aside = true;
    }
    Document endAside() {
        flushWaiting();
        Document text;
        levels_.back().out->finish(text);
        if (levels_.back().out->exceeded()) {
            tooLong_ = true;  // the whole text is too long, not just this part
        }
        levels_.pop_back();
        return text;
    }
    // The current level's text boxes after its current paragraph.
    void flushWaiting() {
        Level& level = levels_.back();
        for (const Document& box : level.waiting) {
            level.out->startParagraph();
            level.out->append(box.text, box.runs);
        }
        level.waiting.clear();
    }
    void flushAsides() {
        while (levels_.size() > 1) {
            endAside();
        }
        flushWaiting();
    }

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
            if (!run.hidden) {
                const QString chunk =
                    QString::fromUtf8(reinterpret_cast<const char*>(text), length);
                reader->out().append(chunk, run.format);
                if (reader->customMark_ != 0) {
                    reader->marks_[reader->customMark_ - 1].mark += chunk;
                }
            }
        }
    }

    // Where the body starts: w:body, or in the notes part a note that the
    // body refers to.
    void startOutside(const xmlChar* name, const xmlChar* uri, int count,
                      const xmlChar** attributes) {
        if (frames_.size() == 1 && rootNamespace_.isEmpty()) {
            rootNamespace_ =
                uri == nullptr ? QString() : QString::fromUtf8(reinterpret_cast<const char*>(uri));
        }
        if (!inW(uri)) {
            push(Kind::Outside);
        } else if (mode_ == Mode::Body && is(name, "body")) {
            bodyFound_ = true;
            push(Kind::Container);
        } else if (mode_ == Mode::Notes && (is(name, "footnote") || is(name, "endnote"))) {
            const QString id = attribute(count, attributes, "id");
            const bool endnote = is(name, "endnote");
            if (!markOf_.contains({endnote, id})) {
                skipContent();  // separators, and notes no mark refers to
                return;
            }
            push(Kind::Container);
            frames_.back().note = id;
            beginAside();
            noteEndnote_ = endnote;
            noteId_ = id;
            markWritten_ = false;
        } else {
            push(Kind::Outside);
        }
    }

    void start(const xmlChar* name, const xmlChar* uri, int count, const xmlChar** attributes) {
        if (skipDepth_ > 0) {
            ++skipDepth_;
            return;
        }
        Frame& at = frames_.back();
        if (at.kind == Kind::Outside) {
            startOutside(name, uri, count, attributes);
            return;
        }
        if (at.kind == Kind::Drawing) {
            if (inW(uri) && is(name, "txbxContent")) {
                push(Kind::Container);
                beginAside();
            } else if (inMc(uri) && is(name, "AlternateContent")) {
                push(Kind::Alternative);
                frames_.back().inner = Kind::Drawing;
            } else {
                push(Kind::Drawing);
            }
            return;
        }
        if (at.kind == Kind::Alternative) {
            // The first branch is read (Word writes the one it prefers first,
            // and a fallback after it); the others hold the same again.
            if (inMc(uri) && (is(name, "Choice") || is(name, "Fallback")) && !at.taken) {
                at.taken = true;
                const Kind inner = at.inner;
                push(inner, at.format, at.hidden);
            } else {
                skipContent();
            }
            return;
        }
        if (inMc(uri) && is(name, "AlternateContent")) {
            const Kind inner = at.kind;
            push(Kind::Alternative, at.format, at.hidden);
            frames_.back().inner = inner;
            return;
        }
        if (!inW(uri)) {
            skipContent();  // math, and what other markup holds
            return;
        }
        switch (at.kind) {
            case Kind::Outside:
            case Kind::Drawing:
            case Kind::Alternative:
                break;
            case Kind::Container:
                if (is(name, "p")) {
                    flushWaiting();
                    out().startParagraph();
                    push(Kind::Inline, paragraphFormat(styles_.defaultParagraphStyle),
                         paragraphHidden(styles_.defaultParagraphStyle));
                    frames_.back().paragraph = true;
                } else if (is(name, "del") || is(name, "moveFrom") || is(name, "sectPr")) {
                    skipContent();
                } else if (is(name, "altChunk")) {
                    if (altChunk_) {
                        flushWaiting();
                        altChunk_(attribute(count, attributes, "id", &DocxReader::inR), out());
                    }
                    skipContent();
                } else {
                    push(Kind::Container);  // tbl, tr, tc, sdt, sdtContent, ins, customXml ...
                }
                break;
            case Kind::Inline:
                if (is(name, "r")) {
                    push(Kind::Run, at.format, at.hidden);
                } else if (is(name, "pPr")) {
                    push(Kind::Paragraph);
                } else if (is(name, "del") || is(name, "moveFrom") ||
                           is(name, "commentRangeStart") || is(name, "commentRangeEnd")) {
                    skipContent();
                } else {
                    // hyperlink, fldSimple, ins, moveTo, sdt, smartTag ...
                    push(Kind::Inline, at.format, at.hidden);
                }
                break;
            case Kind::Run:
                startInRun(name, count, attributes);
                break;
            case Kind::Ruby:
                if (is(name, "rubyBase")) {
                    push(Kind::Inline, at.format, at.hidden);
                } else {
                    skipContent();  // the guide (w:rt) and its properties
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

    void startInRun(const xmlChar* name, int count, const xmlChar** attributes) {
        Frame& at = frames_.back();
        if (is(name, "rPr")) {
            push(Kind::Properties);
            return;
        }
        if (is(name, "t")) {
            push(Kind::Text);
            return;
        }
        if (is(name, "drawing") || is(name, "pict") || is(name, "object")) {
            push(Kind::Drawing, at.format, at.hidden);
            return;
        }
        if (is(name, "ruby")) {
            push(Kind::Ruby, at.format, at.hidden);
            return;
        }
        skipContent();
        if (at.hidden) {
            return;
        }
        if (is(name, "tab")) {
            out().append(u'\t', at.format);
        } else if (is(name, "br") || is(name, "cr")) {
            out().lineBreak();
        } else if (is(name, "noBreakHyphen")) {
            out().append(QChar(0x2011), at.format);
        } else if (is(name, "sym")) {
            bool ok = false;
            const uint code = attribute(count, attributes, "char").toUInt(&ok, 16);
            if (ok && code > 0 && code <= 0xFFFF) {
                const char32_t c =
                    symbolCharacter(attribute(count, attributes, "font"), char32_t(code));
                out().append(QString::fromUcs4(&c, 1), at.format);
            }
        } else if (is(name, "footnoteReference") || is(name, "endnoteReference")) {
            const bool endnote = is(name, "endnoteReference");
            NoteMark mark{endnote, attribute(count, attributes, "id"), {}};
            const QString custom = attribute(count, attributes, "customMarkFollows");
            if (!custom.isEmpty() && toggleOn(custom)) {
                marks_.push_back(std::move(mark));
                customMark_ = marks_.size();  // the run's text that follows is the mark
                customRun_ = frames_.size();
                return;
            }
            mark.mark = docxNoteMark(endnote, endnote ? ++endnotes_ : ++footnotes_);
            out().append(mark.mark, at.format);
            marks_.push_back(std::move(mark));
        } else if (is(name, "footnoteRef") || is(name, "endnoteRef")) {
            out().append(markOf_.value({noteEndnote_, noteId_}), at.format);
            markWritten_ = true;
        }
        // delText, instrText, fldChar, comment references ...
    }

    void end() {
        if (skipDepth_ > 0) {
            --skipDepth_;
            return;
        }
        if (customMark_ != 0 && frames_.size() == customRun_) {
            customMark_ = 0;  // the run with the custom mark ends
        }
        Frame done = std::move(frames_.back());
        frames_.pop_back();
        if (done.aside) {
            Document text = endAside();
            if (!done.note.isEmpty()) {
                const QString mark = markOf_.value({noteEndnote_, noteId_});
                if (!markWritten_ && !mark.isEmpty()) {
                    text.text.prepend(mark + u' ');
                    for (FormatRun& run : text.runs) {
                        run.offset += mark.size() + 1;
                    }
                }
                notes_.insert({noteEndnote_, noteId_}, std::move(text));
            } else if (!text.text.isEmpty()) {
                levels_.back().waiting.push_back(std::move(text));
            }
        }
        if (done.paragraph) {
            flushWaiting();
        }
        if (frames_.empty()) {
            return;
        }
        Frame& parent = frames_.back();
        if (done.kind == Kind::Properties) {
            StyleFormat set;
            if (!done.style.isEmpty()) {
                set = styles_.characters.resolved(done.style);
            }
            set.merge(done.own);
            if (formats_) {
                set.applyTo(parent.format);
            }
            if (set.hidden) {
                parent.hidden = *set.hidden;
            }
        } else if (done.kind == Kind::Paragraph && !done.style.isEmpty()) {
            parent.format = paragraphFormat(done.style);
            parent.hidden = paragraphHidden(done.style);
        }
    }

    DocumentBuilder& main_;
    bool formats_;
    DocxStyles& styles_;
    Mode mode_;
    ReadOptions asideOptions_;
    xmlParserCtxtPtr context_ = nullptr;
    std::vector<Frame> frames_;
    std::vector<Level> levels_;
    int skipDepth_ = 0;
    bool bodyFound_ = false;
    bool tooLong_ = false;
    QString rootNamespace_;
    // Notes: the marks met in the body; while a custom mark is read, which
    // one (counted from 1) and the depth of its run's frame.
    std::vector<NoteMark> marks_;
    std::size_t customMark_ = 0;
    std::size_t customRun_ = 0;
    int footnotes_ = 0;
    int endnotes_ = 0;
    // Notes mode: the mark of each note, the note being read, its text.
    QHash<QPair<bool, QString>, QString> markOf_;
    bool noteEndnote_ = false;
    QString noteId_;
    bool markWritten_ = false;
    NoteTexts notes_;
    std::function<void(const QString&, DocumentBuilder&)> altChunk_;
};

// ---------------------------------------------------------------- .odt

const QString kText = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString kOffice = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString kStyle = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
const QString kFo = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");
const QString kSvg = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0");
const QString kTable = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString kDraw = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:drawing:1.0");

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

    // Whether text in the paragraph style `name` is hidden (text:display).
    bool paragraphHidden(const QString& name) {
        StyleFormat format = defaultParagraph_;
        if (!name.isEmpty()) {
            format.merge(styles_.resolved(name));
        }
        return format.hidden.value_or(false);
    }

    // Whether text in the text style `name` is hidden, in text that is
    // `inherited`.
    bool textHidden(const QString& name, bool inherited) {
        return styles_.contains(name) ? styles_.resolved(name).hidden.value_or(inherited)
                                      : inherited;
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
        if (a.hasAttribute(kText, QStringLiteral("display"))) {
            style.hidden = a.value(kText, QStringLiteral("display")) == u"none";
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

// The text of content.xml, read without recursion: every element opens a
// frame on a stack, so that nesting costs frames, not the stack. Text boxes
// (draw:text-box, and the paragraphs of a shape) are collected apart and
// put after the paragraph that anchors them; notes after the body.
class OdtReader {
  public:
    OdtReader(QXmlStreamReader& xml, DocumentBuilder& out, bool formats, OdtStyles& styles)
        : xml_(xml), main_(out), formats_(formats), styles_(styles) {
        asideOptions_.formats = formats;
        levels_.push_back({&main_, nullptr, {}, false, true});
    }

    void read() {
        if (styles_.read(xml_)) {
            readBody();
        }
    }

    bool tooLong() const { return tooLong_ || main_.exceeded(); }

  private:
    enum class Kind : std::uint8_t {
        Container,  // block content: paragraphs and headings, what holds them
        Inline,     // paragraph content
        Drawing,    // a frame or shape: looked through for text boxes
        Note,       // a text:note: its citation and its body
        Citation,   // a note's mark in the text
    };
    struct Frame {
        Kind kind;
        CharFormat format = {};
        bool hidden = false;
        bool paragraph = false;  // its end puts its text boxes after it
        bool aside = false;      // its content went to a builder of its own
        bool note = false;       // a note's body
    };
    struct Level {
        DocumentBuilder* out;
        std::unique_ptr<DocumentBuilder> own;
        std::vector<Document> waiting;
        // The white space state of the level below, while this one is read.
        bool spaceBefore;
        bool atParagraphStart;
    };
    struct Note {
        QString mark;
        Document text;
    };

    DocumentBuilder& out() { return *levels_.back().out; }

    QString styleName() const {
        return xml_.attributes().value(kText, QStringLiteral("style-name")).toString();
    }

    void readBody() {
        frames_.push_back({Kind::Container});  // the office:text
        while (!frames_.empty() && !xml_.atEnd()) {
            xml_.readNext();
            if (xml_.isEndElement()) {
                end();
            } else if (xml_.isCharacters()) {
                const Frame& at = frames_.back();
                if (at.kind == Kind::Inline || at.kind == Kind::Citation) {
                    if (!at.hidden) {
                        characters(xml_.text(), at.format);
                        if (at.kind == Kind::Citation) {
                            notes_.back().mark += xml_.text().trimmed();
                        }
                    }
                }
            } else if (xml_.isStartElement()) {
                start();
            }
        }
        while (levels_.size() > 1) {
            endAside();
        }
        flushWaiting();
        for (const Note& note : notes_) {
            if (!note.text.text.isEmpty()) {
                main_.startParagraph();
                main_.append(note.mark + u' ', CharFormat{});
                main_.append(note.text.text, note.text.runs);
            }
        }
    }

    void start() {
        const QStringView name = xml_.name();
        const QStringView ns = xml_.namespaceUri();
        Frame& at = frames_.back();
        switch (at.kind) {
            case Kind::Container:
                startInContainer(name, ns);
                return;
            case Kind::Inline:
                startInline(name, ns);
                return;
            case Kind::Drawing:
                if (ns == kDraw && name == u"text-box") {
                    frames_.push_back({Kind::Container});
                    beginAside();
                } else if (ns == kText && (name == u"p" || name == u"h" || name == u"list")) {
                    // A shape's own paragraphs: the shape is their text box.
                    at.kind = Kind::Container;
                    beginAside();
                    startInContainer(name, ns);
                } else if (ns == kDraw) {
                    frames_.push_back({Kind::Drawing});
                } else {
                    skip(xml_);  // images, titles, descriptions
                }
                return;
            case Kind::Note:
                if (ns == kText && name == u"note-citation") {
                    frames_.push_back({Kind::Citation, at.format, at.hidden});
                } else if (ns == kText && name == u"note-body") {
                    frames_.push_back({Kind::Container});
                    frames_.back().note = true;
                    beginAside();
                } else {
                    skip(xml_);
                }
                return;
            case Kind::Citation:
                skip(xml_);
                return;
        }
    }

    void startInContainer(QStringView name, QStringView ns) {
        if (ns == kText && (name == u"p" || name == u"h")) {
            flushWaiting();
            out().startParagraph();
            atParagraphStart_ = true;
            const QString style = styleName();
            frames_.push_back({Kind::Inline, formats_ ? styles_.paragraph(style) : CharFormat{},
                               styles_.paragraphHidden(style), true});
        } else if ((ns == kText &&
                    (name == u"tracked-changes" || name == u"note" || name == u"sequence-decls")) ||
                   (ns == kOffice && (name == u"annotation" || name == u"forms")) ||
                   (ns == kTable && name == u"table-columns")) {
            skip(xml_);
        } else {
            frames_.push_back({Kind::Container});  // list, list-item, table, section ...
        }
    }

    void startInline(QStringView name, QStringView ns) {
        const Frame at = frames_.back();
        if (ns == kText && name == u"s") {
            bool ok = false;
            const qint64 count =
                xml_.attributes().value(kText, QStringLiteral("c")).toLongLong(&ok);
            const qint64 spaces = ok && count > 0 ? count : 1;
            if (spaces > out().room()) {
                tooLong_ = true;  // the text would expand past its bound
            } else if (!at.hidden) {
                exact(QString(qsizetype(spaces), u' '), at.format);
            }
            skip(xml_);
        } else if (ns == kText && name == u"tab") {
            if (!at.hidden) {
                exact(u"\t", at.format);
            }
            skip(xml_);
        } else if (ns == kText && name == u"line-break") {
            if (!at.hidden) {
                exact(u"\r\n", CharFormat{});
            }
            skip(xml_);
        } else if (ns == kText && name == u"span") {
            const QString style = styleName();
            frames_.push_back({Kind::Inline, formats_ ? styles_.text(style, at.format) : at.format,
                               styles_.textHidden(style, at.hidden)});
        } else if (ns == kText && name == u"note") {
            notes_.push_back({});
            frames_.push_back({Kind::Note, at.format, at.hidden});
        } else if (ns == kText && name == u"hidden-text" &&
                   toggleOn(xml_.attributes().value(kText, QStringLiteral("is-hidden")))) {
            skip(xml_);
        } else if ((ns == kText && name == u"tracked-changes") ||
                   (ns == kOffice && name == u"annotation")) {
            skip(xml_);
        } else if (ns == kDraw) {
            frames_.push_back({Kind::Drawing});
        } else {
            // links, fields (their results), bookmarks ...
            frames_.push_back({Kind::Inline, at.format, at.hidden});
        }
    }

    void end() {
        const Frame done = frames_.back();
        frames_.pop_back();
        if (done.aside) {
            Document text = endAside();
            if (done.note) {
                notes_.back().text = std::move(text);
            } else if (!text.text.isEmpty()) {
                levels_.back().waiting.push_back(std::move(text));
            }
        }
        if (done.paragraph) {
            flushWaiting();
        }
    }

    void beginAside() {
        levels_.back().spaceBefore = spaceBefore_;
        levels_.back().atParagraphStart = atParagraphStart_;
        auto own = std::make_unique<DocumentBuilder>(asideOptions_);
        own->setLimit(out().room());
        DocumentBuilder* builder = own.get();
        levels_.push_back({builder, std::move(own), {}, false, true});
        frames_.back().aside = true;
        spaceBefore_ = false;
        atParagraphStart_ = true;
    }

    Document endAside() {
        flushWaiting();
        Document text;
        if (levels_.back().out->exceeded()) {
            tooLong_ = true;
        }
        levels_.back().out->finish(text);
        levels_.pop_back();
        spaceBefore_ = levels_.back().spaceBefore;
        atParagraphStart_ = levels_.back().atParagraphStart;
        return text;
    }

    void flushWaiting() {
        Level& level = levels_.back();
        for (const Document& box : level.waiting) {
            level.out->startParagraph();
            level.out->append(box.text, box.runs);
        }
        level.waiting.clear();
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
        out().append(collapsed, format);
    }

    void exact(QStringView text, const CharFormat& format) {
        out().append(text, format);
        spaceBefore_ = false;
        atParagraphStart_ = false;
    }

    QXmlStreamReader& xml_;
    DocumentBuilder& main_;
    bool formats_;
    OdtStyles& styles_;
    ReadOptions asideOptions_;
    std::vector<Frame> frames_;
    std::vector<Level> levels_;
    std::vector<Note> notes_;
    bool spaceBefore_ = false;
    bool atParagraphStart_ = true;
    bool tooLong_ = false;
};

template <typename Reader, typename Styles>
bool readPart(const std::string& bytes, const char* part, const ReadOptions& options,
              Styles& styles, Document& document, ReadError& error) {
    QXmlStreamReader xml(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())));
    DocumentBuilder builder(options);
    // The text is a fraction of its markup: room for a third of its bytes
    // saves copying the text over as it grows.
    builder.reserve(qsizetype(bytes.size() / 3));
    // Its markup holds it but for repeated spaces: as much again as a zip
    // member may inflate to from its packed bytes.
    const auto limit = qsizetype(std::min<std::int64_t>(
        kMaxTextCharacters,
        std::max<std::int64_t>(std::int64_t{1} << 20,
                               std::int64_t(bytes.size()) * kMaxInflationRatio)));
    builder.setLimit(limit);
    Reader reader(xml, builder, options.formats, styles);
    reader.read();
    if (xml.hasError()) {
        error = badXml(part, xml);
        return false;
    }
    if (reader.tooLong()) {
        error = {ReadFailure::TooLarge,
                 QStringLiteral("the text of %1 expands to more than %2 characters")
                     .arg(QLatin1StringView(part))
                     .arg(limit)};
        return false;
    }
    builder.finish(document);
    return true;
}

// Reads the styles part `part` into `styles` when the document has one:
// both programs read it, for the text too depends on it (hidden text), and
// a part that cannot be read refuses the document in both alike.
template <typename Styles>
bool readStylesPart(const ZipArchive& zip, const char* part, Styles& styles, ReadError& error) {
    if (!zip.contains(part)) {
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

bool endsWithLower(std::string_view name, std::string_view ending) {
    if (name.size() < ending.size()) {
        return false;
    }
    return QByteArray(name.substr(name.size() - ending.size()).data(), qsizetype(ending.size()))
               .toLower() == QByteArray(ending.data(), qsizetype(ending.size()));
}

}  // namespace

QString docxNoteMark(bool endnote, int number) {
    return endnote ? roman(number) : QString::number(number);
}

bool isOdtMimetype(std::string_view mimetype) {
    return mimetype.starts_with("application/vnd.oasis.opendocument.text");
}

std::optional<Document> readDocx(const ZipArchive& zip, std::string_view name,
                                 const ReadOptions& options, ReadError& error) {
    // The main part is the one the package's relationships name (Word for
    // the web writes word/document2.xml), its styles and notes those its
    // own name.
    Relationships package;
    if (!readRelationships(zip, "", package, error)) {
        return std::nullopt;
    }
    std::string main = partOfType(package, u"officeDocument");
    if (main.empty() || !zip.contains(main.c_str())) {
        if (!zip.contains("word/document.xml")) {
            error = {ReadFailure::Damaged,
                     QStringLiteral("not a Word document (the archive has no main document "
                                    "part, word/document.xml or one its relationships name)")};
            return std::nullopt;
        }
        main = "word/document.xml";
    }
    Relationships parts;
    if (!readRelationships(zip, main, parts, error)) {
        return std::nullopt;
    }
    // A part its relationships name, or where Word puts it when it has none.
    const auto part = [&](QStringView type, const char* usual) {
        std::string found = partOfType(parts, type);
        if (found.empty() && parts.isEmpty() && zip.contains(usual)) {
            found = usual;
        }
        return found;
    };
    DocxStyles styles;
    const std::string stylesPart = part(u"styles", "word/styles.xml");
    if (!stylesPart.empty() && !readStylesPart(zip, stylesPart.c_str(), styles, error)) {
        return std::nullopt;
    }
    Document document;
    document.kind = DocumentKind::Docx;
    DocumentBuilder builder(options);
    // The text is a fraction of its markup: room for a third of its bytes
    // saves copying the text over as it grows.
    builder.reserve(qsizetype(zip.inflatedSize(main.c_str()) / 3));
    DocxReader reader(builder, options.formats, styles);
    // An embedded HTML or text file (w:altChunk) is read in place by the
    // readers of its own format.
    std::optional<ReadError> chunkFailure;
    reader.onAltChunk([&](const QString& id, DocumentBuilder& out) {
        const auto it = parts.constFind(id);
        if (it == parts.cend() || chunkFailure || !zip.contains(it->target.c_str())) {
            return;
        }
        const std::string& target = it->target;
        if (!endsWithLower(target, ".htm") && !endsWithLower(target, ".html") &&
            !endsWithLower(target, ".xhtml") && !endsWithLower(target, ".txt")) {
            document.warnings.append(
                QStringLiteral("%1: the embedded part %2 is in a format that is not read; its "
                               "text is left out")
                    .arg(QString::fromUtf8(name.data(), qsizetype(name.size())),
                         QString::fromStdString(target)));
            return;
        }
        ReadError failure;
        const auto bytes = zip.read(target.c_str(), failure);
        ReadOptions chunkOptions;
        chunkOptions.formats = options.formats;
        const auto chunk =
            bytes ? readDocumentBytes(*bytes, target, chunkOptions, failure) : std::nullopt;
        if (!chunk) {
            failure.message =
                QString::fromStdString(target) + QStringLiteral(": ") + failure.message;
            chunkFailure = failure;
            return;
        }
        out.startParagraph();
        out.append(chunk->text, chunk->runs);
        document.warnings.append(chunk->warnings);
    });
    if (!reader.read(zip, main, error)) {
        return std::nullopt;
    }
    if (chunkFailure) {
        error = *chunkFailure;
        return std::nullopt;
    }
    // The notes after the body, in the order of their marks.
    if (!reader.noteMarks().empty()) {
        NoteTexts notes;
        for (const auto& [type, usual] :
             {std::pair{u"footnotes", "word/footnotes.xml"}, {u"endnotes", "word/endnotes.xml"}}) {
            const std::string notesPart = part(type, usual);
            if (notesPart.empty() || !zip.contains(notesPart.c_str())) {
                continue;
            }
            ReadOptions apart;
            apart.formats = options.formats;
            DocumentBuilder unused(apart);
            DocxReader notesReader(unused, options.formats, styles, DocxReader::Mode::Notes);
            notesReader.setNoteMarks(reader.noteMarks());
            if (!notesReader.read(zip, notesPart, error)) {
                return std::nullopt;
            }
            notes.insert(notesReader.notes());
        }
        std::set<std::pair<bool, QString>> written;
        for (const NoteMark& mark : reader.noteMarks()) {
            const auto it = notes.constFind({mark.endnote, mark.id});
            if (it != notes.cend() && written.insert({mark.endnote, mark.id}).second) {
                builder.startParagraph();
                builder.append(it->text, it->runs);
            }
        }
        if (builder.exceeded()) {
            error = {ReadFailure::TooLarge, QStringLiteral("the text of the notes is too long")};
            return std::nullopt;
        }
    }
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
    if (!readStylesPart(zip, "styles.xml", styles, error)) {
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
