#include "OdtPatcher.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "Document.h"
#include "PackageZip.h"
#include "TextEdits.h"
#include "ZipArchive.h"

namespace tavrik::documents {

namespace {

constexpr char kPart[] = "content.xml";
constexpr std::string_view kTextNs = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view kOfficeNs = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view kDrawNs = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";
constexpr std::string_view kTableNs = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr std::string_view kDcNs = "http://purl.org/dc/elements/1.1/";

// The elements of content.xml the patch tells apart.
enum class Local : std::uint8_t {
    Other,  // of another namespace, or one the patch need not know
    OtherText,
    OfficeText,
    Annotation,
    Forms,
    TableColumns,
    Draw,  // any element of the drawing namespace
    P,
    H,
    Span,
    A,
    S,
    Tab,
    LineBreak,
    SoftPageBreak,
    Bookmark,
    BookmarkStart,
    BookmarkEnd,
    Note,
    NoteCitation,
    TrackedChanges,
    SequenceDecls,
    HiddenText,
};

Local textLocal(std::string_view name) {
    static const QHash<QByteArray, Local> names{
        {"p", Local::P},
        {"h", Local::H},
        {"span", Local::Span},
        {"a", Local::A},
        {"s", Local::S},
        {"tab", Local::Tab},
        {"line-break", Local::LineBreak},
        {"soft-page-break", Local::SoftPageBreak},
        {"bookmark", Local::Bookmark},
        {"bookmark-start", Local::BookmarkStart},
        {"bookmark-end", Local::BookmarkEnd},
        {"note", Local::Note},
        {"note-citation", Local::NoteCitation},
        {"tracked-changes", Local::TrackedChanges},
        {"sequence-decls", Local::SequenceDecls},
        {"hidden-text", Local::HiddenText},
    };
    return names.value(QByteArray::fromRawData(name.data(), qsizetype(name.size())),
                       Local::OtherText);
}

bool isParagraph(Local local) {
    return local == Local::P || local == Local::H;
}

// Marks an edit over them keeps (written back after it).
bool isMarker(Local local) {
    return local == Local::Bookmark || local == Local::BookmarkStart || local == Local::BookmarkEnd;
}

// What an edit may remove whole.
bool mayDrop(Local local) {
    switch (local) {
        case Local::P:
        case Local::H:
        case Local::Span:
        case Local::A:
        case Local::S:
        case Local::Tab:
        case Local::LineBreak:
        case Local::SoftPageBreak:
            return true;
        default:
            return isMarker(local);
    }
}

// What an edit may close early and open again after it.
bool mayCut(Local local) {
    return isParagraph(local) || local == Local::Span || local == Local::A;
}

struct Attribute {
    std::string_view name;
    std::string_view value;  // raw, as written between the quotes
};

struct Node {
    qsizetype parent = -1;
    Local local = Local::Other;
    std::string_view name;   // qualified, as written
    std::string_view style;  // text:style-name, raw
    qsizetype startFrom = 0;
    qsizetype startTo = 0;
    qsizetype endFrom = -1;
    qsizetype endTo = -1;
    bool selfClosing = false;
};

enum class UnitKind : std::uint8_t { Char, Element, Locked, ParagraphBreak };

// One character of the text as the reader gives it: a character of the
// character data (a run of white space that reads as one space counts as
// that space), an element that stands for one or more (text:s, text:tab,
// text:line-break), a character of a note's mark, or the break between two
// paragraphs.
struct Unit {
    UnitKind kind;
    std::int32_t node;     // Char: the element around; Element: itself; Locked: the
                           // text:note; ParagraphBreak: the paragraph after
    std::int32_t rawFrom;  // Char: its bytes; ParagraphBreak: the paragraph before
    std::int32_t rawTo;
};

struct Point {
    qsizetype raw;
    qsizetype context;
};

PatchError cannotPlace() {
    return PatchError(QStringLiteral(
        "правка задевает то, чего нет в редакторе (таблицу, список, рисунок, поле, сноску или "
        "записанное исправление), и её нельзя перенести в документ, ничего не потеряв"));
}

PatchError mismatch() {
    return PatchError(QStringLiteral("текст документа не удалось сопоставить с его разметкой"));
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// content.xml taken apart: its elements in document order and the text the
// reader makes of it, unit by unit, white space collapsed as it does.
class OdtModel {
  public:
    // `most`: the most characters its text may have (the opened text's);
    // past them it cannot be that text.
    OdtModel(const QByteArray& xml, qsizetype most) : xml_(xml), most_(most) {
        if (xml.size() > std::numeric_limits<std::int32_t>::max()) {
            throw PatchError(QStringLiteral("документ слишком велик"));
        }
        units_.reserve(std::size_t(xml.size() / 8));
        parse();
    }

    const QByteArray& xml() const { return xml_; }
    const QString& text() const { return text_; }
    const std::vector<Node>& nodes() const { return nodes_; }
    const std::vector<Unit>& units() const { return units_; }
    const std::vector<qsizetype>& paragraphs() const { return paragraphs_; }
    const Node& node(qsizetype i) const { return nodes_[std::size_t(i)]; }
    const Unit& unit(qsizetype i) const { return units_[std::size_t(i)]; }
    QByteArray raw(qsizetype from, qsizetype to) const { return xml_.mid(from, to - from); }
    // A frame's text boxes, which the reader moves after their paragraph.
    bool movedText() const { return movedText_; }
    const QByteArray& textPrefix() const { return prefixes_[0]; }
    const QByteArray& officePrefix() const { return prefixes_[1]; }
    // Empty when the root does not bind the namespace.
    const QByteArray& dcPrefix() const { return prefixes_[4]; }
    bool hasDcPrefix() const { return bound_[4]; }
    bool prefixBound(const QByteArray& prefix) const { return declared_.contains(prefix); }
    const QSet<QByteArray>& ids() const { return ids_; }
    qsizetype root() const { return 0; }
    qsizetype officeText() const { return officeText_; }

  private:
    enum class Frame : std::uint8_t {
        Outside,
        Container,
        Inline,
        Drawing,
        Note,
        Citation,
        Skipped
    };

    [[noreturn]] void damaged() const {
        throw PatchError(QStringLiteral("content.xml не разобрать"));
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
                while (!name.empty() && isSpace(name.back())) {
                    name.remove_suffix(1);
                }
                if (open_.empty() || node(open_.back()).name != name) {
                    damaged();
                }
                Node& closed = nodes_[std::size_t(open_.back())];
                closed.endFrom = pos;
                closed.endTo = end + 1;
                open_.pop_back();
                frames_.pop_back();
                pos = end + 1;
            } else {
                pos = startTag(pos);
            }
        }
        if (!open_.empty() || frames_.size() != 1 || nodes_.empty()) {
            damaged();
        }
    }

