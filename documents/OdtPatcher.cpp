/*
 * Carries the edits of an opened .odt into its content.xml as replacements of byte ranges, so the
 * markup around them is kept as it stands. OdtModel scans the XML once and records, for each
 * character of the text, the node and the bytes it came from. Patcher maps each edit through those
 * units to splices, and with tracked changes also gathers regions describing them. patchOdt()
 * joins the two: it applies the edits in text order with a running shift, then calls result()
 * once, which adds the regions and does the splicing. An edit that cannot be placed throws
 * PatchError and no package is returned.
 */
#include "OdtPatcher.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "TextEdits.h"
#include "XmlPatcher.h"
#include "XmlScanner.h"

namespace tavrik::documents {

namespace {

constexpr char kPart[] = "content.xml";
// Elements are told apart by these URIs and not by their prefixes, because a document may bind any
// prefix to them.
constexpr std::string_view kTextNs = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view kOfficeNs = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view kDrawNs = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";
constexpr std::string_view kTableNs = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr std::string_view kDcNs = "http://purl.org/dc/elements/1.1/";

// The elements of content.xml the patch tells apart.
enum class Local : std::uint8_t {
    Other,  // of another namespace, or one the patch need not know
    // A text element missing from the table in textLocal(), such as text:list. An edit can neither
    // drop nor cut it.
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

// The key borrows the bytes of `name`, which is enough for a lookup that ends within this call.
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
    // A list of what is allowed: an element not named here, a note or a drawing for instance,
    // makes an edit over it fail rather than vanish.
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
    // The same set serves mayHoldText(): the elements that can be split are also those that may
    // take new characters.
    return isParagraph(local) || local == Local::Span || local == Local::A;
}

// `style` is a view that owns nothing, so a node must not outlive the XML it was read from.
struct Node : XmlNode {
    Local local = Local::Other;
    std::string_view style;  // text:style-name, raw
};

// The reader's states over the elements: which ones give text.
enum class Frame : std::uint8_t { Outside, Container, Inline, Drawing, Note, Citation, Skipped };

PatchError cannotPlace() {
    return PatchError(QStringLiteral(
        "правка задевает то, чего нет в редакторе (таблицу, список, рисунок, поле, сноску или "
        "записанное исправление), и её нельзя перенести в документ, ничего не потеряв"));
}

PatchError mismatch() {
    return PatchError(QStringLiteral("текст документа не удалось сопоставить с его разметкой"));
}

// content.xml taken apart: its elements in document order and the text the
// reader makes of it, unit by unit, white space collapsed as it does.
class OdtModel : public XmlScanner<OdtModel, Node, Frame>, public UnitText {
  public:
    // `most`: the most characters its text may have (the opened text's);
    // past them it cannot be that text.
    OdtModel(const QByteArray& xml, qsizetype most) : XmlScanner(xml), most_(most) {
        // Units keep their byte offsets and node numbers as 32-bit integers; in a larger part the
        // casts would lose bits.
        if (xml.size() > std::numeric_limits<std::int32_t>::max()) {
            throw PatchError(QStringLiteral("документ слишком велик"));
        }
        // A guess of one character per eight bytes. It spares reallocations and limits nothing.
        units_.reserve(std::size_t(xml.size() / 8));
        // The scan calls back into the private methods below, so it runs here, when the fields
        // already have their initial values.
        scan();
        if (nodes_.empty()) {
            damaged();
        }
    }

    // A frame's text boxes, which the reader moves after their paragraph.
    bool movedText() const { return movedText_; }
    // This and the two prefixes below may be empty although the namespace is bound, namely when
    // the root makes it the default one.
    const QByteArray& textPrefix() const { return prefixes_[0]; }
    const QByteArray& officePrefix() const { return prefixes_[1]; }
    // Empty when the root does not bind the namespace.
    const QByteArray& dcPrefix() const { return prefixes_[4]; }
    // Tells a Dublin Core namespace bound as the default one from one not bound at all; dcPrefix()
    // is empty in both cases.
    bool hasDcPrefix() const { return bound_[4]; }
    bool prefixBound(const QByteArray& prefix) const { return declared_.contains(prefix); }
    const QSet<QByteArray>& ids() const { return ids_; }
    // Nodes are in document order, so the root is the first; the constructor has refused a list
    // without any.
    qsizetype root() const { return 0; }
    // Stays -1 when no office:text was met, which addRegions() checks.
    qsizetype officeText() const { return officeText_; }

