#include "DocxPatcher.h"

#include <QHash>
#include <algorithm>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Document.h"
#include "DocumentWriter.h"
#include "OfficeReaders.h"
#include "PackageZip.h"
#include "TextEdits.h"
#include "ZipArchive.h"

namespace tavrik::documents {

PatchError::PatchError(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace {

constexpr char kPart[] = "word/document.xml";

// The elements of word/document.xml the patch tells apart; Other for the
// rest of the word-processing namespace, Foreign for other namespaces.
enum class Local : std::uint8_t {
    Other,
    Foreign,
    Body,
    P,
    R,
    T,
    PPr,
    RPr,
    Tab,
    Br,
    Cr,
    NoBreakHyphen,
    SoftHyphen,
    Del,
    MoveFrom,
    SectPr,
    CommentRangeStart,
    CommentRangeEnd,
    BookmarkStart,
    BookmarkEnd,
    PermStart,
    PermEnd,
    ProofErr,
    LastRenderedPageBreak,
    Hyperlink,
    SmartTag,
    SdtContent,
    CustomXml,
    FldSimple,
    FootnoteReference,
    EndnoteReference,
};

Local localOf(std::string_view name) {
    static const QHash<QByteArray, Local> names{
        {"body", Local::Body},
        {"p", Local::P},
        {"r", Local::R},
        {"t", Local::T},
        {"pPr", Local::PPr},
        {"rPr", Local::RPr},
        {"tab", Local::Tab},
        {"br", Local::Br},
        {"cr", Local::Cr},
        {"noBreakHyphen", Local::NoBreakHyphen},
        {"softHyphen", Local::SoftHyphen},
        {"del", Local::Del},
        {"moveFrom", Local::MoveFrom},
        {"sectPr", Local::SectPr},
        {"commentRangeStart", Local::CommentRangeStart},
        {"commentRangeEnd", Local::CommentRangeEnd},
        {"bookmarkStart", Local::BookmarkStart},
        {"bookmarkEnd", Local::BookmarkEnd},
        {"permStart", Local::PermStart},
        {"permEnd", Local::PermEnd},
        {"proofErr", Local::ProofErr},
        {"lastRenderedPageBreak", Local::LastRenderedPageBreak},
        {"hyperlink", Local::Hyperlink},
        {"smartTag", Local::SmartTag},
        {"sdtContent", Local::SdtContent},
        {"customXml", Local::CustomXml},
        {"fldSimple", Local::FldSimple},
        {"footnoteReference", Local::FootnoteReference},
        {"endnoteReference", Local::EndnoteReference},
    };
    return names.value(QByteArray::fromRawData(name.data(), qsizetype(name.size())), Local::Other);
}

bool isMarker(Local local) {
    switch (local) {
        case Local::BookmarkStart:
        case Local::BookmarkEnd:
        case Local::CommentRangeStart:
        case Local::CommentRangeEnd:
        case Local::PermStart:
        case Local::PermEnd:
            return true;
        default:
            return false;
    }
}

// What an edit may remove whole: text and its runs and paragraphs, their
// properties, and marks that are put back (isMarker).
bool mayDrop(Local local) {
    switch (local) {
        case Local::P:
        case Local::R:
        case Local::T:
        case Local::PPr:
        case Local::RPr:
        case Local::Tab:
        case Local::Br:
        case Local::Cr:
        case Local::NoBreakHyphen:
        case Local::SoftHyphen:
        case Local::ProofErr:
        case Local::LastRenderedPageBreak:
        case Local::Hyperlink:
        case Local::SmartTag:
            return true;
        default:
            return isMarker(local);
    }
}

// What an edit may close early and open again after it.
bool mayCut(Local local) {
    return local == Local::P || local == Local::R || local == Local::T ||
           local == Local::Hyperlink || local == Local::SmartTag;
}

// Where runs of tracked changes may stand.
bool holdsRuns(Local local) {
    return local == Local::P || local == Local::Hyperlink || local == Local::SmartTag ||
           local == Local::SdtContent || local == Local::CustomXml || local == Local::FldSimple;
}

struct Attribute {
    std::string_view name;
    std::string_view value;  // raw, as written between the quotes
    qsizetype from;          // the attribute's place, its leading space included
    qsizetype to;
};

struct Node {
    qsizetype parent = -1;
    Local local = Local::Other;
    std::string_view name;  // qualified, as written
    qsizetype startFrom = 0;
    qsizetype startTo = 0;
    qsizetype endFrom = -1;
    qsizetype endTo = -1;
    bool selfClosing = false;
    bool inProperties = false;  // inside a w:pPr or w:rPr
    bool preserve = false;      // w:t with xml:space="preserve"
    qsizetype propsFrom = -1;   // w:p: its w:pPr; w:r: its w:rPr
    qsizetype propsTo = -1;
};

enum class UnitKind : std::uint8_t { Char, Element, ParagraphBreak };

// One character of the text as the reader gives it: a character of a w:t,
// an element that stands for one (w:tab, w:br, w:noBreakHyphen), or the
// break between two paragraphs.
// Small: a document has one for each character of its text. Offsets fit
// 32 bits, as a part is at most a gigabyte (files::kMaxInflatedBytes).
struct Unit {
    UnitKind kind;
    std::int32_t node;  // Char: the w:t; Element: the element; ParagraphBreak: the paragraph after
    std::int32_t rawFrom;  // Char: its bytes; ParagraphBreak: the paragraph before
    std::int32_t rawTo;
};

// A place in the XML: a byte offset and the element whose content it is in.
struct Point {
    qsizetype raw;
    qsizetype context;
};

PatchError cannotPlace() {
    return PatchError(QStringLiteral(
        "правка задевает то, чего нет в редакторе (таблицу, рисунок, поле, сноску или "
        "записанное исправление), и её нельзя перенести в документ, ничего не потеряв"));
}

// word/document.xml taken apart: its elements in document order and the
// text the reader makes of it, unit by unit.
class DocxModel {
  public:
    explicit DocxModel(const QByteArray& xml) : xml_(xml) {
        if (xml.startsWith("\xFE\xFF") || xml.startsWith("\xFF\xFE")) {
            throw PatchError(QStringLiteral("документ записан в UTF-16"));
        }
        if (xml.size() > std::numeric_limits<std::int32_t>::max()) {
            throw PatchError(QStringLiteral("документ слишком велик"));
        }
        // The text is a fraction of its markup.
        units_.reserve(std::size_t(xml.size() / 4));
        text_.reserve(xml.size() / 4);
        parse();
    }

    const QByteArray& xml() const { return xml_; }
    const QString& text() const { return text_; }
    const std::vector<Node>& nodes() const { return nodes_; }
    const std::vector<Unit>& units() const { return units_; }
    const std::vector<qsizetype>& paragraphs() const { return paragraphs_; }
    const QByteArray& prefix() const { return prefix_; }
    long long maxId() const { return maxId_; }

    const Node& node(qsizetype i) const { return nodes_[std::size_t(i)]; }
    const Unit& unit(qsizetype i) const { return units_[std::size_t(i)]; }
    QByteArray raw(qsizetype from, qsizetype to) const { return xml_.mid(from, to - from); }

  private:
    enum class Frame : std::uint8_t { Outside, Container, Inline, Run, Text, Skipped };

    [[noreturn]] void damaged() const {
        throw PatchError(QStringLiteral("word/document.xml не разобрать"));
    }

    std::string_view view(qsizetype from, qsizetype to) const {
        return {xml_.constData() + from, std::size_t(to - from)};
    }

    void parse() {
        const qsizetype n = xml_.size();
        const char* d = xml_.constData();
        const auto startsWith = [&](qsizetype at, std::string_view what) {
            return view(at, std::min(n, at + qsizetype(what.size()))) == what;
        };
        const auto find = [&](qsizetype from, const char* what) {
            const qsizetype at = xml_.indexOf(what, from);
            if (at < 0) {
                damaged();
            }
            return at;
        };
        qsizetype pos = 0;
        while (pos < n) {
            if (d[pos] != '<') {
                qsizetype end = xml_.indexOf('<', pos);
                end = end < 0 ? n : end;
                characters(pos, end, true);
                pos = end;
            } else if (startsWith(pos, "<!--")) {
                pos = find(pos + 4, "-->") + 3;
            } else if (startsWith(pos, "<![CDATA[")) {
                const qsizetype end = find(pos + 9, "]]>");
                characters(pos + 9, end, false);
                pos = end + 3;
            } else if (startsWith(pos, "<?")) {
                pos = find(pos + 2, "?>") + 2;
            } else if (startsWith(pos, "<!")) {
                damaged();  // a document type: never in a package
            } else if (startsWith(pos, "</")) {
                const qsizetype end = find(pos, ">");
                std::string_view name = view(pos + 2, end);
                while (!name.empty() && (name.back() == ' ' || name.back() == '\t' ||
                                         name.back() == '\r' || name.back() == '\n')) {
                    name.remove_suffix(1);
                }
                if (open_.empty() || node(open_.back()).name != name) {
                    damaged();
                }
                Node& closed = nodes_[std::size_t(open_.back())];
                closed.endFrom = pos;
                closed.endTo = end + 1;
                end_();
                pos = end + 1;
            } else {
                pos = startTag(pos);
            }
        }
        if (!open_.empty() || frames_.size() != 1) {
            damaged();
        }
    }

    static bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    // Reads the start tag at `pos`; returns the offset after it.
    qsizetype startTag(qsizetype pos) {
        const qsizetype n = xml_.size();
        const char* d = xml_.constData();
        qsizetype at = pos + 1;
        while (at < n && !space(d[at]) && d[at] != '/' && d[at] != '>') {
            ++at;
        }
        Node e;
        e.name = view(pos + 1, at);
        e.startFrom = pos;
        e.parent = open_.empty() ? -1 : open_.back();
        attributes_.clear();
        for (;;) {
            const qsizetype attributeFrom = at;
            while (at < n && space(d[at])) {
                ++at;
            }
            if (at >= n) {
                damaged();
            }
            if (d[at] == '>') {
                ++at;
                break;
            }
            if (d[at] == '/' && at + 1 < n && d[at + 1] == '>') {
                e.selfClosing = true;
                at += 2;
                break;
            }
            const qsizetype nameFrom = at;
            while (at < n && d[at] != '=' && !space(d[at])) {
                ++at;
            }
            const qsizetype nameTo = at;
            while (at < n && space(d[at])) {
                ++at;
            }
            if (at >= n || d[at] != '=') {
                damaged();
            }
            ++at;
            while (at < n && space(d[at])) {
                ++at;
            }
            if (at >= n || (d[at] != '"' && d[at] != '\'')) {
                damaged();
            }
            const qsizetype close = xml_.indexOf(d[at], at + 1);
            if (close < 0) {
                damaged();
            }
            attributes_.push_back(
                {view(nameFrom, nameTo), view(at + 1, close), attributeFrom, close + 1});
            at = close + 1;
        }
        e.startTo = at;
        name(e);
        const qsizetype index = qsizetype(nodes_.size());
        nodes_.push_back(e);
        open_.push_back(index);
        start(index);
        if (e.selfClosing) {
            Node& closed = nodes_[std::size_t(index)];
            closed.endFrom = closed.endTo = at;
            end_();
        }
        return at;
    }

    // The element's meaning from its name, the namespaces of the root.
    void name(Node& e) {
        if (e.parent < 0) {
            for (const Attribute& a : attributes_) {
                const bool word =
                    a.value == "http://schemas.openxmlformats.org/wordprocessingml/2006/main" ||
                    a.value == "http://purl.oclc.org/ooxml/wordprocessingml/main";
                if (word && a.name.starts_with("xmlns:")) {
                    prefix_ = QByteArray(a.name.substr(6).data(), qsizetype(a.name.size() - 6));
                    hasPrefix_ = true;
                } else if (word && a.name == "xmlns") {
                    prefix_.clear();
                    hasPrefix_ = true;
                }
            }
            if (!hasPrefix_) {
                throw PatchError(QStringLiteral("в word/document.xml нет текста Word"));
            }
        } else {
            // The word-processing prefix bound again below the root would
            // change what the names mean: not met in packages, refused.
            // Drawings declare their own prefixes there, which is harmless.
            const QByteArray again = prefix_.isEmpty() ? QByteArray("xmlns") : "xmlns:" + prefix_;
            for (const Attribute& a : attributes_) {
                if (a.name == std::string_view(again.constData(), std::size_t(again.size()))) {
                    throw PatchError(
                        QStringLiteral("word/document.xml объявляет пространство "
                                       "имён Word не в корне"));
                }
            }
        }
        std::string_view local = e.name;
        const std::size_t colon = local.find(':');
        const std::string_view prefix =
            colon == std::string_view::npos ? std::string_view() : local.substr(0, colon);
        if (colon != std::string_view::npos) {
            local.remove_prefix(colon + 1);
        }
        if (prefix != std::string_view(prefix_.constData(), std::size_t(prefix_.size()))) {
            e.local = Local::Foreign;
        } else {
            e.local = localOf(local);
        }
        if (e.parent >= 0) {
            const Node& parent = node(e.parent);
            e.inProperties =
                parent.inProperties || parent.local == Local::PPr || parent.local == Local::RPr;
        }
        const QByteArray idName = prefix_.isEmpty() ? QByteArray("id") : prefix_ + ":id";
        for (const Attribute& a : attributes_) {
            if (a.name == std::string_view(idName.constData(), std::size_t(idName.size()))) {
                bool ok = false;
                const long long id =
                    QByteArray(a.value.data(), qsizetype(a.value.size())).toLongLong(&ok);
                if (ok) {
                    maxId_ = std::max(maxId_, id);
                }
            }
            if (e.local == Local::T && a.name == "xml:space" && a.value == "preserve") {
                e.preserve = true;
            }
        }
    }

    // The reader's frames over the raw elements: which elements give text.
    void start(qsizetype index) {
        const Node& e = node(index);
        frames_.push_back(frameFor(e));
    }

    Frame frameFor(const Node& e) {
        const Frame at = frames_.back();
        if (at == Frame::Skipped) {
            return Frame::Skipped;
        }
        if (at == Frame::Outside) {
            return e.local == Local::Body ? Frame::Container : Frame::Outside;
        }
        if (e.local == Local::Foreign) {
            return Frame::Skipped;
        }
        switch (at) {
            case Frame::Container:
                if (e.local == Local::P) {
                    paragraph(qsizetype(nodes_.size()) - 1);
                    return Frame::Inline;
                }
                if (e.local == Local::Del || e.local == Local::MoveFrom ||
                    e.local == Local::SectPr) {
                    return Frame::Skipped;
                }
                return Frame::Container;
            case Frame::Inline:
                if (e.local == Local::R) {
                    return Frame::Run;
                }
                if (e.local == Local::Del || e.local == Local::MoveFrom ||
                    e.local == Local::CommentRangeStart || e.local == Local::CommentRangeEnd ||
                    e.local == Local::PPr) {
                    return Frame::Skipped;
                }
                return Frame::Inline;
            case Frame::Run:
                if (e.local == Local::T) {
                    return Frame::Text;
                }
                if (e.local == Local::Tab) {
                    element(u'\t');
                } else if (e.local == Local::Br || e.local == Local::Cr) {
                    element(u'\n');
                } else if (e.local == Local::NoBreakHyphen) {
                    element(QChar(0x2011));
                } else if (e.local == Local::FootnoteReference ||
                           e.local == Local::EndnoteReference) {
                    noteMark(e.local == Local::EndnoteReference);
                }
                return Frame::Skipped;
            default:
                return Frame::Skipped;
        }
    }

    // A note's mark as the reader gives it: its number, or nothing when a
    // custom mark follows in the run's text.
    void noteMark(bool endnote) {
        const QByteArray custom =
            prefix_.isEmpty() ? QByteArray("customMarkFollows") : prefix_ + ":customMarkFollows";
        for (const Attribute& a : attributes_) {
            if (a.name == std::string_view(custom.constData(), std::size_t(custom.size())) &&
                (a.value == "1" || a.value == "true" || a.value == "on")) {
                return;
            }
        }
        const QString mark = files::docxNoteMark(endnote, endnote ? ++endnotes_ : ++footnotes_);
        for (const QChar c : mark) {
            element(c);
        }
    }

    void paragraph(qsizetype index) {
        if (!paragraphs_.empty()) {
            units_.push_back({UnitKind::ParagraphBreak, std::int32_t(index),
                              std::int32_t(paragraphs_.back()), 0});
            text_ += u'\n';
        }
        paragraphs_.push_back(index);
    }

    void element(QChar c) {
        units_.push_back({UnitKind::Element, std::int32_t(nodes_.size()) - 1, 0, 0});
        text_ += c;
    }

    void end_() {
        const qsizetype index = open_.back();
        open_.pop_back();
        frames_.pop_back();
        const Node& e = node(index);
        if (e.parent >= 0 && ((e.local == Local::RPr && node(e.parent).local == Local::R) ||
                              (e.local == Local::PPr && node(e.parent).local == Local::P))) {
            Node& parent = nodes_[std::size_t(e.parent)];
            if (parent.propsFrom < 0) {
                parent.propsFrom = e.startFrom;
                parent.propsTo = e.endTo;
            }
        }
    }

    // Text of a w:t, each character with its bytes; line ends normalised to
    // '\n' as an XML parser does (not in CDATA: there too, but rarely met).
    void characters(qsizetype from, qsizetype to, bool entities) {
        if (frames_.back() != Frame::Text) {
            return;
        }
        const qsizetype t = open_.back();
        const auto* d = reinterpret_cast<const unsigned char*>(xml_.constData());
        qsizetype at = from;
        while (at < to) {
            const qsizetype charFrom = at;
            char32_t c = 0;
            if (entities && d[at] == '&') {
                const qsizetype semicolon = xml_.indexOf(';', at);
                if (semicolon < 0 || semicolon >= to) {
                    damaged();
                }
                const std::string_view entity = view(at + 1, semicolon);
                at = semicolon + 1;
                if (entity == "lt") {
                    c = '<';
                } else if (entity == "gt") {
                    c = '>';
                } else if (entity == "amp") {
                    c = '&';
                } else if (entity == "quot") {
                    c = '"';
                } else if (entity == "apos") {
                    c = '\'';
                } else if (entity.starts_with("#x")) {
                    bool ok = false;
                    c = char32_t(QByteArray(entity.data() + 2, qsizetype(entity.size() - 2))
                                     .toUInt(&ok, 16));
                    if (!ok) {
                        damaged();
                    }
                } else if (entity.starts_with('#')) {
                    bool ok = false;
                    c = char32_t(QByteArray(entity.data() + 1, qsizetype(entity.size() - 1))
                                     .toUInt(&ok, 10));
                    if (!ok) {
                        damaged();
                    }
                } else {
                    damaged();
                }
            } else if (d[at] == '\r') {
                at += at + 1 < to && d[at + 1] == '\n' ? 2 : 1;
                c = '\n';
            } else {
                const unsigned char lead = d[at];
                const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
                if (at + length > to) {
                    damaged();
                }
                c = length == 1   ? lead
                    : length == 2 ? lead & 0x1F
                    : length == 3 ? lead & 0x0F
                                  : lead & 0x07;
                for (int i = 1; i < length; ++i) {
                    c = (c << 6) | (d[at + i] & 0x3F);
                }
                at += length;
            }
            const auto unit =
                Unit{UnitKind::Char, std::int32_t(t), std::int32_t(charFrom), std::int32_t(at)};
            if (QChar::requiresSurrogates(c)) {
                units_.push_back(unit);
                units_.push_back(unit);
                text_ += QChar(QChar::highSurrogate(c));
                text_ += QChar(QChar::lowSurrogate(c));
            } else {
                units_.push_back(unit);
                text_ += QChar(char16_t(c));
            }
        }
    }

    const QByteArray& xml_;
    std::vector<Node> nodes_;
    std::vector<qsizetype> open_;
    std::vector<Frame> frames_{Frame::Outside};
    std::vector<Attribute> attributes_;
    std::vector<Unit> units_;
    std::vector<qsizetype> paragraphs_;
    QString text_;
    QByteArray prefix_;
    bool hasPrefix_ = false;
    int footnotes_ = 0;
    int endnotes_ = 0;
    long long maxId_ = 0;
};

QByteArray escaped(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'&') {
            out += QStringLiteral("&amp;");
        } else if (u == u'<') {
            out += QStringLiteral("&lt;");
        } else if (u == u'>') {
            out += QStringLiteral("&gt;");
        } else if (u == u'"') {
            out += QStringLiteral("&quot;");
        } else if ((u >= 0x20 || u == u'\t') && u != 0xFFFC && u != 0xFFFE && u != 0xFFFF) {
            out += c;
        }
    }
    return out.toUtf8();
}

// The edits written into the XML, as splices of its bytes.
class Patcher {
  public:
    Patcher(const DocxModel& model, const std::optional<TrackedChanges>& tracked)
        : m_(model), tracked_(tracked), nextId_(model.maxId() + 1) {}

