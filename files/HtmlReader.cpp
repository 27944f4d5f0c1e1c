// The HTML reader: libxml2's HTML parser, which reads real-world HTML the
// tolerant way browsers do (unclosed tags, stray markup, entities, a
// declared charset), then a walk of its tree that lays the text out as a
// browser shows it: blocks on lines of their own, white space collapsed,
// <br> a line break, <pre> and white-space: pre / pre-wrap as written.
// Style sheets count with their rules for element names ("p, li { ... }",
// as Qt's own HTML has them); other selectors are left aside.
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QRegularExpression>
#include <QSet>

#include <limits>
#include <mutex>

#include "DocumentBuilder.h"
#include "OfficeReaders.h"

namespace tavrik::files {

namespace {

const QSet<QString>& blockElements() {
    static const QSet<QString> names = {
        "address", "article", "aside",  "blockquote", "body",    "caption",  "center",
        "dd",      "details", "div",    "dl",         "dt",      "fieldset", "figcaption",
        "figure",  "footer",  "form",   "h1",         "h2",      "h3",       "h4",
        "h5",      "h6",      "header", "hr",         "li",      "main",     "nav",
        "ol",      "p",       "pre",    "section",    "summary", "table",    "tbody",
        "td",      "tfoot",   "th",     "thead",      "tr",      "ul",       "html"};
    return names;
}

const QSet<QString>& hiddenElements() {
    static const QSet<QString> names = {"head",     "script", "style",  "template",
                                        "noscript", "title",  "object", "iframe"};
    return names;
}

QString fromXml(const xmlChar* text) {
    return QString::fromUtf8(reinterpret_cast<const char*>(text));
}

QString attribute(xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr) {
        return {};
    }
    QString text = fromXml(value);
    xmlFree(value);
    return text;
}

std::optional<std::uint32_t> cssColor(QString value) {
    value = value.trimmed().toLower();
    static const QHash<QString, std::uint32_t> named = {
        {"black", 0x000000}, {"white", 0xFFFFFF},  {"red", 0xFF0000},    {"green", 0x008000},
        {"blue", 0x0000FF},  {"lime", 0x00FF00},   {"yellow", 0xFFFF00}, {"gray", 0x808000},
        {"grey", 0x808080},  {"maroon", 0x800000}, {"navy", 0x000080},   {"purple", 0x800080},
        {"orange", 0xFFA500}};
    if (const auto it = named.constFind(value); it != named.constEnd()) {
        return *it;
    }
    if (value.startsWith(u'#') && value.size() == 4) {
        bool ok = false;
        const uint v = QStringView(value).mid(1).toUInt(&ok, 16);
        if (ok) {
            const uint r = (v >> 8) & 0xF, g = (v >> 4) & 0xF, b = v & 0xF;
            return (r * 0x11) << 16 | (g * 0x11) << 8 | (b * 0x11);
        }
    }
    if (value.startsWith(u'#') && value.size() == 7) {
        bool ok = false;
        const uint v = QStringView(value).mid(1).toUInt(&ok, 16);
        if (ok) {
            return v;
        }
    }
    static const QRegularExpression rgb(
        QStringLiteral("^rgba?\\(\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)"));
    if (const auto m = rgb.match(value); m.hasMatch()) {
        return std::min(m.captured(1).toUInt(), 255u) << 16 |
               std::min(m.captured(2).toUInt(), 255u) << 8 | std::min(m.captured(3).toUInt(), 255u);
    }
    return std::nullopt;
}

// The declarations of a style attribute that set character formatting.
void applyStyle(const QString& style, CharFormat& format) {
    for (const QString& declaration : style.split(u';')) {
        const qsizetype colon = declaration.indexOf(u':');
        if (colon < 0) {
            continue;
        }
        const QString property = declaration.left(colon).trimmed().toLower();
        const QString value = declaration.mid(colon + 1).trimmed().toLower();
        if (property == u"font-weight") {
            bool numeric = false;
            const int weight = value.toInt(&numeric);
            format.bold = value == u"bold" || value == u"bolder" || (numeric && weight >= 600);
        } else if (property == u"font-style") {
            format.italic = value == u"italic" || value == u"oblique";
        } else if (property == u"text-decoration" || property == u"text-decoration-line") {
            format.underline = value.contains(u"underline");
        } else if (property == u"color") {
            format.color = cssColor(value);
        } else if (property == u"font-size") {
            if (value.endsWith(u"pt")) {
                format.pointSize = value.chopped(2).toDouble();
            } else if (value.endsWith(u"px")) {
                format.pointSize = value.chopped(2).toDouble() * 0.75;
            }
        } else if (property == u"font-family") {
            QString family = declaration.mid(colon + 1).section(u',', 0, 0).trimmed();
            family.remove(u'"');
            family.remove(u'\'');
            format.family = family;
        }
    }
}

// How an element lays out its white space (CSS white-space).
enum class WhiteSpace : std::uint8_t {
    Collapse,  // normal, nowrap: runs of white space are one space
    Lines,     // pre-line: line breaks kept, spaces and tabs collapsed
    Keep,      // pre, pre-wrap, break-spaces: every character kept
};

// The white-space declared in `style`, or `inherited` when it declares none.
WhiteSpace whiteSpaceOf(const QString& style, WhiteSpace inherited) {
    for (const QString& declaration : style.split(u';')) {
        const qsizetype colon = declaration.indexOf(u':');
        if (colon < 0 ||
            declaration.left(colon).trimmed().compare(u"white-space", Qt::CaseInsensitive) != 0) {
            continue;
        }
        const QString value = declaration.mid(colon + 1).trimmed().toLower();
        if (value == u"pre" || value == u"pre-wrap" || value == u"break-spaces") {
            inherited = WhiteSpace::Keep;
        } else if (value == u"pre-line") {
            inherited = WhiteSpace::Lines;
        } else if (value == u"normal" || value == u"nowrap") {
            inherited = WhiteSpace::Collapse;
        }
    }
    return inherited;
}

// The declarations of the document's style sheets by element name, from
// rules whose selectors are plain element names.
class StyleSheet {
  public:
    // The <style> elements of `first`, its siblings and what they hold,
    // walked without recursion (a document may nest deeper than a stack).
    void collect(xmlNode* first) {
        xmlNode* const top = first != nullptr ? first->parent : nullptr;
        xmlNode* node = first;
        while (node != nullptr) {
            xmlNode* down = nullptr;
            if (node->type == XML_ELEMENT_NODE) {
                if (xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>("style")) == 0) {
                    xmlChar* content = xmlNodeGetContent(node);
                    if (content != nullptr) {
                        parse(fromXml(content));
                        xmlFree(content);
                    }
                } else {
                    down = node->children;
                }
            }
            if (down != nullptr) {
                node = down;
                continue;
            }
            while (node != nullptr && node->next == nullptr) {
                node = node->parent;
                if (node == top) {
                    return;
                }
            }
            if (node != nullptr) {
                node = node->next;
            }
        }
    }