  private:
    friend class XmlScanner<OdtModel, Node, Frame>;

    [[noreturn]] void damaged() const {
        throw PatchError(QStringLiteral("content.xml не разобрать"));
    }

    // The namespaces of the root: content.xml binds them all there.
    void named(Node& e) {
        if (e.parent < 0 && !nodes_.empty()) {
            damaged();  // a second root
        }
        // These two carry attribute values to inline_(), which handles the same element next.
        // Without the reset, a text:s without a count would take the count of an earlier one.
        spaces_ = 1;
        hidden_ = false;
        static constexpr std::string_view kUris[] = {kTextNs, kOfficeNs, kDrawNs, kTableNs, kDcNs};
        // Declarations are read in a loop of their own, because in the root tag they may follow
        // attributes that already use their prefix.
        for (const XmlAttribute& a : attributes_) {
            const bool declaration = a.name == "xmlns" || a.name.starts_with("xmlns:");
            if (!declaration) {
                // Takes in xml:id, text:id and the ids of other namespaces alike, so that newId()
                // avoids them all.
                if (a.name.ends_with(":id")) {
                    ids_.insert(QByteArray(a.value.data(), qsizetype(a.value.size())));
                }
                continue;
            }
            // "xmlns" gives the empty prefix, "xmlns:text" gives "text" after its first six
            // characters.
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
                // A prefix first bound below the root is let by. Its elements stay Local::Other,
                // which an edit cannot remove or cut.
                continue;
            }
            declared_.insert(prefix);
            // The order of kUris is the index used everywhere below: 0 text, 1 office, 2 drawing,
            // 3 table, 4 Dublin Core.
            for (std::size_t i = 0; i < std::size(kUris); ++i) {
                if (a.value == kUris[i]) {
                    prefixes_[i] = prefix;
                    bound_[i] = true;
                }
            }
        }
        // Without these two there is no body to find and no paragraph to read. The other three may
        // be absent; their elements are then simply not met.
        if (e.parent < 0 && (!bound_[0] || !bound_[1])) {
            throw PatchError(QStringLiteral("в content.xml нет текста OpenDocument"));
        }
        std::string_view local = e.name;
        // "text:p" splits into prefix "text" and local name "p"; a name without a colon has the
        // empty prefix and is matched against a default namespace.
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
        for (const XmlAttribute& a : attributes_) {
            // The length check makes this an exact match: "text:" plus the ten characters of
            // "style-name". The two tests of the ends alone would also accept a longer name.
            if (a.name.size() == std::size_t(t.size()) + 10 && a.name.starts_with(t.constData()) &&
                a.name.ends_with("style-name")) {
                e.style = a.value;
            }
            if (e.local == Local::S && a.name.size() == std::size_t(t.size()) + 1 &&
                a.name.starts_with(t.constData()) && a.name.back() == 'c') {
                bool ok = false;
                const qint64 count =
                    QByteArray(a.value.data(), qsizetype(a.value.size())).toLongLong(&ok);
                // A missing, unreadable, zero or negative count means one space.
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
        // The state of the enclosing element; together with the new element's kind it decides the
        // state for what is inside. Skipped is final: nothing below it returns to giving text.
        const Frame at = frame();
        switch (at) {
            case Frame::Outside:
                // The first office:text is the body; a later one would stay Outside and give no
                // text.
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
                // Lists, sections, tables and cells remain containers, so a paragraph is found at
                // any depth. A drawing that stands outside a paragraph passes here too, and the
                // paragraphs in it are read in place.
                return Frame::Container;
            case Frame::Inline:
                return inline_(index);
            case Frame::Drawing:
                if (e.local == Local::Draw) {
                    return Frame::Drawing;
                }
                // Text inside a drawing anchored in a paragraph gives no units, and the flag tells
                // patchOdt() that the opened text has it elsewhere.
                if (isParagraph(e.local)) {
                    movedText_ = true;
                }
                return Frame::Skipped;
            case Frame::Note:
                // The mark stands in the running text, so its characters are read, but as Locked
                // units that an edit may not touch.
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
                // Tested before the loop, so that an enormous count fails at once instead of
                // filling memory. It is a subtraction because the sum could overflow with a count
                // near the limit of 64 bits.
                if (spaces_ > most_ - text_.size()) {
                    throw mismatch();
                }
                // One unit per space, all pointing to the same node: a count of 3 gives three
                // units. widen() relies on this to see that an edit cuts into the element.
                for (qint64 i = 0; i < spaces_; ++i) {
                    element(index, u' ');
                }
                return Frame::Skipped;
            case Local::Tab:
                element(index, u'\t');
                return Frame::Skipped;
            case Local::LineBreak:
                // Reads as '\n' just like the end of a paragraph; the Element kind of its unit is
                // what tells the two apart later.
                element(index, u'\n');
                return Frame::Skipped;
            case Local::Note:
                // The characters of the citation are recorded under the note itself, not under the
                // citation element.
                note_ = index;
                return Frame::Note;
            case Local::HiddenText:
                return hidden_ ? Frame::Skipped : Frame::Inline;
            case Local::TrackedChanges:
            case Local::Annotation:
                return Frame::Skipped;
            case Local::Draw:
                return Frame::Drawing;
            // Spans, links, bookmarks and elements not told apart pass their characters through as
            // text of the paragraph.
            default:
                return Frame::Inline;
        }
    }

    void ended(qsizetype) {}

    // Setting the flag is enough to lose the white space at the start; spaceBefore_ may keep an
    // old value, since the first real character or element clears both.
    void paragraph(qsizetype index) {
        addParagraph(index);
        atParagraphStart_ = true;
    }

    // The byte range is left at 0, 0, as the node has its own. Clearing both flags makes a plain
    // space right after a tab or text:s count as a character again.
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
        if (frame() != Frame::Inline && frame() != Frame::Citation) {
            return;
        }
        const bool locked = frame() == Frame::Citation;
        const UnitKind kind = locked ? UnitKind::Locked : UnitKind::Char;
        // An ordinary character belongs to the innermost open element, a character of a note's
        // mark to the whole note.
        const std::int32_t owner = std::int32_t(locked ? note_ : open_.back());
        // Holds within one call, that is up to the next tag. A space after the tag that follows
        // another space is dropped by spaceBefore_ and is not added to the earlier unit's bytes,
        // which would otherwise span the tag.
        bool extending = false;  // the last unit is this run of white space
        decode(from, to, entities, [&](char32_t c, qsizetype charFrom, qsizetype charTo) {
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                if (extending) {
                    // For "a", space, newline, space, "b" the first white character makes the unit
                    // and the next two stretch it over all three bytes, so an edit of that one
                    // space replaces the whole run.
                    units_.back().rawTo = std::int32_t(charTo);
                } else if (!spaceBefore_ && !atParagraphStart_) {
                    units_.push_back({kind, owner, std::int32_t(charFrom), std::int32_t(charTo)});
                    text_ += u' ';
                    spaceBefore_ = true;
                    extending = true;
                }
                return;
            }
            extending = false;
            spaceBefore_ = false;
            atParagraphStart_ = false;
            addUnit({kind, owner, std::int32_t(charFrom), std::int32_t(charTo)}, c);
        });
    }