    void apply(const TextEdit& edit) {
        if (tracked_) {
            applyTracked(edit);
        } else {
            applyPlain(edit);
        }
    }

    QByteArray result() {
        std::stable_sort(splices_.begin(), splices_.end(),
                         [](const Splice& a, const Splice& b) { return a.from < b.from; });
        QByteArray out;
        out.reserve(m_.xml().size() + 1024);
        qsizetype at = 0;
        for (const Splice& s : splices_) {
            if (s.from < at) {
                continue;  // a tag put right that an edit before has written anew
            }
            out += QByteArrayView(m_.xml()).sliced(at, s.from - at);
            out += s.with;
            at = s.to;
        }
        out += QByteArrayView(m_.xml()).sliced(at);
        return out;
    }

  private:
    struct Splice {
        qsizetype from;
        qsizetype to;
        QByteArray with;
    };

    QByteArray w(const char* local) const {
        return m_.prefix().isEmpty() ? QByteArray(local) : m_.prefix() + ':' + local;
    }

    const Node& node(qsizetype i) const { return m_.node(i); }

    // The element and its ancestors, the root first.
    std::vector<qsizetype> chain(qsizetype context) const {
        std::vector<qsizetype> out;
        for (qsizetype at = context; at >= 0; at = node(at).parent) {
            out.push_back(at);
        }
        std::reverse(out.begin(), out.end());
        return out;
    }

