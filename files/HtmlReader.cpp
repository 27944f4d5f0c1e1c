// The HTML reader: libxml2's HTML parser, which reads real-world HTML the
// tolerant way browsers do (unclosed tags, stray markup, entities, a
// declared charset), then a walk of its tree that lays the text out as a
// browser shows it: blocks on lines of their own, white space collapsed,
// <br> a line break, <pre> as written.
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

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

class HtmlWalker {
  public:
    HtmlWalker(DocumentBuilder& out, bool formats) : out_(out), formats_(formats) {}

    void walk(xmlNode* node, const CharFormat& format, bool pre) {
        for (; node != nullptr; node = node->next) {
            if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
                text(fromXml(node->content), format, pre);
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
                out_.dropLast(u' ');
                out_.lineBreak();
                lineStart_ = true;
                continue;
            }
            const CharFormat inner = formats_ ? formatOf(node, name, format) : format;
            const bool block = blockElements().contains(name);
            if (block) {
                breakLine();
            }
            walk(node->children, inner, pre || name == u"pre");
            if (block) {
                breakLine();
            }
        }
    }

  private:
    CharFormat formatOf(xmlNode* node, const QString& name, CharFormat format) const {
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
        const QString style = attribute(node, "style");
        if (!style.isEmpty()) {
            applyStyle(style, format);
        }
        return format;
    }

    // Ends the current line at a block's edge, unless nothing is on it.
    void breakLine() {
        out_.dropLast(u' ');
        if (!lineStart_) {
            out_.startParagraph();
            lineStart_ = true;
        }
    }

    void text(const QString& text, const CharFormat& format, bool pre) {
        if (pre) {
            QString kept = text;
            kept.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            kept.replace(u'\r', u'\n');
            kept.replace(u'\n', QStringLiteral("\r\n"));
            if (!kept.isEmpty()) {
                out_.append(kept, format);
                lineStart_ = false;
            }
            return;
        }
        QString collapsed;
        for (const QChar c : text) {
            const bool white = c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f';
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
    DocumentBuilder builder(options.formats);
    HtmlWalker(builder, options.formats).walk(xmlDocGetRootElement(tree), CharFormat{}, false);
    xmlFreeDoc(tree);
    builder.dropLast(u' ');
    builder.finish(document);
    // Block edges leave no line behind the last.
    while (document.text.endsWith(QStringLiteral("\r\n"))) {
        document.text.chop(2);
    }
    return document;
}

}  // namespace tavrik::files