    qsizetype most_;
    // Indexed like kUris in named(), as is bound_.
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

// The edits written into the XML, as splices of its bytes.
class Patcher : public XmlPatcher<Patcher, OdtModel> {
  public:
    Patcher(const OdtModel& model, const QString& edited,
            const std::optional<TrackedChanges>& tracked)
        : XmlPatcher(model), edited_(edited), tracked_(tracked) {}

    // `shift`: where the edit's text begins in the edited text, less its
    // `from` (what the edits before it added).
    void apply(TextEdit edit, qsizetype shift) {
        // Must come first: the check for locked units and the byte range below have to see the
        // edit at its final size. The edit is a copy, so the caller's shift is not disturbed.
        widen(edit, shift);
        // Done before any splice of this edit is made, so a note's mark is refused whether the
        // edit is plain or tracked.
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
        // Comes after the edit itself and touches the bytes right behind it, which the edit left
        // as they were.
        keepSpaceAfter(edit, shift);
    }

    // To be called once, after the last apply(): a second call would add the regions again.
    QByteArray result() {
        if (!regions_.isEmpty()) {
            addRegions();
        }
        const std::optional<QByteArray> out = spliced(m_.xml(), splices_, false);
        if (!out) {
            throw cannotPlace();  // two edits over the same bytes
        }
        return *out;
    }