    qsizetype contentStart(const Node& p) const { return p.propsFrom >= 0 ? p.propsTo : p.startTo; }

    Point before(qsizetype i) const {
        const Unit& u = m_.unit(i);
        switch (u.kind) {
            case UnitKind::Char:
                return {u.rawFrom, u.node};
            case UnitKind::Element:
                return {node(u.node).startFrom, node(u.node).parent};
            case UnitKind::ParagraphBreak: {
                const Node& p = node(u.rawFrom);  // the paragraph before
                // An empty paragraph written as one tag goes as a whole.
                return p.selfClosing ? Point{p.startFrom, p.parent} : Point{p.endFrom, u.rawFrom};
            }
        }
        return {};
    }

    Point after(qsizetype i) const {
        const Unit& u = m_.unit(i);
        switch (u.kind) {
            case UnitKind::Char:
                return {u.rawTo, u.node};
            case UnitKind::Element:
                return {node(u.node).endTo, node(u.node).parent};
            case UnitKind::ParagraphBreak: {
                const Node& first = node(u.rawFrom);  // the paragraph before
                if (first.selfClosing) {
                    return {first.endTo, first.parent};
                }
                const Node& p = node(u.node);
                return p.selfClosing ? Point{p.endTo, p.parent} : Point{contentStart(p), u.node};
            }
        }
        return {};
    }