    QString declarations(const QString& element) const { return rules_.value(element); }
    bool empty() const { return rules_.isEmpty(); }

  private:
    void parse(QString css) {
        static const QRegularExpression comment(QStringLiteral("/\\*.*?\\*/"),
                                                QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression elementName(QStringLiteral("^[A-Za-z][A-Za-z0-9]*$"));
        css.remove(comment);
        qsizetype from = 0;
        for (;;) {
            const qsizetype open = css.indexOf(u'{', from);
            const qsizetype close = open < 0 ? -1 : css.indexOf(u'}', open);
            if (close < 0) {
                return;
            }
            const QString body = css.mid(open + 1, close - open - 1);
            for (const QString& selector : css.mid(from, open - from).split(u',')) {
                const QString name = selector.trimmed().toLower();
                if (elementName.match(name).hasMatch()) {
                    rules_[name] += body + u';';
                }
            }
            from = close + 1;
        }
    }

    QHash<QString, QString> rules_;
};

class HtmlWalker {
  public:
    HtmlWalker(DocumentBuilder& out, bool formats, const StyleSheet& sheet)
        : out_(out), formats_(formats), sheet_(sheet) {}

    // Lays out `first` and its siblings with what they hold, without
    // recursion: each element whose children are being walked is a frame.
    void walk(xmlNode* first) {
        struct Frame {
            xmlNode* next;  // the next sibling to lay out
            CharFormat format;
            WhiteSpace space;
            bool block;  // the parent is a block: a line ends after it
        };
        std::vector<Frame> frames;
        frames.push_back({first, CharFormat{}, WhiteSpace::Collapse, false});
        while (!frames.empty()) {
            Frame& at = frames.back();
            xmlNode* const node = at.next;
            if (node == nullptr) {
                const bool block = at.block;
                frames.pop_back();
                if (block) {
                    breakLine();
                }
                continue;
            }
            at.next = node->next;
            if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
                text(fromXml(node->content), at.format, at.space);
                continue;
            }
            if (node->type != XML_ELEMENT_NODE) {
                continue;
            }
            const QString name = fromXml(node->name).toLower();
            if (hiddenElements().contains(name)) {
                continue;
            }
            if (name == u"br") {
                dropCollapsedSpace();
                out_.lineBreak();
                lineStart_ = true;
                continue;
            }
            const QString sheetStyle = sheet_.declarations(name);
            const QString style = attribute(node, "style");
            CharFormat inner =
                formats_ ? formatOf(node, name, sheetStyle, style, at.format) : at.format;
            WhiteSpace innerSpace = name == u"pre" ? WhiteSpace::Keep : at.space;
            innerSpace = whiteSpaceOf(style, whiteSpaceOf(sheetStyle, innerSpace));
            const bool block = blockElements().contains(name);
            if (block) {
                breakLine();
            }
            frames.push_back({node->children, std::move(inner), innerSpace, block});
        }
    }