  private:
    friend class XmlPatcher<Patcher, OdtModel>;

    QByteArray t(const char* local) const { return qualified(m_.textPrefix(), local); }
    QByteArray office(const char* local) const { return qualified(m_.officePrefix(), local); }

    PatchError placeError() const { return cannotPlace(); }
    bool cuttable(qsizetype i) const { return mayCut(node(i).local); }
    bool paragraphNode(qsizetype i) const { return isParagraph(node(i).local); }
    qsizetype contentStart(qsizetype paragraph) const { return node(paragraph).startTo; }

    // Answers for one element lying within an edit: it goes with the edit, it is a bookmark to be
    // written back, or it makes the edit impossible.
    Dropping dropping(qsizetype i) const {
        const Local local = node(i).local;
        if (!mayDrop(local)) {
            return Dropping::Refuse;
        }
        return isMarker(local) ? Dropping::Keep : Dropping::Drop;
    }

    // A text:s names several spaces: an edit that begins or ends among them
    // takes them all in, and writes back those it keeps.
    void widen(TextEdit& edit, qsizetype shift) const {
        const auto count = qsizetype(m_.units().size());
        // Take "a", a text:s of three spaces and "b", with the middle space (2 to 3) deleted. The
        // first loop moves `from` to 1 and adds a space to the new text, the second moves `to` to
        // 4 and adds another. The edit then replaces the whole element with two spaces.
        const auto sameElement = [this](qsizetype a, qsizetype b) {
            const TextUnit& x = m_.unit(a);
            const TextUnit& y = m_.unit(b);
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
        // A tab is not in the list: a space after it is written plainly.
        const QChar before = edited_[editedAt - 1];
        return before == u' ' || before == u'\n' || before == QChar::LineSeparator;
    }

    // One paragraph's new text as paragraph content, each space that
    // collapsing would lose as text:s.
    QByteArray encoded(QStringView text, bool collapsed) const {
        // `collapsed` says whether a plain space at the current place would be lost. With it
        // false, "a   b" becomes "a", one plain space, a text:s with a count of 2, and "b"; with
        // it true, a leading pair of spaces becomes a text:s with a count of 2.
        QByteArray out;
        qsizetype from = 0;
        const auto flush = [&](qsizetype to) {
            if (to > from) {
                out += escaped(text.mid(from, to - from), {});
            }
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == u'\t' || c == QChar::LineSeparator) {
                flush(i);
                out += '<' + t(c == u'\t' ? "tab" : "line-break") + "/>";
                from = i + 1;
                // True after a line break, where a leading space must be a text:s, and false after
                // a tab.
                collapsed = c == QChar::LineSeparator;
            } else if (c == u' ') {
                qsizetype end = i;
                while (end < text.size() && text[end] == u' ') {
                    ++end;
                }
                flush(i);
                qsizetype spaces = end - i;
                // The first space of a run may stay plain if nothing before it swallows it; the
                // others always need the element.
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
                // The loop's own increment then lands on the first character after the run.
                i = end - 1;
                collapsed = true;
            } else {
                collapsed = false;
            }
        }
        flush(text.size());
        return out;
    }