    // Where text typed at `at` goes: after the character before it in its
    // paragraph, else before the one after it, else into the empty
    // paragraph.
    Point insertionPoint(qsizetype at) const {
        const auto count = qsizetype(m_.units().size());
        if (at > 0 && m_.unit(at - 1).kind != UnitKind::ParagraphBreak) {
            return after(at - 1);
        }
        if (at < count && m_.unit(at).kind != UnitKind::ParagraphBreak) {
            return before(at);
        }
        qsizetype p = -1;
        if (at > 0) {
            p = m_.unit(at - 1).node;
        } else if (!m_.paragraphs().empty()) {
            p = m_.paragraphs().front();
        }
        if (p < 0) {
            throw cannotPlace();
        }
        return {node(p).selfClosing ? node(p).startFrom : node(p).endFrom, p};
    }

    QByteArray closeTag(qsizetype i) const {
        return "</" + QByteArray(node(i).name.data(), qsizetype(node(i).name.size())) + '>';
    }

    // The element's start tag again (and its properties, for a paragraph or
    // a run). A copy (a paragraph split) loses the ids that must stay unique
    // and a section's end.
    QByteArray openTag(qsizetype i, bool copy) const {
        const Node& e = node(i);
        if (e.local == Local::T) {
            return '<' + w("t") + " xml:space=\"preserve\">";
        }
        QByteArray tag = m_.raw(e.startFrom, e.startTo);
        if (e.selfClosing) {
            tag.chop(2);
            tag += '>';
        }
        if (copy && e.local == Local::P) {
            for (const char* id : {"w14:paraId", "w14:textId"}) {
                const qsizetype at = tag.indexOf(QByteArray(" ") + id + "=\"");
                if (at >= 0) {
                    const qsizetype end = tag.indexOf('"', at + qsizetype(std::strlen(id)) + 3);
                    tag.remove(at, end + 1 - at);
                }
            }
        }
        if (e.propsFrom >= 0 && (e.local == Local::P || e.local == Local::R)) {
            QByteArray props = m_.raw(e.propsFrom, e.propsTo);
            if (copy && e.local == Local::P) {
                props = withoutSection(i);
            }
            tag += props;
        }
        return tag;
    }

