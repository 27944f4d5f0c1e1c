// The HTML reader: libxml2's HTML parser, which reads real-world HTML the
// tolerant way browsers do (unclosed tags, stray markup, entities, a
// declared charset), then a walk of its tree that lays the text out as a
// browser shows it: blocks on lines of their own, white space collapsed,
// <br> a line break, <pre> and white-space: pre / pre-wrap as written.
// Style sheets count with their rules for element names ("p, li { ... }",
// as Qt's own HTML has them); other selectors are left aside.
#include "LazyXml.h"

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
    freeXml(value);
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
    void collect(xmlNode* node) {
        for (; node != nullptr; node = node->next) {
            if (node->type != XML_ELEMENT_NODE) {
                continue;
            }
            if (xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>("style")) == 0) {
                xmlChar* content = xmlNodeGetContent(node);
                if (content != nullptr) {
                    parse(fromXml(content));
                    freeXml(content);
                }
                continue;
            }
            collect(node->children);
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

    void walk(xmlNode* node, const CharFormat& format, WhiteSpace space) {
        for (; node != nullptr; node = node->next) {
            if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
                text(fromXml(node->content), format, space);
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
            const CharFormat inner =
                formats_ ? formatOf(node, name, sheetStyle, style, format) : format;
            WhiteSpace innerSpace = name == u"pre" ? WhiteSpace::Keep : space;
            innerSpace = whiteSpaceOf(style, whiteSpaceOf(sheetStyle, innerSpace));
            const bool block = blockElements().contains(name);
            if (block) {
                breakLine();
            }
            walk(node->children, inner, innerSpace);
            if (block) {
                breakLine();
            }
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

// A charset the file declares in its first bytes, or a byte-order mark:
// then libxml2 decodes it as declared.
bool declaresEncoding(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") ||
        bytes.starts_with("\xFE\xFF")) {
        return true;
    }
    const QByteArray head =
        QByteArray(bytes.data(), qsizetype(std::min<std::size_t>(bytes.size(), 4096))).toLower();
    return head.contains("charset=") || head.contains("charset =") ||
           (head.contains("<?xml version") && head.contains("encoding="));
}

}  // namespace

std::optional<Document> readHtml(std::string_view bytes, std::string_view name,
                                 const ReadOptions& options, ReadError& error) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });

    Document document;
    document.kind = DocumentKind::Html;
    std::string decoded;
    const char* encoding = nullptr;
    if (!declaresEncoding(bytes)) {
        // No declared charset: the text file's rules decide (a browser would
        // guess too), and a guess is said.
        DecodeReport report;
        std::string storage;
        const auto text = decodeText(bytes, Encoding::Auto, storage, report);
        decoded.assign(text->data(), text->size());
        bytes = decoded;
        encoding = "UTF-8";
        document.encoding = report.encoding;
        if (report.hasWarning()) {
            document.warnings.append(QString::fromStdString(warningMessage(name, report)));
        }
    }
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        error = {ReadFailure::TooLarge, QStringLiteral("the HTML is larger than 2 GB")};
        return std::nullopt;
    }
    constexpr int kFlags = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                           HTML_PARSE_NONET | HTML_PARSE_NOIMPLIED;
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
    walker.walk(xmlDocGetRootElement(tree), CharFormat{}, WhiteSpace::Collapse);
    walker.finish();
    xmlFreeDoc(tree);
    // Block edges leave no line behind the last.
    builder.dropTrailingBreaks();
    builder.finish(document);
    return document;
}

}  // namespace tavrik::files