    // The element's start tag again; a copy (a paragraph split) without the
    // ids that must stay unique.
    QByteArray openTag(qsizetype i, bool copy) const {
        const Node& e = node(i);
        if (!copy) {
            return reopened(m_.raw(e.startFrom, e.startTo), e.selfClosing);
        }
        const QByteArray id = t("id");
        return reopened(m_.raw(e.startFrom, e.startTo), e.selfClosing, {"xml:id", id});
    }

    // Text with paragraph breaks at `context`; `editedAt`: its place in the
    // edited text.
    QByteArray splitText(QStringView text, qsizetype context, qsizetype editedAt) const {
        return XmlPatcher::splitText(
            text, context, [&](QStringView piece, qsizetype from, bool last) -> QByteArray {
                // An empty last piece asks for no place, so an edit that adds no characters there
                // is not refused for its context.
                if (last) {
                    if (piece.isEmpty()) {
                        return {};
                    }
                    if (!mayHoldText(context)) {
                        throw cannotPlace();
                    }
                }
                // The first piece follows whatever precedes the edit in the edited text. Each
                // later one begins a paragraph, where a leading space would be lost.
                return encoded(piece, from == 0 ? collapsesAt(editedAt) : true);
            });
    }

    bool mayHoldText(qsizetype context) const { return mayCut(node(context).local); }

    // Makes one splice over the edit's byte range: close what is open at its start, write the new
    // text and the kept bookmarks, and open what its end needs. A second splice is added when a
    // heading and a paragraph are joined.
    void applyPlain(const TextEdit& edit, qsizetype shift) {
        const auto [a, b] = range(edit);
        const qsizetype editedAt = edit.from + shift;
        // A paragraph written as one empty tag has no inside to point into, so the whole tag is
        // replaced by a start tag, the text and an end tag.
        if (isParagraph(node(a.context).local) && node(a.context).selfClosing) {
            const qsizetype p = a.context;
            splices_.push_back(
                {node(p).startFrom, node(p).endTo,
                 openTag(p, false) + splitText(edit.text, p, editedAt) + closeTag(p)});
            return;
        }
        const QByteArray marks = dropped(a.raw, b.raw);
        // The elements around both ends of the edit, outermost first. As far as they agree they
        // stay open across it.
        const std::vector<qsizetype> up = chain(a.context);
        const std::vector<qsizetype> down = chain(b.context);
        std::size_t keep = common(up, down);
        // Deleting from a span in one paragraph into the next gives chains that agree up to
        // office:text and then differ in the paragraphs. Counting these as one leaves the first
        // start tag and the second end tag as the pair of the joined paragraph. Paragraphs in
        // different cells or list items do not come here, because there the chains part at the
        // cell or item.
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
        splices_.push_back(
            {a.raw, b.raw,
             across(up, down, keep, splitText(edit.text, a.context, editedAt), marks)});
    }

    // A space of the old text right after the edit that now follows a space
    // (or a break) would collapse: it becomes a text:s.
    void keepSpaceAfter(const TextEdit& edit, qsizetype shift) {
        // At the end of the text there is no space left to protect.
        if (edit.to >= qsizetype(m_.units().size())) {
            return;
        }
        // One unit is enough to look at, since a run of white space is a single Char unit. A space
        // from a text:s has the Element kind and does not collapse.
        const TextUnit& next = m_.unit(edit.to);
        if (next.kind != UnitKind::Char || m_.text()[edit.to] != u' ') {
            return;
        }
        const qsizetype editedAt = edit.from + shift + edit.text.size();
        // Deleting "b" from "a b c" leaves two spaces in a row: the edit is 2 to 3, the next unit
        // is the second space, and the edited text has a space at 1. The second one becomes a
        // text:s, or it would be lost on reading.
        if (collapsesAt(editedAt)) {
            splices_.push_back({next.rawFrom, next.rawTo, '<' + t("s") + "/>"});
        }
    }

    // Counts ct1, ct2 and so on, passing over ids the document already has. The counter never goes
    // back, so two changes of one save cannot share an id.
    QByteArray newId() {
        for (;;) {
            QByteArray id = "ct" + QByteArray::number(++lastId_);
            if (!m_.ids().contains(id)) {
                return id;
            }
        }
    }