    // A paragraph's properties without the section they end.
    QByteArray withoutSection(qsizetype paragraph) const {
        const Node& p = node(paragraph);
        for (qsizetype i = paragraph + 1; i < qsizetype(m_.nodes().size()); ++i) {
            const Node& e = node(i);
            if (e.startFrom >= p.propsTo) {
                break;
            }
            if (e.startFrom > p.propsFrom && e.local == Local::SectPr) {
                return m_.raw(p.propsFrom, e.startFrom) + m_.raw(e.endTo, p.propsTo);
            }
        }
        return m_.raw(p.propsFrom, p.propsTo);
    }

    // The run properties of a paragraph's mark, for text in a new run of
    // it; none when they record a change.
    QByteArray markProperties(qsizetype p) const {
        const Node& paragraph = node(p);
        if (paragraph.propsFrom < 0) {
            return {};
        }
        for (qsizetype i = p + 1; i < qsizetype(m_.nodes().size()); ++i) {
            const Node& e = node(i);
            if (e.startFrom >= paragraph.propsTo) {
                break;
            }
            if (e.local == Local::RPr && node(e.parent).local == Local::PPr) {
                for (qsizetype j = i + 1; j < qsizetype(m_.nodes().size()); ++j) {
                    const Node& inner = node(j);
                    if (inner.startFrom >= e.endTo) {
                        break;
                    }
                    if (inner.local != Local::Other) {
                        return {};  // w:ins, w:del, w:moveFrom ... of the mark
                    }
                }
                return m_.raw(e.startFrom, e.endTo);
            }
        }
        return {};
    }

