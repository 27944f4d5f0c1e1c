/*
 * Carries edits made to an opened document's text into word/document.xml by replacing only the
 * bytes around each change, so markup the editor never shows stays as it was. DocxModel walks the
 * XML once and records its elements together with one unit per character of text, each unit tied
 * to the element or bytes it came from. patchDocx compares that text with the edited one and hands
 * each difference to Patcher, which turns text positions into byte splices, either plain or as
 * tracked changes. Positions and offsets refer to the original XML, so splices are gathered first
 * and joined once, in result(). An edit that would destroy something the text cannot show throws
 * PatchError, and then no package is returned.
 */
#include "DocxPatcher.h"

#include <QHash>
#include <algorithm>
#include <limits>
#include <set>
#include <string_view>
#include <vector>

#include "OfficeReaders.h"
#include "TextEdits.h"
#include "XmlPatcher.h"
#include "XmlScanner.h"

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

// Takes the name without its prefix, so the caller must already know that the prefix is Word's.
// Names not in the table give Local::Other.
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
    // fromRawData wraps the bytes without copying them, which is enough here because the key lives
    // only for the lookup.
    return names.value(QByteArray::fromRawData(name.data(), qsizetype(name.size())), Local::Other);
}

// Ends of ranges and points that other parts of the document pair up by id. When an edit removes
// the text around them, dropping() answers Keep for them instead of Drop, so a range does not lose
// one of its ends.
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
        // Whatever is not listed makes dropping() refuse the edit. This covers w:drawing, which
        // localOf() reports as Other, as well as footnote references, w:sdtContent and
        // w:fldSimple.
        default:
            return isMarker(local);
    }
}

// What an edit may close early and open again after it.
bool mayCut(Local local) {
    // w:sdtContent, w:customXml and w:fldSimple are left out although holdsRuns() accepts them: a
    // tracked change may stand inside one, but an edit may not break one into two.
    return local == Local::P || local == Local::R || local == Local::T ||
           local == Local::Hyperlink || local == Local::SmartTag;
}

// Where runs of tracked changes may stand.
bool holdsRuns(Local local) {
    // w:r and w:t are absent because w:ins and w:del wrap whole runs; applyTracked() climbs out of
    // both before asking.
    return local == Local::P || local == Local::Hyperlink || local == Local::SmartTag ||
           local == Local::SdtContent || local == Local::CustomXml || local == Local::FldSimple;
}

struct Node : XmlNode {
    Local local = Local::Other;
    // Set for what lies below the properties element, not for the w:pPr or w:rPr itself, unless
    // that one is nested in another.
    bool inProperties = false;  // inside a w:pPr or w:rPr
    bool preserve = false;      // w:t with xml:space="preserve"
    // Byte offsets in the XML, the end exclusive; -1 means the element has no properties. Filled
    // by ended().
    qsizetype propsFrom = -1;   // w:p: its w:pPr; w:r: its w:rPr
    qsizetype propsTo = -1;
};

// The reader's states over the elements: which ones give text.
enum class Frame : std::uint8_t { Outside, Container, Inline, Run, Text, Skipped };

// A tab in a w:t reads as one; U+FFFC stands in the editor for an object
// the text cannot hold.
constexpr EscapeRules kEscape{.keepTabs = true, .dropObjectMarks = true};

PatchError cannotPlace() {
    return PatchError(QStringLiteral(
        "правка задевает то, чего нет в редакторе (таблицу, рисунок, поле, сноску или "
        "записанное исправление), и её нельзя перенести в документ, ничего не потеряв"));
}

// word/document.xml taken apart: its elements in document order and the
// text the reader makes of it, unit by unit.
class DocxModel : public XmlScanner<DocxModel, Node, Frame>, public UnitText {
  public:
    explicit DocxModel(const QByteArray& xml) : XmlScanner(xml) {
        // Names are compared byte by byte as ASCII, which UTF-16 markup would never match.
        if (xml.startsWith("\xFE\xFF") || xml.startsWith("\xFF\xFE")) {
            throw PatchError(QStringLiteral("документ записан в UTF-16"));
        }
        // Units keep their byte offsets as 32-bit integers, so a larger part would overflow them.
        if (xml.size() > std::numeric_limits<std::int32_t>::max()) {
            throw PatchError(QStringLiteral("документ слишком велик"));
        }
        // The text is a fraction of its markup.
        units_.reserve(std::size_t(xml.size() / 4));
        text_.reserve(xml.size() / 4);
        // Scanning starts here and not in the base constructor because its callbacks write
        // prefix_, maxId_ and the note counters, which are constructed only after the base.
        scan();
    }