    // Where the root has no Dublin Core prefix this writes "dc", and addRegions() declares exactly
    // that one; the two must agree. An empty prefix means the default namespace and gives names
    // without a colon. The time goes out in UTC, so 12:00 at three hours ahead is written as
    // 09:00:00Z.
    QByteArray changeInfo() const {
        const QByteArray dc = m_.hasDcPrefix() ? m_.dcPrefix() : QByteArray("dc");
        const QByteArray creator = dc.isEmpty() ? QByteArray("creator") : dc + ":creator";
        const QByteArray date = dc.isEmpty() ? QByteArray("date") : dc + ":date";
        return '<' + office("change-info") + '>' + '<' + creator + '>' +
               escaped(tracked_->author, {}) + "</" + creator + '>' + '<' + date + '>' +
               tracked_->date.toUTC().toString(Qt::ISODate).toUtf8() + "</" + date + '>' + "</" +
               office("change-info") + '>';
    }

    // The id is written both as xml:id and as text:id, and the marks in the body refer to it by
    // text:change-id. An insertion has no content here because its text stays in the body; a
    // deletion holds the text taken out.
    QByteArray region(const QByteArray& id, const char* kind, const QByteArray& content) const {
        return '<' + t("changed-region") + " xml:id=\"" + id + "\" " + t("id") + "=\"" + id +
               "\"><" + t(kind) + '>' + changeInfo() + content + "</" + t(kind) + "></" +
               t("changed-region") + '>';
    }

    // The old text of [from, to) as the paragraph a text:deletion holds,
    // each stretch in the style of its span.
    QByteArray deletedParagraph(qsizetype from, qsizetype to, qsizetype paragraph) const {
        // Builds a text:p even where the old text stood in a heading, with the style name of the
        // paragraph it came from. The style names are copied raw, still escaped as they were in
        // the source.
        const Node& p = node(paragraph);
        QByteArray out = '<' + t("p");
        if (!p.style.empty()) {
            out += ' ' + t("style-name") + "=\"" +
                   QByteArray(p.style.data(), qsizetype(p.style.size())) + '"';
        }
        out += '>';
        std::string_view style;
        QString pending;
        // The stretch begins a paragraph, so a leading space must be written as text:s.
        bool collapsed = true;
        const auto flush = [&] {
            if (pending.isEmpty()) {
                return;
            }
            const QByteArray text = encoded(pending, collapsed);
            // Taken from the end of this stretch for the next one: a space that opens a new span
            // after a trailing space would collapse as well.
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
            const TextUnit& u = m_.unit(i);
            std::string_view unitStyle;
            // The node of a tab or text:s is the element itself, so the search starts at its
            // parent; for a character it starts at the element holding it. The innermost span
            // decides.
            for (qsizetype at = u.kind == UnitKind::Element ? node(u.node).parent : u.node;
                 at >= 0 && !isParagraph(node(at).local); at = node(at).parent) {
                if (node(at).local == Local::Span) {
                    unitStyle = node(at).style;
                    break;
                }
            }
            // Styles are compared by their text, so neighbouring spans of the same style come out
            // as one.
            if (unitStyle != style) {
                flush();
                style = unitStyle;
            }
            const QChar c = m_.text()[i];
            // A '\n' here can only be a manual line break, as applyTracked() has refused paragraph
            // breaks; encoded() turns the line separator into text:line-break.
            pending += c == u'\n' ? QChar::LineSeparator : c;
        }
        flush();
        return out + "</" + t("p") + '>';
    }