    // The new text's pieces as run content: w:t, w:tab, w:br.
    QByteArray runContent(QStringView text, const char* textElement = "t") const {
        QByteArray out;
        qsizetype from = 0;
        const auto flush = [&](qsizetype to) {
            if (to > from) {
                out += '<' + w(textElement) + " xml:space=\"preserve\">" +
                       escaped(text.mid(from, to - from)) + "</" + w(textElement) + '>';
            }
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == u'\t' || text[i] == QChar::LineSeparator) {
                flush(i);
                out += '<' + w(text[i] == u'\t' ? "tab" : "br") + "/>";
                from = i + 1;
            }
        }
        flush(text.size());
        return out;
    }

    static bool plainText(QStringView text) {
        return !text.contains(u'\t') && !text.contains(QChar::LineSeparator);
    }

    // Text of one paragraph at a place whose element is `context`.
    QByteArray textAt(QStringView text, qsizetype context) const {
        if (text.isEmpty()) {
            return {};
        }
        switch (node(context).local) {
            case Local::T:
                if (plainText(text)) {
                    return escaped(text);
                }
                return closeTag(context) + runContent(text) + openTag(context, false);
            case Local::R:
                return runContent(text);
            case Local::P:
                return '<' + w("r") + '>' + markProperties(context) + runContent(text) + "</" +
                       w("r") + '>';
            default:
                throw cannotPlace();
        }
    }

    // Text with paragraph breaks at `context`: each break closes the
    // elements up to the paragraph and opens copies of them.
    QByteArray splitText(QStringView text, qsizetype context) const {
        const std::vector<qsizetype> up = chain(context);
        auto paragraph = up.end();
        for (auto it = up.begin(); it != up.end(); ++it) {
            if (node(*it).local == Local::P) {
                paragraph = it;
            }
        }
        QByteArray out;
        qsizetype from = 0;
        for (qsizetype at = text.indexOf(u'\n'); at >= 0; at = text.indexOf(u'\n', from)) {
            if (paragraph == up.end()) {
                throw cannotPlace();
            }
            out += textAt(text.mid(from, at - from), context);
            for (auto it = up.end(); it != paragraph;) {
                --it;
                if (!mayCut(node(*it).local)) {
                    throw cannotPlace();
                }
                out += closeTag(*it);
            }
            for (auto it = paragraph; it != up.end(); ++it) {
                out += openTag(*it, true);
            }
            from = at + 1;
        }
        out += textAt(text.mid(from), context);
        return out;
    }