    // At the end of the text: no collapsed space is left behind.
    void finish() { dropCollapsedSpace(); }

  private:
    CharFormat formatOf(xmlNode* node, const QString& name, const QString& sheetStyle,
                        const QString& style, CharFormat format) const {
        if (name == u"b" || name == u"strong" || name == u"th" ||
            (name.size() == 2 && name[0] == u'h' && name[1].isDigit())) {
            format.bold = true;
        } else if (name == u"i" || name == u"em" || name == u"cite" || name == u"var") {
            format.italic = true;
        } else if (name == u"u" || name == u"ins") {
            format.underline = true;
        } else if (name == u"font") {
            if (const auto color = cssColor(attribute(node, "color"))) {
                format.color = color;
            }
            const QString face = attribute(node, "face");
            if (!face.isEmpty()) {
                format.family = face.section(u',', 0, 0).trimmed();
            }
        }
        if (!sheetStyle.isEmpty()) {
            applyStyle(sheetStyle, format);
        }
        if (!style.isEmpty()) {
            applyStyle(style, format);
        }
        return format;
    }

    // A browser drops a collapsed space at the end of a line (a kept one
    // stays).
    void dropCollapsedSpace() {
        if (spaceBefore_) {
            out_.dropLast(u' ');
            spaceBefore_ = false;
        }
    }

    // Ends the current line at a block's edge, unless nothing is on it.
    void breakLine() {
        dropCollapsedSpace();
        if (!lineStart_) {
            out_.startParagraph();
            lineStart_ = true;
        }
    }

    void text(const QString& text, const CharFormat& format, WhiteSpace space) {
        if (space == WhiteSpace::Keep) {
            QString kept = text;
            kept.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            kept.replace(u'\r', u'\n');
            kept.replace(u'\n', QStringLiteral("\r\n"));
            if (!kept.isEmpty()) {
                out_.append(kept, format);
                lineStart_ = kept.endsWith(u'\n');
                spaceBefore_ = false;
            }
            return;
        }
        QString collapsed;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            const bool newline = c == u'\r' || c == u'\n';
            if (newline && space == WhiteSpace::Lines) {
                if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
                    ++i;
                }
                if (spaceBefore_ && !collapsed.isEmpty()) {
                    collapsed.chop(1);
                } else if (spaceBefore_) {
                    out_.dropLast(u' ');
                }
                collapsed += QStringLiteral("\r\n");
                lineStart_ = true;
                spaceBefore_ = false;
                continue;
            }
            const bool white = newline || c == u' ' || c == u'\t' || c == u'\f';
            if (!white) {
                collapsed += c;
                lineStart_ = false;
                spaceBefore_ = false;
            } else if (!lineStart_ && !spaceBefore_) {
                collapsed += u' ';
                spaceBefore_ = true;
            }
        }
        out_.append(collapsed, format);
    }

    DocumentBuilder& out_;
    bool formats_;
    const StyleSheet& sheet_;
    bool lineStart_ = true;
    bool spaceBefore_ = false;
};