    // Finds the nearest paragraph or heading at or above the context, and refuses the edit where
    // there is none.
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
        // The kind of the unit is tested and not the character, because a manual line break is
        // also '\n' and may be deleted as a tracked change.
        for (qsizetype i = edit.from; i < edit.to; ++i) {
            if (m_.unit(i).kind == UnitKind::ParagraphBreak) {
                throw PatchError(QStringLiteral(
                    "правка соединяет абзацы, а такую правку нельзя записать исправлением"));
            }
        }
        const auto [a, b] = range(edit);
        QByteArray marks;
        // Replacing "cat" with "dog" makes two regions. Deletion ct1 holds "cat", and the body
        // gets a text:change for ct1, followed by "dog" between the change-start and change-end of
        // insertion ct2.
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
        // As in applyPlain(), an empty paragraph tag has to be opened before it can hold the
        // marks.
        if (isParagraph(node(a.context).local) && node(a.context).selfClosing) {
            const qsizetype p = a.context;
            splices_.push_back(
                {node(p).startFrom, node(p).endTo, openTag(p, false) + marks + closeTag(p)});
            return;
        }
        const QByteArray kept = dropped(a.raw, b.raw);
        const std::vector<qsizetype> up = chain(a.context);
        const std::vector<qsizetype> down = chain(b.context);
        // The old characters leave the body here, having been copied into the region. No
        // paragraphs are joined, so the common part of the chains needs no adjusting.
        splices_.push_back({a.raw, b.raw, across(up, down, common(up, down), marks, kept)});
    }

    // The regions go into the text's text:tracked-changes, made where there
    // is none (first in office:text, after its forms); the root declares
    // the Dublin Core namespace of their authors and dates where it does not.
    void addRegions() {
        if (!m_.hasDcPrefix()) {
            // The prefix is bound to some other namespace: declaring it again would repeat an
            // attribute of the root, and using it would give the wrong names.
            if (m_.prefixBound("dc")) {
                throw PatchError(QStringLiteral("в content.xml префикс dc занят"));
            }
            const Node& root = node(m_.root());
            // The declaration goes just inside the end of the root's start tag, before its ">" or
            // "/>".
            const qsizetype at = root.startTo - (root.selfClosing ? 2 : 1);
            splices_.push_back(
                {at, at, " xmlns:dc=\"" + QByteArray(kDcNs.data(), qsizetype(kDcNs.size())) + '"'});
        }
        const qsizetype body = m_.officeText();
        if (body < 0 || node(body).selfClosing) {
            throw cannotPlace();
        }
        qsizetype after = node(body).startTo;
        // Nodes include all descendants, so the parent check picks out the direct children of
        // office:text.
        for (qsizetype i = body + 1; i < qsizetype(m_.nodes().size()); ++i) {
            const Node& e = node(i);
            if (e.parent != body) {
                continue;
            }
            if (e.local == Local::TrackedChanges) {
                // An empty tag is replaced by an opened one around the regions; otherwise they are
                // appended after those already recorded.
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

    // Both are references: the edited text and the tracking options must live as long as the
    // patcher.
    const QString& edited_;
    const std::optional<TrackedChanges>& tracked_;
    QByteArray regions_;
    long long lastId_ = 0;
};

}  // namespace

QByteArray patchOdt(const QByteArray& package, const QString& opened, const QString& edited,
                    const std::optional<TrackedChanges>& tracked) {
    const QByteArray xml = packagePart(package, kPart);
    // The length of the opened text bounds what the model may expand from space counts.
    const OdtModel model(xml, opened.size());
    // The units index this text, the model's own reading, so the edits are computed from it and
    // not from `opened`.
    const QString& body = model.text();
    // A frame's text boxes the reader moves after their paragraph.
    const QString editedBody = documents::editedBody(body, opened, edited, !model.movedText());
    Patcher patcher(model, editedBody, tracked);
    std::vector<TextEdit> edits = textEdits(body, editedBody);
    if (tracked) {
        edits = wholeWords(body, edits);
    }
    // Edits carry positions in the old text. If the first replaces 3 characters with 5, the shift
    // becomes 2, and an edit at old position 20 finds its text at 22 in the edited body. The edits
    // must therefore be applied in ascending order.
    qsizetype shift = 0;
    for (const TextEdit& edit : edits) {
        patcher.apply(edit, shift);
        shift += edit.text.size() - (edit.to - edit.from);
    }
    return patchedPackage(package, kPart, patcher.result(), edited, "document.odt");
}

}  // namespace tavrik::documents