    qsizetype startTag(qsizetype pos) {
        const qsizetype n = xml_.size();
        const char* d = xml_.constData();
        qsizetype at = pos + 1;
        while (at < n && !isSpace(d[at]) && d[at] != '/' && d[at] != '>') {
            ++at;
        }
        Node e;
        e.name = view(pos + 1, at);
        e.startFrom = pos;
        e.parent = open_.empty() ? -1 : open_.back();
        if (e.parent < 0 && !nodes_.empty()) {
            damaged();  // a second root
        }
        attributes_.clear();
        for (;;) {
            while (at < n && isSpace(d[at])) {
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
            while (at < n && d[at] != '=' && !isSpace(d[at])) {
                ++at;
            }
            const qsizetype nameTo = at;
            while (at < n && isSpace(d[at])) {
                ++at;
            }
            if (at >= n || d[at] != '=') {
                damaged();
            }
            ++at;
            while (at < n && isSpace(d[at])) {
                ++at;
            }
            if (at >= n || (d[at] != '"' && d[at] != '\'')) {
                damaged();
            }
            const qsizetype close = xml_.indexOf(d[at], at + 1);
            if (close < 0) {
                damaged();
            }
            attributes_.push_back({view(nameFrom, nameTo), view(at + 1, close)});
            at = close + 1;
        }
        e.startTo = at;
        name(e);
        const qsizetype index = qsizetype(nodes_.size());
        nodes_.push_back(e);
        open_.push_back(index);
        frames_.push_back(frameFor(index));
        if (e.selfClosing) {
            Node& closed = nodes_[std::size_t(index)];
            closed.endFrom = closed.endTo = at;
            open_.pop_back();
            frames_.pop_back();
        }
        return at;
    }

    // The namespaces of the root: content.xml binds them all there.
    void name(Node& e) {
        spaces_ = 1;
        hidden_ = false;
        static constexpr std::string_view kUris[] = {kTextNs, kOfficeNs, kDrawNs, kTableNs, kDcNs};
        for (const Attribute& a : attributes_) {
            const bool declaration = a.name == "xmlns" || a.name.starts_with("xmlns:");
            if (!declaration) {
                if (a.name.ends_with(":id")) {
                    ids_.insert(QByteArray(a.value.data(), qsizetype(a.value.size())));
                }
                continue;
            }
            const QByteArray prefix = a.name == "xmlns" ? QByteArray()
                                                        : QByteArray(a.name.substr(6).data(),
                                                                     qsizetype(a.name.size() - 6));
            if (e.parent >= 0) {
                // Bound again below the root, a prefix would change what
                // the names mean: not met in packages, refused.
                if (declared_.contains(prefix)) {
                    throw PatchError(
                        QStringLiteral("content.xml объявляет пространство имён не в корне"));
                }
                continue;
            }
            declared_.insert(prefix);
            for (std::size_t i = 0; i < std::size(kUris); ++i) {
                if (a.value == kUris[i]) {
                    prefixes_[i] = prefix;
                    bound_[i] = true;
                }
            }
        }
        if (e.parent < 0 && (!bound_[0] || !bound_[1])) {
            throw PatchError(QStringLiteral("в content.xml нет текста OpenDocument"));
        }
        std::string_view local = e.name;
        const std::size_t colon = local.find(':');
        const std::string_view prefix =
            colon == std::string_view::npos ? std::string_view() : local.substr(0, colon);
        if (colon != std::string_view::npos) {
            local.remove_prefix(colon + 1);
        }
        const auto is = [&prefix, this](std::size_t i) {
            return bound_[i] && prefix == std::string_view(prefixes_[i].constData(),
                                                           std::size_t(prefixes_[i].size()));
        };
        if (is(0)) {
            e.local = textLocal(local);
        } else if (is(1)) {
            e.local = local == "text"         ? Local::OfficeText
                      : local == "annotation" ? Local::Annotation
                      : local == "forms"      ? Local::Forms
                                              : Local::Other;
        } else if (is(2)) {
            e.local = Local::Draw;
        } else if (is(3)) {
            e.local = local == "table-columns" ? Local::TableColumns : Local::Other;
        }
        const QByteArray t = prefixes_[0] + ':';
        for (const Attribute& a : attributes_) {
            if (a.name.size() == std::size_t(t.size()) + 10 && a.name.starts_with(t.constData()) &&
                a.name.ends_with("style-name")) {
                e.style = a.value;
            }
            if (e.local == Local::S && a.name.size() == std::size_t(t.size()) + 1 &&
                a.name.starts_with(t.constData()) && a.name.back() == 'c') {
                bool ok = false;
                const qint64 count =
                    QByteArray(a.value.data(), qsizetype(a.value.size())).toLongLong(&ok);
                spaces_ = ok && count > 0 ? count : 1;
            }
            if (e.local == Local::HiddenText && a.name.ends_with(":is-hidden")) {
                hidden_ = a.value == "true";
            }
        }
    }

    // Which elements give text, as the reader decides it.
    Frame frameFor(qsizetype index) {
        const Node& e = node(index);
        const Frame at = frames_.back();
        switch (at) {
            case Frame::Outside:
                if (e.local == Local::OfficeText && officeText_ < 0) {
                    officeText_ = index;
                    return Frame::Container;
                }
                return Frame::Outside;
            case Frame::Container:
                if (isParagraph(e.local)) {
                    paragraph(index);
                    return Frame::Inline;
                }
                if (e.local == Local::TrackedChanges || e.local == Local::Note ||
                    e.local == Local::SequenceDecls || e.local == Local::Annotation ||
                    e.local == Local::Forms || e.local == Local::TableColumns) {
                    return Frame::Skipped;
                }
                return Frame::Container;
            case Frame::Inline:
                return inline_(index);
            case Frame::Drawing:
                if (e.local == Local::Draw) {
                    return Frame::Drawing;
                }
                if (isParagraph(e.local)) {
                    movedText_ = true;
                }
                return Frame::Skipped;
            case Frame::Note:
                if (e.local == Local::NoteCitation) {
                    return Frame::Citation;
                }
                return Frame::Skipped;  // the note's body comes after the text
            case Frame::Citation:
            case Frame::Skipped:
                return Frame::Skipped;
        }
        return Frame::Skipped;
    }

    Frame inline_(qsizetype index) {
        const Node& e = node(index);
        switch (e.local) {
            case Local::S:
                if (spaces_ > most_ - text_.size()) {
                    throw mismatch();
                }
                for (qint64 i = 0; i < spaces_; ++i) {
                    element(index, u' ');
                }
                return Frame::Skipped;
            case Local::Tab:
                element(index, u'\t');
                return Frame::Skipped;
            case Local::LineBreak:
                element(index, u'\n');
                return Frame::Skipped;
            case Local::Note:
                note_ = index;
                return Frame::Note;
            case Local::HiddenText:
                return hidden_ ? Frame::Skipped : Frame::Inline;
            case Local::TrackedChanges:
            case Local::Annotation:
                return Frame::Skipped;
            case Local::Draw:
                return Frame::Drawing;
            default:
                return Frame::Inline;
        }
    }

    void paragraph(qsizetype index) {
        if (!paragraphs_.empty()) {
            units_.push_back({UnitKind::ParagraphBreak, std::int32_t(index),
                              std::int32_t(paragraphs_.back()), 0});
            text_ += u'\n';
        }
        paragraphs_.push_back(index);
        atParagraphStart_ = true;
    }

    void element(qsizetype index, QChar c) {
        units_.push_back({UnitKind::Element, std::int32_t(index), 0, 0});
        text_ += c;
        spaceBefore_ = false;
        atParagraphStart_ = false;
    }

    // Character data of a paragraph (or a note's mark), each character with
    // its bytes, white space collapsed as the reader does: a run of it is
    // one space, none after a space or at a paragraph's start.
    void characters(qsizetype from, qsizetype to, bool entities) {
        const Frame frame = frames_.back();
        if (frame != Frame::Inline && frame != Frame::Citation) {
            return;
        }
        const bool locked = frame == Frame::Citation;
        const std::int32_t owner = std::int32_t(locked ? note_ : open_.back());
        const auto* d = reinterpret_cast<const unsigned char*>(xml_.constData());
        bool extending = false;  // the last unit is this run of white space
        qsizetype at = from;
        while (at < to) {
            const qsizetype charFrom = at;
            char32_t c = 0;
            if (entities && d[at] == '&') {
                const qsizetype semicolon = xml_.indexOf(';', at);
                if (semicolon < 0 || semicolon >= to) {
                    damaged();
                }
                c = entity(view(at + 1, semicolon));
                at = semicolon + 1;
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
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                if (extending) {
                    units_.back().rawTo = std::int32_t(at);
                } else if (!spaceBefore_ && !atParagraphStart_) {
                    units_.push_back({locked ? UnitKind::Locked : UnitKind::Char, owner,
                                      std::int32_t(charFrom), std::int32_t(at)});
                    text_ += u' ';
                    spaceBefore_ = true;
                    extending = true;
                }
                continue;
            }
            extending = false;
            spaceBefore_ = false;
            atParagraphStart_ = false;
            const auto unit = Unit{locked ? UnitKind::Locked : UnitKind::Char, owner,
                                   std::int32_t(charFrom), std::int32_t(at)};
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

    char32_t entity(std::string_view name) const {
        if (name == "lt") {
            return '<';
        }
        if (name == "gt") {
            return '>';
        }
        if (name == "amp") {
            return '&';
        }
        if (name == "quot") {
            return '"';
        }
        if (name == "apos") {
            return '\'';
        }
        bool ok = false;
        char32_t c = 0;
        if (name.starts_with("#x")) {
            c = char32_t(QByteArray(name.data() + 2, qsizetype(name.size() - 2)).toUInt(&ok, 16));
        } else if (name.starts_with('#')) {
            c = char32_t(QByteArray(name.data() + 1, qsizetype(name.size() - 1)).toUInt(&ok, 10));
        }
        if (!ok) {
            damaged();
        }
        return c;
    }

    const QByteArray& xml_;
    qsizetype most_;
    std::vector<Node> nodes_;
    std::vector<qsizetype> open_;
    std::vector<Frame> frames_{Frame::Outside};
    std::vector<Attribute> attributes_;
    std::vector<Unit> units_;
    std::vector<qsizetype> paragraphs_;
    QString text_;
    QByteArray prefixes_[5];
    bool bound_[5] = {};
    QSet<QByteArray> declared_;
    QSet<QByteArray> ids_;
    qsizetype officeText_ = -1;
    qsizetype note_ = -1;
    qint64 spaces_ = 1;  // of the text:s being named
    bool hidden_ = false;
    bool movedText_ = false;
    bool spaceBefore_ = false;
    bool atParagraphStart_ = true;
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
        } else if (u >= 0x20 && u != 0xFFFE && u != 0xFFFF) {
            out += c;
        }
    }
    return out.toUtf8();
}

// The edits written into the XML, as splices of its bytes.
class Patcher {
  public:
    Patcher(const OdtModel& model, const QString& edited,
            const std::optional<TrackedChanges>& tracked)
        : m_(model), edited_(edited), tracked_(tracked) {}