bool startsWithLower(std::string_view text, std::string_view lower) {
    if (text.size() < lower.size()) {
        return false;
    }
    for (std::size_t i = 0; i < lower.size(); ++i) {
        const char c = text[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != lower[i]) {
            return false;
        }
    }
    return true;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '/';
}

// The charset a <meta> names in the first 1024 bytes, as a browser's
// prescan finds it: <meta charset=...>, or <meta http-equiv=content-type
// content="...; charset=...">, in any order of attributes, comments
// passed over. Empty when there is none.
std::string prescanCharset(std::string_view bytes) {
    bytes = bytes.substr(0, std::min<std::size_t>(bytes.size(), 1024));
    std::size_t at = 0;
    while ((at = bytes.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = bytes.substr(at);
        if (rest.starts_with("<!--")) {
            const std::size_t end = bytes.find("-->", at + 4);
            if (end == std::string_view::npos) {
                return {};
            }
            at = end + 3;
            continue;
        }
        if (!startsWithLower(rest, "<meta") || rest.size() < 6 || !isSpace(rest[5])) {
            ++at;
            continue;
        }
        // The attributes, up to the tag's end.
        std::size_t i = at + 5;
        std::string charset;
        std::string fromContent;
        bool contentType = false;
        while (i < bytes.size() && bytes[i] != '>') {
            while (i < bytes.size() && isSpace(bytes[i])) {
                ++i;
            }
            const std::size_t nameStart = i;
            while (i < bytes.size() && !isSpace(bytes[i]) && bytes[i] != '=' && bytes[i] != '>') {
                ++i;
            }
            std::string name(bytes.substr(nameStart, i - nameStart));
            for (char& c : name) {
                c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            }
            while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t')) {
                ++i;
            }
            std::string value;
            if (i < bytes.size() && bytes[i] == '=') {
                ++i;
                while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t')) {
                    ++i;
                }
                if (i < bytes.size() && (bytes[i] == '"' || bytes[i] == '\'')) {
                    const char quote = bytes[i++];
                    const std::size_t end = std::min(bytes.find(quote, i), bytes.size());
                    value = bytes.substr(i, end - i);
                    i = end + 1;
                } else {
                    const std::size_t start = i;
                    while (i < bytes.size() && !isSpace(bytes[i]) && bytes[i] != '>') {
                        ++i;
                    }
                    value = bytes.substr(start, i - start);
                }
            }
            if (name.empty()) {
                ++i;
            } else if (name == "charset") {
                charset = value;
            } else if (name == "http-equiv") {
                contentType = startsWithLower(value, "content-type");
            } else if (name == "content") {
                std::string lower = value;
                for (char& c : lower) {
                    c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
                }
                const std::size_t found = lower.find("charset=");
                if (found != std::string::npos) {
                    fromContent = value.substr(found + 8);
                    const std::size_t end = fromContent.find_first_of(" ;\"'");
                    fromContent = fromContent.substr(0, end);
                }
            }
        }
        if (!charset.empty()) {
            return charset;
        }
        if (contentType && !fromContent.empty()) {
            return fromContent;
        }
        at = i;
    }
    return {};
}