    // What stands between `a` and `b` goes: only text, its runs and
    // paragraphs may. Returns the marks in it, to be written back.
    QByteArray dropped(qsizetype from, qsizetype to) const {
        const std::vector<Node>& nodes = m_.nodes();
        auto it = std::lower_bound(nodes.begin(), nodes.end(), from,
                                   [](const Node& e, qsizetype at) { return e.startFrom < at; });
        QByteArray marks;
        for (; it != nodes.end() && it->startFrom < to; ++it) {
            if (it->endTo > to) {
                continue;  // opened in the stretch, closed after: a chain's, checked there
            }
            if (it->local == Local::SectPr) {
                throw cannotPlace();  // a section's end goes with its paragraph
            }
            if (it->inProperties) {
                continue;
            }
            if (!mayDrop(it->local)) {
                throw cannotPlace();
            }
            if (isMarker(it->local)) {
                marks += m_.raw(it->startFrom, it->endTo);
            }
        }
        return marks;
    }

    // The deepest element both chains share (its index in them).
    static std::size_t common(const std::vector<qsizetype>& a, const std::vector<qsizetype>& b) {
        std::size_t j = 0;
        while (j + 1 < a.size() && j + 1 < b.size() && a[j + 1] == b[j + 1]) {
            ++j;
        }
        return j;
    }

    void addSplice(Point a, Point b, QByteArray with) {
        splices_.push_back({a.raw, b.raw, std::move(with)});
        const Node& t = node(a.context);
        if (t.local == Local::T && !t.preserve && preserved_.insert(a.context).second) {
            // Spaces at the ends of the text that stays or comes in.
            splices_.push_back({t.startTo - 1, t.startTo - 1, " xml:space=\"preserve\""});
        }
    }

    void applyPlain(const TextEdit& edit) {
        Point a;
        Point b;
        if (edit.from < edit.to) {
            a = before(edit.from);
            b = after(edit.to - 1);
        } else {
            a = b = insertionPoint(edit.from);
        }
        if (node(a.context).local == Local::P && node(a.context).selfClosing) {
            // Into an empty paragraph written as one tag: written whole.
            const qsizetype p = a.context;
            addSplice({node(p).startFrom, node(p).parent}, {node(p).endTo, node(p).parent},
                      openTag(p, false) + splitText(edit.text, p) + closeTag(p));
            return;
        }
        const QByteArray marks = dropped(a.raw, b.raw);
        const std::vector<qsizetype> up = chain(a.context);
        const std::vector<qsizetype> down = chain(b.context);
        std::size_t keep = common(up, down);
        if (keep + 1 < up.size() && keep + 1 < down.size() &&
            node(up[keep + 1]).local == Local::P && node(down[keep + 1]).local == Local::P) {
            ++keep;  // two paragraphs become one
        }
        QByteArray with = splitText(edit.text, a.context);
        for (std::size_t i = up.size(); i > keep + 1;) {
            --i;
            if (!mayCut(node(up[i]).local)) {
                throw cannotPlace();
            }
            with += closeTag(up[i]);
        }
        with += marks;
        for (std::size_t i = keep + 1; i < down.size(); ++i) {
            if (!mayCut(node(down[i]).local)) {
                throw cannotPlace();
            }
            with += openTag(down[i], false);
        }
        addSplice(a, b, std::move(with));
    }

    QByteArray changeTag(const char* kind) {
        QString author = tracked_->author;
        return '<' + w(kind) + ' ' + w("id") + "=\"" + QByteArray::number(nextId_++) + "\" " +
               w("author") + "=\"" + escaped(author) + "\" " + w("date") + "=\"" +
               tracked_->date.toUTC().toString(Qt::ISODate).toUtf8() + "\">";
    }

    // The run whose properties text at `context` takes.
    qsizetype runOf(qsizetype context) const {
        const Node& e = node(context);
        if (e.local == Local::T) {
            return e.parent;
        }
        return e.local == Local::R ? context : -1;
    }

    QByteArray runProperties(qsizetype run) const {
        const Node& r = node(run);
        return r.propsFrom >= 0 ? m_.raw(r.propsFrom, r.propsTo) : QByteArray();
    }