    // Empty when the root binds Word's namespace as the default one, so that names carry no prefix
    // at all.
    const QByteArray& prefix() const { return prefix_; }
    long long maxId() const { return maxId_; }

  private:
    // The scanner base calls the private hooks below, such as named(), frameFor(), characters()
    // and ended(), without virtual functions, so it needs access to them.
    friend class XmlScanner<DocxModel, Node, Frame>;

    [[noreturn]] void damaged() const {
        throw PatchError(QStringLiteral("word/document.xml не разобрать"));
    }

    // The element's meaning from its name, the namespaces of the root.
    void named(Node& e) {
        // The root has no parent. Its declarations settle the prefix before any name is
        // interpreted, the root's own included. Both the transitional and the strict namespace of
        // the format are accepted.
        if (e.parent < 0) {
            for (const XmlAttribute& a : attributes_) {
                const bool word =
                    a.value == "http://schemas.openxmlformats.org/wordprocessingml/2006/main" ||
                    a.value == "http://purl.oclc.org/ooxml/wordprocessingml/main";
                // Cutting the six characters of "xmlns:" from "xmlns:w" leaves the prefix "w".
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
            for (const XmlAttribute& a : attributes_) {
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
        // With prefix "w", "w:p" becomes Local::P and "w14:p" becomes Foreign. A name without a
        // colon has an empty prefix, which matches only when Word's namespace is the default one.
        if (prefix != std::string_view(prefix_.constData(), std::size_t(prefix_.size()))) {
            e.local = Local::Foreign;
        } else {
            e.local = localOf(local);
        }
        if (e.parent >= 0) {
            const Node& parent = node(e.parent);
            // Each element takes the flag from its parent, so it reaches every depth below the
            // properties.
            e.inProperties =
                parent.inProperties || parent.local == Local::PPr || parent.local == Local::RPr;
        }
        // Ids are gathered from every element that has one, whatever its kind, so the ids Patcher
        // hands out above the maximum clash with none of them. Values that are not numbers are
        // passed over.
        const QByteArray idName = prefix_.isEmpty() ? QByteArray("id") : prefix_ + ":id";
        for (const XmlAttribute& a : attributes_) {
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

    // Decides the state for the inside of a new element from the state around it. The text is
    // built on the way: elements that stand for characters add their units here, while the text of
    // a w:t arrives later through characters().
    Frame frameFor(qsizetype index) {
        const Node& e = node(index);
        const Frame at = frame();
        // Once skipped, a whole subtree stays skipped, so nothing deep inside it can add text.
        if (at == Frame::Skipped) {
            return Frame::Skipped;
        }
        if (at == Frame::Outside) {
            return e.local == Local::Body ? Frame::Container : Frame::Outside;
        }
        // Foreign wrappers such as mc:AlternateContent hide all they contain, even Word paragraphs
        // inside them.
        if (e.local == Local::Foreign) {
            return Frame::Skipped;
        }
        switch (at) {
            case Frame::Container:
                if (e.local == Local::P) {
                    addParagraph(index);
                    return Frame::Inline;
                }
                if (e.local == Local::Del || e.local == Local::MoveFrom ||
                    e.local == Local::SectPr) {
                    return Frame::Skipped;
                }
                // Tables, rows and cells are Other and stay containers, so paragraphs in cells are
                // found like those directly in the body.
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
                // Wrappers such as w:ins, w:hyperlink and w:sdt are looked through: runs inside
                // them read as the paragraph's own text.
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
                    // A w:softHyphen has no branch here and gives no character, although an edit
                    // that spans it may remove it.
                    element(QChar(0x2011));
                } else if (e.local == Local::FootnoteReference ||
                           e.local == Local::EndnoteReference) {
                    noteMark(e.local == Local::EndnoteReference);
                }
                // Reached also by the elements that have just given a character: they count as
                // that character alone, and their content is not read.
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
        for (const XmlAttribute& a : attributes_) {
            if (a.name == std::string_view(custom.constData(), std::size_t(custom.size())) &&
                (a.value == "1" || a.value == "true" || a.value == "on")) {
                return;
            }
        }
        // Footnotes and endnotes are counted separately in document order, from 1. A note with a
        // custom mark has returned above and does not advance its counter.
        const QString mark = files::docxNoteMark(endnote, endnote ? ++endnotes_ : ++footnotes_);
        // A mark of several characters gives several units that all point to the same reference
        // element.
        for (const QChar c : mark) {
            element(c);
        }
    }

    // Must be called while the element is the newest node, before a child is added, since the unit
    // takes the last index. Its byte range stays 0, 0: the place of such a unit is that of its
    // node.
    void element(QChar c) {
        units_.push_back({UnitKind::Element, std::int32_t(nodes_.size()) - 1, 0, 0});
        // units_ and text_ grow together, because a unit and its character are later looked up by
        // the same index.
        text_ += c;
    }

    void ended(qsizetype index) {
        const Node& e = node(index);
        // Runs when an element closes, as its end offset is known only then. The test on the
        // parent keeps the w:rPr inside a w:pPr, which formats the paragraph mark, from being
        // taken for a run's properties.
        if (e.parent >= 0 && ((e.local == Local::RPr && node(e.parent).local == Local::R) ||
                              (e.local == Local::PPr && node(e.parent).local == Local::P))) {
            Node& parent = nodes_[std::size_t(e.parent)];
            // Only the first properties element counts.
            if (parent.propsFrom < 0) {
                parent.propsFrom = e.startFrom;
                parent.propsTo = e.endTo;
            }
        }
    }

    // Text of a w:t, each character with its bytes.
    void characters(qsizetype from, qsizetype to, bool entities) {
        // Drops the white space between tags and any text outside a w:t.
        if (frame() != Frame::Text) {
            return;
        }
        const auto t = std::int32_t(open_.back());
        // Each unit remembers its source bytes, which may be more than the character itself:
        // "&amp;" is one character over five bytes, so an edit replaces the entity whole and never
        // cuts into it.
        decode(from, to, entities, [&](char32_t c, qsizetype charFrom, qsizetype charTo) {
            addUnit({UnitKind::Char, t, std::int32_t(charFrom), std::int32_t(charTo)}, c);
        });
    }

    QByteArray prefix_;
    // Kept apart from prefix_ because an empty prefix is a valid answer.
    bool hasPrefix_ = false;
    int footnotes_ = 0;
    int endnotes_ = 0;
    long long maxId_ = 0;
};

// The edits written into the XML, as splices of its bytes.
class Patcher : public XmlPatcher<Patcher, DocxModel> {
  public:
    Patcher(const DocxModel& model, const std::optional<TrackedChanges>& tracked)
        : XmlPatcher(model), tracked_(tracked), nextId_(model.maxId() + 1) {}

    void apply(const TextEdit& edit) {
        if (tracked_) {
            applyTracked(edit);
        } else {
            applyPlain(edit);
        }
    }

    // A splice that begins inside an earlier one is a tag put right that an
    // edit before has written anew.
    QByteArray result() { return *spliced(m_.xml(), splices_, true); }

  private:
    friend class XmlPatcher<Patcher, DocxModel>;

    // Gives the name as this document writes it: w("t") is "w:t" under the prefix "w" and plain
    // "t" under the default namespace.
    QByteArray w(const char* local) const { return qualified(m_.prefix(), local); }

    PatchError placeError() const { return cannotPlace(); }
    bool cuttable(qsizetype i) const { return mayCut(node(i).local); }
    bool paragraphNode(qsizetype i) const { return node(i).local == Local::P; }

    // Text at the start of a paragraph goes after its w:pPr, which has to be the first child.
    qsizetype contentStart(qsizetype paragraph) const {
        const Node& p = node(paragraph);
        return p.propsFrom >= 0 ? p.propsTo : p.startTo;
    }

    Dropping dropping(qsizetype i) const {
        const Node& e = node(i);
        // Tested before inProperties: a section's end sits inside a w:pPr and would otherwise be
        // skipped with the rest of the properties.
        if (e.local == Local::SectPr) {
            return Dropping::Refuse;  // a section's end goes with its paragraph
        }
        // The enclosing w:pPr or w:rPr gets its own answer, and its contents go with it.
        if (e.inProperties) {
            return Dropping::Skip;
        }
        if (!mayDrop(e.local)) {
            return Dropping::Refuse;
        }
        return isMarker(e.local) ? Dropping::Keep : Dropping::Drop;
    }

    // The element's start tag again (and its properties, for a paragraph or
    // a run). A copy (a paragraph split) loses the ids that must stay unique
    // and a section's end.
    QByteArray openTag(qsizetype i, bool copy) const {
        const Node& e = node(i);
        // A w:t is written anew rather than copied: a cut can leave a space at the edge of either
        // half, which would be lost without xml:space="preserve".
        if (e.local == Local::T) {
            return '<' + w("t") + " xml:space=\"preserve\">";
        }
        QByteArray tag = copy && e.local == Local::P
                             ? reopened(m_.raw(e.startFrom, e.startTo), e.selfClosing,
                                        {"w14:paraId", "w14:textId"})
                             : reopened(m_.raw(e.startFrom, e.startTo), e.selfClosing);
        // Properties are repeated after the tag so that the part reopened behind an edit looks as
        // it did before.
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
        // The caller makes sure that the paragraph has properties. Nodes are in document order, so
        // the walk can stop at the first one that starts past them. With properties at bytes 100
        // to 180 and a w:sectPr at 140 to 170, the result is 100 to 140 followed by 170 to 180.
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
        // "a", a tab and "b" become a w:t, a w:tab and another w:t. Empty pieces write nothing, so
        // a lone tab gives just the w:tab. Paragraph breaks must be taken out before: splitText()
        // does so for plain edits, and applyTracked() refuses them.
        QByteArray out;
        qsizetype from = 0;
        const auto flush = [&](qsizetype to) {
            if (to > from) {
                out += '<' + w(textElement) + " xml:space=\"preserve\">" +
                       escaped(text.mid(from, to - from), kEscape) + "</" + w(textElement) + '>';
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
        // The result must fit the element left open at that place: bare characters in a w:t, run
        // content in a w:r, a whole run in a w:p. Between runs of a hyperlink, for example, the
        // edit is refused.
        switch (node(context).local) {
            case Local::T:
                if (plainText(text)) {
                    return escaped(text, kEscape);
                }
                // A tab cannot be an element inside a w:t, so the w:t is closed and opened again.
                // Putting "x", a tab and "y" between "a" and "b" gives a w:t ending in "a", then
                // "x", w:tab and "y" as run content, then a new w:t starting with "b".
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

    // Text with paragraph breaks at `context`.
    QByteArray splitText(QStringView text, qsizetype context) const {
        return XmlPatcher::splitText(text, context, [&](QStringView piece, qsizetype, bool) {
            return textAt(piece, context);
        });
    }

    void addSplice(XmlPoint a, XmlPoint b, QByteArray with) {
        splices_.push_back({a.raw, b.raw, std::move(with)});
        const Node& t = node(a.context);
        // The set lets the attribute go in once per w:t, however many edits start there; written
        // twice, it would make the XML malformed.
        if (t.local == Local::T && !t.preserve && preserved_.insert(a.context).second) {
            // Spaces at the ends of the text that stays or comes in.
            splices_.push_back({t.startTo - 1, t.startTo - 1, " xml:space=\"preserve\""});
        }
    }

    void applyPlain(const TextEdit& edit) {
        const auto [a, b] = range(edit);
        // A tag such as <w:p/> has no inside to insert into, so it is replaced by an opening tag,
        // the new text and a closing tag. The splice then lies in the parent, which is why the
        // parent is its context.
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
        // keep is the depth of the innermost element both ends share. For an edit from one body
        // paragraph to the next, the chains are document, body, P and so on, and keep is 1.
        // Raising it to 2 treats the two paragraphs as one, so the first is not closed, the second
        // is not reopened, and the joined text stays under the first one's properties.
        if (keep + 1 < up.size() && keep + 1 < down.size() &&
            node(up[keep + 1]).local == Local::P && node(down[keep + 1]).local == Local::P) {
            ++keep;  // two paragraphs become one
        }
        // New text is built for the place where the edit starts, so it takes the formatting found
        // there.
        addSplice(a, b, across(up, down, keep, splitText(edit.text, a.context), marks));
    }

    // Every call uses up an id, so it is called once for each element written. It reads tracked_
    // without a test and may run only when tracking is on.
    QByteArray changeTag(const char* kind) {
        QString author = tracked_->author;
        return '<' + w(kind) + ' ' + w("id") + "=\"" + QByteArray::number(nextId_++) + "\" " +
               w("author") + "=\"" + escaped(author, kEscape) + "\" " + w("date") + "=\"" +
               tracked_->date.toUTC().toString(Qt::ISODate).toUtf8() + "\">";
    }

    // The run whose properties text at `context` takes.
    qsizetype runOf(qsizetype context) const {
        // -1 means the place is in no run, and the caller then falls back on the properties of the
        // paragraph mark. The parent of a w:t is its run, because frameFor() reads text only
        // inside a w:r.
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
        // The new text was checked for breaks above; this checks the old text, where a removed
        // break would join two paragraphs.
        for (qsizetype i = edit.from; i < edit.to; ++i) {
            if (m_.unit(i).kind == UnitKind::ParagraphBreak) {
                throw PatchError(
                    QStringLiteral("правка соединяет абзацы, а такую правку нельзя "
                                   "записать исправлением"));
            }
        }
        const auto [a, b] = range(edit);
        const qsizetype anchor = runOf(a.context);
        // The insertion takes its id before the deletion does, although it is written after it:
        // with 7 as the highest id in the document, a replacement gets 8 for w:ins and 9 for
        // w:del. Only uniqueness matters, not order.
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
        // Climbs to the nearest shared element outside the run, so the run is closed before the
        // change and reopened after it.
        while (node(up[keep]).local == Local::T || node(up[keep]).local == Local::R) {
            --keep;
        }
        // An edit inside an existing w:ins ends here, since that element is Other and not in
        // holdsRuns().
        if (!holdsRuns(node(up[keep]).local)) {
            throw cannotPlace();
        }
        // The old text comes first, then the marks that stood in it, then the new text.
        addSplice(a, b, across(up, down, keep, {}, deleted(edit.from, edit.to) + marks + inserted));
    }

    // The old text of [from, to) as deleted runs, each in its run's
    // properties.
    QByteArray deleted(qsizetype from, qsizetype to) {
        if (from == to) {
            // A pure insertion writes no empty w:del and uses no id for one.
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
            const TextUnit& u = m_.unit(i);
            // Holds for both kinds of unit: a character's node is its w:t, an element's node is
            // the w:tab or w:br itself, and both are children of the w:r. Paragraph breaks have
            // been refused before this point.
            const qsizetype owner = node(u.node).parent;  // the w:r of the w:t or element
            // Crossing into another run closes the one being written and opens a new one with its
            // properties, so rejecting the change can bring back the formatting of each piece.
            if (owner != run) {
                flush();
                run = owner;
                out += '<' + w("r") + '>' + runProperties(run);
            }
            if (u.kind == UnitKind::Char) {
                pending += m_.text()[i];
            } else {
                // Characters collected so far go out first to keep the order: "ab", a tab and "c"
                // in one run give a w:delText, the tab and a second w:delText.
                out += runContent(pending, "delText");
                pending.clear();
                // Copied as raw bytes, so attributes such as the type of a w:br survive.
                out += m_.raw(node(u.node).startFrom, node(u.node).endTo);
            }
        }
        flush();
        out += "</" + w("del") + '>';
        return out;
    }

    // A reference, so the caller's value must outlive the Patcher.
    const std::optional<TrackedChanges>& tracked_;
    long long nextId_;
    std::set<qsizetype> preserved_;  // the w:t whose spaces are kept now
};

}  // namespace

QByteArray patchDocx(const QByteArray& package, const QString& opened, const QString& edited,
                     const std::optional<TrackedChanges>& tracked) {
    const QByteArray xml = packagePart(package, kPart);
    const DocxModel model(xml);
    const QString& body = model.text();
    // The comparison is made against the model's own text, because the positions in an edit are
    // used as indexes of its units.
    const QString editedBody = documents::editedBody(body, opened, edited);
    Patcher patcher(model, tracked);
    std::vector<TextEdit> edits = textEdits(body, editedBody);
    if (tracked) {
        edits = wholeWords(body, edits);
    }
    // Edits do not shift each other, as each is placed by offsets in the untouched XML. If one
    // throws, the splices of the earlier ones are discarded with the patcher.
    for (const TextEdit& edit : edits) {
        patcher.apply(edit);
    }
    return patchedPackage(package, kPart, patcher.result(), edited, "document.docx");
}

}  // namespace tavrik::documents