// Word's "save as web page" puts content for browsers other than its own
// between <![if ...]> and <![endif]>: a browser shows the content and
// drops the markers, and so does this.
std::string withoutConditionalMarkers(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t open = bytes.find('<', at);
        if (open == std::string_view::npos) {
            break;
        }
        const std::string_view rest = bytes.substr(open);
        std::size_t end = open + 1;
        bool drop = false;
        if (rest.starts_with("<!--")) {
            const std::size_t close = bytes.find("-->", open + 4);
            end = close == std::string_view::npos ? bytes.size() : close + 3;
        } else if (startsWithLower(rest, "<![if") || startsWithLower(rest, "<![endif")) {
            const std::size_t close = bytes.find("]>", open + 3);
            if (close != std::string_view::npos) {
                end = close + 2;
                drop = true;
            }
        }
        out.append(bytes.substr(at, open - at));
        if (!drop) {
            out.append(bytes.substr(open, end - open));
        }
        at = end;
    }
    if (at < bytes.size()) {
        out.append(bytes.substr(at));
    }
    return out;
}

}  // namespace

std::optional<Document> readHtml(std::string_view bytes, std::string_view name,
                                 const ReadOptions& options, ReadError& error) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });

    Document document;
    document.kind = DocumentKind::Html;
    // The bytes become UTF-8 here, by a byte-order mark, the zero bytes of
    // UTF-16, a <meta> charset in the first 1024 bytes, or else the text
    // file's rules (and a guess is said); only a charset of which no reader
    // here knows, or an XML declaration's, is left to libxml2.
    std::string decoded;
    const char* encoding = "UTF-8";
    int ownEncoding = HTML_PARSE_IGNORE_ENC;
    const auto decode = [&](Encoding as) {
        DecodeReport report;
        std::string storage;
        const auto text = decodeText(bytes, as, storage, report);
        decoded.assign(text->data(), text->size());
        document.encoding = report.encoding;
        if (report.hasWarning()) {
            document.warnings.append(QString::fromStdString(warningMessage(name, report)));
        }
    };
    bool bigEndian = false;
    const std::string charset = prescanCharset(bytes);
    const auto named = encodingFromName(charset);
    if (bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") ||
        bytes.starts_with("\xFE\xFF") || looksLikeUtf16(bytes, bigEndian)) {
        decode(Encoding::Auto);
    } else if (named && *named != Encoding::Auto) {
        // A UTF-16 charset in bytes that are not UTF-16 means UTF-8, as in
        // a browser; UTF-8 with bad bytes is read with replacements.
        const bool single = *named == Encoding::Windows1251 || *named == Encoding::Koi8R ||
                            *named == Encoding::Cp866;
        decode(single ? *named : Encoding::Auto);
    } else if (!charset.empty()) {
        decoded = withoutConditionalMarkers(bytes);
        encoding = charset.c_str();
    } else if (startsWithLower(bytes, "<?xml") &&
               bytes.substr(0, bytes.find('>')).find("encoding=") != std::string_view::npos) {
        decoded = withoutConditionalMarkers(bytes);
        encoding = nullptr;
        ownEncoding = 0;
    } else {
        decode(Encoding::Auto);
    }
    if (encoding != nullptr && ownEncoding != 0 && encoding == std::string_view("UTF-8")) {
        decoded = withoutConditionalMarkers(decoded);
    }
    bytes = decoded;
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        error = {ReadFailure::TooLarge, QStringLiteral("the HTML is larger than 2 GB")};
        return std::nullopt;
    }
    // Deep nesting is read whole (the parser stops at 256 levels otherwise,
    // silently under its recovery), and laid out without recursion.
    const int kFlags = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                       HTML_PARSE_NONET | HTML_PARSE_NOIMPLIED | XML_PARSE_HUGE | ownEncoding;
    htmlDocPtr tree =
        htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, encoding, kFlags);
    if (tree == nullptr) {
        error = {ReadFailure::Damaged, QStringLiteral("the HTML cannot be read")};
        return std::nullopt;
    }
    DocumentBuilder builder(options);
    StyleSheet sheet;
    sheet.collect(xmlDocGetRootElement(tree));
    HtmlWalker walker(builder, options.formats, sheet);
    walker.walk(xmlDocGetRootElement(tree));
    walker.finish();
    xmlFreeDoc(tree);
    // Block edges leave no line behind the last.
    builder.dropTrailingBreaks();
    builder.finish(document);
    return document;
}

}  // namespace tavrik::files