    void applyTracked(const TextEdit& edit) {
        if (edit.text.contains(u'\n')) {
            throw PatchError(
                QStringLiteral("правка делит абзац, а такую правку нельзя "
                               "записать исправлением"));
        }
        for (qsizetype i = edit.from; i < edit.to; ++i) {
            if (m_.unit(i).kind == UnitKind::ParagraphBreak) {
                throw PatchError(
                    QStringLiteral("правка соединяет абзацы, а такую правку нельзя "
                                   "записать исправлением"));
            }
        }
        Point a;
        Point b;
        if (edit.from < edit.to) {
            a = before(edit.from);
            b = after(edit.to - 1);
        } else {
            a = b = insertionPoint(edit.from);
        }
        const qsizetype anchor = runOf(a.context);
        const QByteArray inserted =
            edit.text.isEmpty()
                ? QByteArray()
                : changeTag("ins") + '<' + w("r") + '>' +
                      (anchor >= 0 ? runProperties(anchor) : markProperties(a.context)) +
                      runContent(edit.text) + "</" + w("r") + "></" + w("ins") + '>';
        if (node(a.context).local == Local::P && node(a.context).selfClosing) {
            const qsizetype p = a.context;
            addSplice({node(p).startFrom, node(p).parent}, {node(p).endTo, node(p).parent},
                      openTag(p, false) + inserted + closeTag(p));
            return;
        }
        const QByteArray marks = dropped(a.raw, b.raw);
        const std::vector<qsizetype> up = chain(a.context);
        const std::vector<qsizetype> down = chain(b.context);
        std::size_t keep = common(up, down);
        while (node(up[keep]).local == Local::T || node(up[keep]).local == Local::R) {
            --keep;
        }
        if (!holdsRuns(node(up[keep]).local)) {
            throw cannotPlace();
        }
        QByteArray with;
        for (std::size_t i = up.size(); i > keep + 1;) {
            --i;
            if (!mayCut(node(up[i]).local)) {
                throw cannotPlace();
            }
            with += closeTag(up[i]);
        }
        with += deleted(edit.from, edit.to);
        with += marks;
        with += inserted;
        for (std::size_t i = keep + 1; i < down.size(); ++i) {
            if (!mayCut(node(down[i]).local)) {
                throw cannotPlace();
            }
            with += openTag(down[i], false);
        }
        addSplice(a, b, std::move(with));
    }

    // The old text of [from, to) as deleted runs, each in its run's
    // properties.
    QByteArray deleted(qsizetype from, qsizetype to) {
        if (from == to) {
            return {};
        }
        QByteArray out = changeTag("del");
        qsizetype run = -1;
        QString pending;
        const auto flush = [&] {
            if (run >= 0) {
                out += runContent(pending, "delText") + "</" + w("r") + '>';
            }
            pending.clear();
        };
        for (qsizetype i = from; i < to; ++i) {
            const Unit& u = m_.unit(i);
            const qsizetype owner = node(u.node).parent;  // the w:r of the w:t or element
            if (owner != run) {
                flush();
                run = owner;
                out += '<' + w("r") + '>' + runProperties(run);
            }
            if (u.kind == UnitKind::Char) {
                pending += m_.text()[i];
            } else {
                out += runContent(pending, "delText");
                pending.clear();
                out += m_.raw(node(u.node).startFrom, node(u.node).endTo);
            }
        }
        flush();
        out += "</" + w("del") + '>';
        return out;
    }

    const DocxModel& m_;
    const std::optional<TrackedChanges>& tracked_;
    long long nextId_;
    std::vector<Splice> splices_;
    std::set<qsizetype> preserved_;  // the w:t whose spaces are kept now
};

// The reader's text in the editor's terms: paragraphs and line breaks '\n'.
QString readBack(const QByteArray& package) {
    files::ReadOptions options;
    options.formats = false;
    files::ReadError error;
    const auto document =
        files::readDocumentBytes(std::string_view(package.constData(), std::size_t(package.size())),
                                 "document.docx", options, error);
    if (!document) {
        return QStringLiteral("\uFFFF");  // matches no editor's text
    }
    QString text = document->text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

}  // namespace

QByteArray patchDocx(const QByteArray& package, const QString& opened, const QString& edited,
                     const std::optional<TrackedChanges>& tracked) {
    files::ReadError error;
    const std::string_view bytes(package.constData(), std::size_t(package.size()));
    const auto zip = files::ZipArchive::open(bytes, error);
    const auto part = zip ? zip->read(kPart, error) : std::nullopt;
    if (!part) {
        throw PatchError(QStringLiteral("документ не прочитать (%1)").arg(error.message));
    }
    const QByteArray xml = QByteArray::fromStdString(*part);
    const DocxModel model(xml);
    // The reader puts the notes after the body: they stay as they are.
    const QString& body = model.text();
    const QString notes = opened.mid(body.size());
    if (!opened.startsWith(body) || (!notes.isEmpty() && !notes.startsWith(u'\n'))) {
        // The file changed since, or its markup holds text this model
        // reads otherwise than the reader did.
        throw PatchError(QStringLiteral("текст документа не удалось сопоставить с его разметкой"));
    }
    if (!edited.endsWith(notes)) {
        throw PatchError(QStringLiteral("правки в сносках Tavrik в документ не переносит"));
    }
    const QString editedBody = edited.chopped(notes.size());
    Patcher patcher(model, tracked);
    std::vector<TextEdit> edits = textEdits(body, editedBody);
    if (tracked) {
        edits = wholeWords(body, edits);
    }
    for (const TextEdit& edit : edits) {
        patcher.apply(edit);
    }
    const QByteArray result = replacePackageMember(package, kPart, patcher.result());
    if (readBack(result) != edited) {
        throw PatchError(QStringLiteral("правки не удалось перенести в документ в точности"));
    }
    return result;
}

}  // namespace tavrik::documents