    // `shift`: where the edit's text begins in the edited text, less its
    // `from` (what the edits before it added).
    void apply(TextEdit edit, qsizetype shift) {
        widen(edit, shift);
        for (qsizetype i = edit.from; i < edit.to; ++i) {
            if (m_.unit(i).kind == UnitKind::Locked) {
                throw cannotPlace();
            }
        }
        if (tracked_) {
            applyTracked(edit, shift);
        } else {
            applyPlain(edit, shift);
        }
        keepSpaceAfter(edit, shift);
    }

    QByteArray result() {
        if (!regions_.isEmpty()) {
            addRegions();
        }
        std::stable_sort(splices_.begin(), splices_.end(),
                         [](const Splice& a, const Splice& b) { return a.from < b.from; });
        QByteArray out;
        out.reserve(m_.xml().size() + 1024);
        qsizetype at = 0;
        for (const Splice& s : splices_) {
            if (s.from < at) {
                throw cannotPlace();  // two edits over the same bytes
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

    QByteArray t(const char* local) const {
        return m_.textPrefix().isEmpty() ? QByteArray(local) : m_.textPrefix() + ':' + local;
    }
    QByteArray office(const char* local) const {
        return m_.officePrefix().isEmpty() ? QByteArray(local) : m_.officePrefix() + ':' + local;
    }

    const Node& node(qsizetype i) const { return m_.node(i); }

    // A text:s names several spaces: an edit that begins or ends among them
    // takes them all in, and writes back those it keeps.
    void widen(TextEdit& edit, qsizetype shift) const {
        const auto count = qsizetype(m_.units().size());
        const auto sameElement = [this](qsizetype a, qsizetype b) {
            const Unit& x = m_.unit(a);
            const Unit& y = m_.unit(b);
            return x.kind == UnitKind::Element && y.kind == UnitKind::Element && x.node == y.node;
        };
        // Beginning inside: between two units of one text:s.
        while (edit.from > 0 && edit.from < count && sameElement(edit.from - 1, edit.from)) {
            --edit.from;
            edit.text.prepend(u' ');
        }
        // Ending inside; `to` past the end of the same element.
        while (edit.to > 0 && edit.to < count && sameElement(edit.to - 1, edit.to)) {
            ++edit.to;
            edit.text.append(u' ');
        }
        (void)shift;
    }

    // The character before the edit's new text in the edited text: whether
    // a space there would be lost to collapsing (after a space or a break,
    // or at the start).
    bool collapsesAt(qsizetype editedAt) const {
        if (editedAt <= 0) {
            return true;
        }
        const QChar before = edited_[editedAt - 1];
        return before == u' ' || before == u'\n' || before == QChar::LineSeparator;
    }

    // One paragraph's new text as paragraph content, each space that
    // collapsing would lose as text:s.
    QByteArray encoded(QStringView text, bool collapsed) const {
        QByteArray out;
        qsizetype from = 0;
        const auto flush = [&](qsizetype to) {
            if (to > from) {
                out += escaped(text.mid(from, to - from));
            }
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == u'\t' || c == QChar::LineSeparator) {
                flush(i);
                out += '<' + t(c == u'\t' ? "tab" : "line-break") + "/>";
                from = i + 1;
                collapsed = c == QChar::LineSeparator;
            } else if (c == u' ') {
                qsizetype end = i;
                while (end < text.size() && text[end] == u' ') {
                    ++end;
                }
                flush(i);
                qsizetype spaces = end - i;
                if (!collapsed) {
                    out += ' ';
                    --spaces;
                }
                if (spaces == 1) {
                    out += '<' + t("s") + "/>";
                } else if (spaces > 1) {
                    out +=
                        '<' + t("s") + ' ' + t("c") + "=\"" + QByteArray::number(spaces) + "\"/>";
                }
                from = end;
                i = end - 1;
                collapsed = true;
            } else {
                collapsed = false;
            }
        }
        flush(text.size());
        return out;
    }

    // The element and its ancestors, the root first.
    std::vector<qsizetype> chain(qsizetype context) const {
        std::vector<qsizetype> out;
        for (qsizetype at = context; at >= 0; at = node(at).parent) {
            out.push_back(at);
        }
        std::reverse(out.begin(), out.end());
        return out;
    }

    Point before(qsizetype i) const {
        const Unit& u = m_.unit(i);
        switch (u.kind) {
            case UnitKind::Char:
                return {u.rawFrom, u.node};
            case UnitKind::Element:
            case UnitKind::Locked:
                return {node(u.node).startFrom, node(u.node).parent};
            case UnitKind::ParagraphBreak: {
                const Node& p = node(u.rawFrom);  // the paragraph before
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
            case UnitKind::Locked:
                return {node(u.node).endTo, node(u.node).parent};
            case UnitKind::ParagraphBreak: {
                const Node& first = node(u.rawFrom);
                if (first.selfClosing) {
                    return {first.endTo, first.parent};
                }
                const Node& p = node(u.node);
                return p.selfClosing ? Point{p.endTo, p.parent} : Point{p.startTo, u.node};
            }
        }
        return {};
    }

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

    // The element's start tag again; a copy (a paragraph split) without the
    // ids that must stay unique.
    QByteArray openTag(qsizetype i, bool copy) const {
        const Node& e = node(i);
        QByteArray tag = m_.raw(e.startFrom, e.startTo);
        if (e.selfClosing) {
            tag.chop(2);
            tag += '>';
        }
        if (copy) {
            for (const QByteArray& id : {QByteArray("xml:id"), t("id")}) {
                const qsizetype at = tag.indexOf(' ' + id + "=\"");
                if (at >= 0) {
                    const qsizetype end = tag.indexOf('"', at + id.size() + 3);
                    tag.remove(at, end + 1 - at);
                }
            }
        }
        return tag;
    }

    // Text with paragraph breaks at `context`: each break closes the
    // elements up to the paragraph and opens copies of them.
    QByteArray splitText(QStringView text, qsizetype context, qsizetype editedAt) const {
        const std::vector<qsizetype> up = chain(context);
        auto paragraph = up.end();
        for (auto it = up.begin(); it != up.end(); ++it) {
            if (isParagraph(node(*it).local)) {
                paragraph = it;
            }
        }
        QByteArray out;
        qsizetype from = 0;
        for (qsizetype at = text.indexOf(u'\n'); at >= 0; at = text.indexOf(u'\n', from)) {
            if (paragraph == up.end()) {
                throw cannotPlace();
            }
            out += encoded(text.mid(from, at - from), from == 0 ? collapsesAt(editedAt) : true);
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
        const QStringView rest = text.mid(from);
        if (!rest.isEmpty()) {
            if (!mayHoldText(context)) {
                throw cannotPlace();
            }
            out += encoded(rest, from == 0 ? collapsesAt(editedAt) : true);
        }
        return out;
    }

    bool mayHoldText(qsizetype context) const { return mayCut(node(context).local); }

    // What stands between `from` and `to` goes: only text, its spans and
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
            if (!mayDrop(it->local)) {
                throw cannotPlace();
            }
            if (isMarker(it->local)) {
                marks += m_.raw(it->startFrom, it->endTo);
            }
        }
        return marks;
    }

    static std::size_t common(const std::vector<qsizetype>& a, const std::vector<qsizetype>& b) {
        std::size_t j = 0;
        while (j + 1 < a.size() && j + 1 < b.size() && a[j + 1] == b[j + 1]) {
            ++j;
        }
        return j;
    }

    void range(const TextEdit& edit, Point& a, Point& b) const {
        if (edit.from < edit.to) {
            a = before(edit.from);
            b = after(edit.to - 1);
        } else {
            a = b = insertionPoint(edit.from);
        }
    }

    void applyPlain(const TextEdit& edit, qsizetype shift) {
        Point a;
        Point b;
        range(edit, a, b);
        const qsizetype editedAt = edit.from + shift;
        if (isParagraph(node(a.context).local) && node(a.context).selfClosing) {
            const qsizetype p = a.context;
            splices_.push_back(
                {node(p).startFrom, node(p).endTo,
                 openTag(p, false) + splitText(edit.text, p, editedAt) + closeTag(p)});
            return;
        }
        const QByteArray marks = dropped(a.raw, b.raw);
        const std::vector<qsizetype> up = chain(a.context);
        const std::vector<qsizetype> down = chain(b.context);
        std::size_t keep = common(up, down);
        if (keep + 1 < up.size() && keep + 1 < down.size() &&
            isParagraph(node(up[keep + 1]).local) && isParagraph(node(down[keep + 1]).local)) {
            ++keep;  // two paragraphs become one
            const Node& first = node(up[keep]);
            const qsizetype second = down[keep];
            if (first.name != node(second).name) {
                // A heading joined with a paragraph, or the other way: the
                // second one's end tag closes the first.
                splices_.push_back({node(second).endFrom, node(second).endTo, closeTag(up[keep])});
            }
        }
        QByteArray with = splitText(edit.text, a.context, editedAt);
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
        splices_.push_back({a.raw, b.raw, std::move(with)});
    }

    // A space of the old text right after the edit that now follows a space
    // (or a break) would collapse: it becomes a text:s.
    void keepSpaceAfter(const TextEdit& edit, qsizetype shift) {
        if (edit.to >= qsizetype(m_.units().size())) {
            return;
        }
        const Unit& next = m_.unit(edit.to);
        if (next.kind != UnitKind::Char || m_.text()[edit.to] != u' ') {
            return;
        }
        const qsizetype editedAt = edit.from + shift + edit.text.size();
        if (collapsesAt(editedAt)) {
            splices_.push_back({next.rawFrom, next.rawTo, '<' + t("s") + "/>"});
        }
    }

    QByteArray newId() {
        for (;;) {
            QByteArray id = "ct" + QByteArray::number(++lastId_);
            if (!m_.ids().contains(id)) {
                return id;
            }
        }
    }

    QByteArray changeInfo() const {
        const QByteArray dc = m_.hasDcPrefix() ? m_.dcPrefix() : QByteArray("dc");
        const QByteArray creator = dc.isEmpty() ? QByteArray("creator") : dc + ":creator";
        const QByteArray date = dc.isEmpty() ? QByteArray("date") : dc + ":date";
        return '<' + office("change-info") + '>' + '<' + creator + '>' + escaped(tracked_->author) +
               "</" + creator + '>' + '<' + date + '>' +
               tracked_->date.toUTC().toString(Qt::ISODate).toUtf8() + "</" + date + '>' + "</" +
               office("change-info") + '>';
    }

    QByteArray region(const QByteArray& id, const char* kind, const QByteArray& content) const {
        return '<' + t("changed-region") + " xml:id=\"" + id + "\" " + t("id") + "=\"" + id +
               "\"><" + t(kind) + '>' + changeInfo() + content + "</" + t(kind) + "></" +
               t("changed-region") + '>';
    }

    // The old text of [from, to) as the paragraph a text:deletion holds,
    // each stretch in the style of its span.
    QByteArray deletedParagraph(qsizetype from, qsizetype to, qsizetype paragraph) const {
        const Node& p = node(paragraph);
        QByteArray out = '<' + t("p");
        if (!p.style.empty()) {
            out += ' ' + t("style-name") + "=\"" +
                   QByteArray(p.style.data(), qsizetype(p.style.size())) + '"';
        }
        out += '>';
        std::string_view style;
        QString pending;
        bool collapsed = true;
        const auto flush = [&] {
            if (pending.isEmpty()) {
                return;
            }
            const QByteArray text = encoded(pending, collapsed);
            collapsed = pending.back() == u' ' || pending.back() == QChar::LineSeparator;
            if (style.empty()) {
                out += text;
            } else {
                out += '<' + t("span") + ' ' + t("style-name") + "=\"" +
                       QByteArray(style.data(), qsizetype(style.size())) + "\">" + text + "</" +
                       t("span") + '>';
            }
            pending.clear();
        };
        for (qsizetype i = from; i < to; ++i) {
            const Unit& u = m_.unit(i);
            std::string_view unitStyle;
            for (qsizetype at = u.kind == UnitKind::Element ? node(u.node).parent : u.node;
                 at >= 0 && !isParagraph(node(at).local); at = node(at).parent) {
                if (node(at).local == Local::Span) {
                    unitStyle = node(at).style;
                    break;
                }
            }
            if (unitStyle != style) {
                flush();
                style = unitStyle;
            }
            const QChar c = m_.text()[i];
            pending += c == u'\n' ? QChar::LineSeparator : c;
        }
        flush();
        return out + "</" + t("p") + '>';
    }

    qsizetype paragraphOf(qsizetype context) const {
        for (qsizetype at = context; at >= 0; at = node(at).parent) {
            if (isParagraph(node(at).local)) {
                return at;
            }
        }
        throw cannotPlace();
    }

    void applyTracked(const TextEdit& edit, qsizetype shift) {
        if (edit.text.contains(u'\n')) {
            throw PatchError(
                QStringLiteral("правка делит абзац, а такую правку нельзя записать исправлением"));
        }
        for (qsizetype i = edit.from; i < edit.to; ++i) {
            if (m_.unit(i).kind == UnitKind::ParagraphBreak) {
                throw PatchError(QStringLiteral(
                    "правка соединяет абзацы, а такую правку нельзя записать исправлением"));
            }
        }
        Point a;
        Point b;
        range(edit, a, b);
        QByteArray marks;
        if (edit.from < edit.to) {
            const QByteArray id = newId();
            regions_ += region(id, "deletion",
                               deletedParagraph(edit.from, edit.to, paragraphOf(a.context)));
            marks += '<' + t("change") + ' ' + t("change-id") + "=\"" + id + "\"/>";
        }
        if (!edit.text.isEmpty()) {
            if (!mayHoldText(a.context)) {
                throw cannotPlace();
            }
            const QByteArray id = newId();
            regions_ += region(id, "insertion", {});
            marks += '<' + t("change-start") + ' ' + t("change-id") + "=\"" + id + "\"/>" +
                     encoded(edit.text, collapsesAt(edit.from + shift)) + '<' + t("change-end") +
                     ' ' + t("change-id") + "=\"" + id + "\"/>";
        }
        if (isParagraph(node(a.context).local) && node(a.context).selfClosing) {
            const qsizetype p = a.context;
            splices_.push_back(
                {node(p).startFrom, node(p).endTo, openTag(p, false) + marks + closeTag(p)});
            return;
        }
        QByteArray with = marks;
        const QByteArray kept = dropped(a.raw, b.raw);
        const std::vector<qsizetype> up = chain(a.context);
        const std::vector<qsizetype> down = chain(b.context);
        const std::size_t keep = common(up, down);
        for (std::size_t i = up.size(); i > keep + 1;) {
            --i;
            if (!mayCut(node(up[i]).local)) {
                throw cannotPlace();
            }
            with += closeTag(up[i]);
        }
        with += kept;
        for (std::size_t i = keep + 1; i < down.size(); ++i) {
            if (!mayCut(node(down[i]).local)) {
                throw cannotPlace();
            }
            with += openTag(down[i], false);
        }
        splices_.push_back({a.raw, b.raw, std::move(with)});
    }

    // The regions go into the text's text:tracked-changes, made where there
    // is none (first in office:text, after its forms); the root declares
    // the Dublin Core namespace of their authors and dates where it does not.
    void addRegions() {
        if (!m_.hasDcPrefix()) {
            if (m_.prefixBound("dc")) {
                throw PatchError(QStringLiteral("в content.xml префикс dc занят"));
            }
            const Node& root = node(m_.root());
            const qsizetype at = root.startTo - (root.selfClosing ? 2 : 1);
            splices_.push_back(
                {at, at, " xmlns:dc=\"" + QByteArray(kDcNs.data(), qsizetype(kDcNs.size())) + '"'});
        }
        const qsizetype body = m_.officeText();
        if (body < 0 || node(body).selfClosing) {
            throw cannotPlace();
        }
        qsizetype after = node(body).startTo;
        for (qsizetype i = body + 1; i < qsizetype(m_.nodes().size()); ++i) {
            const Node& e = node(i);
            if (e.parent != body) {
                continue;
            }
            if (e.local == Local::TrackedChanges) {
                if (e.selfClosing) {
                    splices_.push_back(
                        {e.startFrom, e.endTo, openTag(i, false) + regions_ + closeTag(i)});
                } else {
                    splices_.push_back({e.endFrom, e.endFrom, regions_});
                }
                return;
            }
            if (e.local == Local::Forms) {
                after = e.endTo;
            }
        }
        splices_.push_back(
            {after, after,
             '<' + t("tracked-changes") + '>' + regions_ + "</" + t("tracked-changes") + '>'});
    }

    const OdtModel& m_;
    const QString& edited_;
    const std::optional<TrackedChanges>& tracked_;
    std::vector<Splice> splices_;
    QByteArray regions_;
    long long lastId_ = 0;
};

// The reader's text in the editor's terms: paragraphs and line breaks '\n'.
QString readBack(const QByteArray& package) {
    files::ReadOptions options;
    options.formats = false;
    files::ReadError error;
    const auto document =
        files::readDocumentBytes(std::string_view(package.constData(), std::size_t(package.size())),
                                 "document.odt", options, error);
    if (!document) {
        return QStringLiteral("\uFFFF");  // matches no editor's text
    }
    QString text = document->text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

}  // namespace

QByteArray patchOdt(const QByteArray& package, const QString& opened, const QString& edited,
                    const std::optional<TrackedChanges>& tracked) {
    files::ReadError error;
    const std::string_view bytes(package.constData(), std::size_t(package.size()));
    const auto zip = files::ZipArchive::open(bytes, error);
    const auto part = zip ? zip->read(kPart, error) : std::nullopt;
    if (!part) {
        throw PatchError(QStringLiteral("документ не прочитать (%1)").arg(error.message));
    }
    const QByteArray xml = QByteArray::fromStdString(*part);
    const OdtModel model(xml, opened.size());
    // The reader puts the notes after the text: they stay as they are.
    const QString& body = model.text();
    const QString notes = opened.mid(body.size());
    if (model.movedText() || !opened.startsWith(body) ||
        (!notes.isEmpty() && !notes.startsWith(u'\n'))) {
        throw mismatch();
    }
    if (!edited.endsWith(notes)) {
        throw PatchError(QStringLiteral("правки в сносках Tavrik в документ не переносит"));
    }
    const QString editedBody = edited.chopped(notes.size());
    Patcher patcher(model, editedBody, tracked);
    std::vector<TextEdit> edits = textEdits(body, editedBody);
    if (tracked) {
        edits = wholeWords(body, edits);
    }
    qsizetype shift = 0;
    for (const TextEdit& edit : edits) {
        patcher.apply(edit, shift);
        shift += edit.text.size() - (edit.to - edit.from);
    }
    const QByteArray result = replacePackageMember(package, kPart, patcher.result());
    if (readBack(result) != edited) {
        throw PatchError(QStringLiteral("правки не удалось перенести в документ в точности"));
    }
    return result;
}

}  // namespace tavrik::documents
