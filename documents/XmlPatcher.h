// What the .docx and .odt save-back share once the part is read
// (XmlScanner.h): the text the reader makes of the part, unit by unit with
// the bytes each one comes from; the edits written as splices of those
// bytes; and the package read, patched and read back.
//
// The format's patcher derives from XmlPatcher<Patcher, Model> and gives:
//   - `PatchError placeError() const`: an edit that would remove or cut
//     across what the editor does not show;
//   - `bool cuttable(qsizetype i) const`: the element may be closed before
//     an edit and opened again after it;
//   - `bool paragraphNode(qsizetype i) const`;
//   - `qsizetype contentStart(qsizetype paragraph) const`: where its text
//     begins (after its properties);
//   - `Dropping dropping(qsizetype i) const`: what becomes of an element an
//     edit goes over whole;
//   - `QByteArray openTag(qsizetype i, bool copy) const`: its start tag
//     again (a copy: for a split paragraph).
#pragma once

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "DocxPatcher.h"
#include "TextEdits.h"

namespace tavrik::documents {

enum class UnitKind : std::uint8_t { Char, Element, Locked, ParagraphBreak };

// One character of the text as the reader gives it: a character of the
// character data, an element that stands for one (a tab, a break), a
// character the editor shows but may not change (a note's mark), or the
// break between two paragraphs.
// Small: a document has one for each character of its text. Offsets fit
// 32 bits, as a part is at most a gigabyte (files::kMaxInflatedBytes).
struct TextUnit {
    UnitKind kind;
    std::int32_t node;     // Char: the element around; Element: itself; Locked: the
                           // element it belongs to; ParagraphBreak: the paragraph after
    std::int32_t rawFrom;  // Char: its bytes; ParagraphBreak: the paragraph before
    std::int32_t rawTo;
};

// The text of a part, unit by unit, as its model reads it.
class UnitText {
  public:
    const QString& text() const { return text_; }
    const std::vector<TextUnit>& units() const { return units_; }
    const TextUnit& unit(qsizetype i) const { return units_[std::size_t(i)]; }
    const std::vector<qsizetype>& paragraphs() const { return paragraphs_; }

  protected:
    // A paragraph begins: the break after the one before.
    void addParagraph(qsizetype index) {
        if (!paragraphs_.empty()) {
            units_.push_back({UnitKind::ParagraphBreak, std::int32_t(index),
                              std::int32_t(paragraphs_.back()), 0});
            text_ += u'\n';
        }
        paragraphs_.push_back(index);
    }

    // A character; one outside the basic plane is two units of one place.
    void addUnit(const TextUnit& unit, char32_t c) {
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

    std::vector<TextUnit> units_;
    std::vector<qsizetype> paragraphs_;
    QString text_;
};

// A place in the XML: a byte offset and the element whose content it is in.
struct XmlPoint {
    qsizetype raw;
    qsizetype context;
};

// Bytes [from, to) of the part written anew.
struct Splice {
    qsizetype from;
    qsizetype to;
    QByteArray with;
};

// The part with the splices made. Splices that begin inside one before
// are left out when `skipOverlaps` (a tag put right that an edit has
// written anew), else they make the result nothing.
std::optional<QByteArray> spliced(const QByteArray& xml, std::vector<Splice> splices,
                                  bool skipOverlaps);

struct EscapeRules {
    bool keepTabs = false;         // a tab stays a character
    bool dropObjectMarks = false;  // U+FFFC, the editor's mark of an object, goes
};

// Text as character data or an attribute's value: the markup characters
// as entities; characters XML cannot hold left out.
QByteArray escaped(QStringView text, EscapeRules rules);

// `local` in the namespace bound to `prefix` (empty: the default one).
QByteArray qualified(const QByteArray& prefix, const char* local);

// A raw start tag as an opening tag (a self-closing one opened) without the
// attributes `names`, which must stay unique in a part.
QByteArray reopened(QByteArray tag, bool selfClosing,
                    std::initializer_list<QByteArrayView> names = {});

// The member `part` of the package; PatchError when it cannot be read.
QByteArray packagePart(const QByteArray& package, const char* part);

// The body of `edited` for a part whose text reads `body`: the reader puts
// the notes after the body, and they must stay as they are. `matches`:
// whether the part's text can be the opened one at all.
QString editedBody(const QString& body, const QString& opened, const QString& edited,
                   bool matches = true);

// The package with `part` replaced by `xml`, once it reads back as
// `edited`; `name`: a file name the reader knows the format by.
QByteArray patchedPackage(const QByteArray& package, const char* part, const QByteArray& xml,
                          const QString& edited, const char* name);

// What becomes of an element an edit goes over whole.
enum class Dropping : std::uint8_t {
    Skip,    // left to what contains it
    Drop,    // goes with the text
    Keep,    // written back after the edit (a bookmark's mark)
    Refuse,  // the edit cannot go
};

template <class Patcher, class Model>
class XmlPatcher {
  protected:
    using Node = std::decay_t<decltype(std::declval<const Model&>().node(0))>;

    explicit XmlPatcher(const Model& model) : m_(model) {}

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

    // The deepest element both chains share (its index in them).
    static std::size_t common(const std::vector<qsizetype>& a, const std::vector<qsizetype>& b) {
        std::size_t j = 0;
        while (j + 1 < a.size() && j + 1 < b.size() && a[j + 1] == b[j + 1]) {
            ++j;
        }
        return j;
    }

    QByteArray closeTag(qsizetype i) const {
        return "</" + QByteArray(node(i).name.data(), qsizetype(node(i).name.size())) + '>';
    }

    XmlPoint before(qsizetype i) const {
        const TextUnit& u = m_.unit(i);
        switch (u.kind) {
            case UnitKind::Char:
                return {u.rawFrom, u.node};
            case UnitKind::Element:
            case UnitKind::Locked:
                return {node(u.node).startFrom, node(u.node).parent};
            case UnitKind::ParagraphBreak: {
                const auto& p = node(u.rawFrom);  // the paragraph before
                // An empty paragraph written as one tag goes as a whole.
                return p.selfClosing ? XmlPoint{p.startFrom, p.parent}
                                     : XmlPoint{p.endFrom, u.rawFrom};
            }
        }
        return {};
    }

    XmlPoint after(qsizetype i) const {
        const TextUnit& u = m_.unit(i);
        switch (u.kind) {
            case UnitKind::Char:
                return {u.rawTo, u.node};
            case UnitKind::Element:
            case UnitKind::Locked:
                return {node(u.node).endTo, node(u.node).parent};
            case UnitKind::ParagraphBreak: {
                const auto& first = node(u.rawFrom);  // the paragraph before
                if (first.selfClosing) {
                    return {first.endTo, first.parent};
                }
                const auto& p = node(u.node);
                return p.selfClosing ? XmlPoint{p.endTo, p.parent}
                                     : XmlPoint{patcher().contentStart(u.node), u.node};
            }
        }
        return {};
    }

    // Where text typed at `at` goes: after the character before it in its
    // paragraph, else before the one after it, else into the empty
    // paragraph.
    XmlPoint insertionPoint(qsizetype at) const {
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
            throw patcher().placeError();
        }
        return {node(p).selfClosing ? node(p).startFrom : node(p).endFrom, p};
    }

    // The bytes the edit's old text stands on.
    std::pair<XmlPoint, XmlPoint> range(const TextEdit& edit) const {
        if (edit.from < edit.to) {
            return {before(edit.from), after(edit.to - 1)};
        }
        const XmlPoint at = insertionPoint(edit.from);
        return {at, at};
    }

    // Text with paragraph breaks at `context`: each break closes the
    // elements up to the paragraph and opens copies of them. `piece(text,
    // from, last)` writes the text of one paragraph, `from` its place in
    // `text`.
    template <class Piece>
    QByteArray splitText(QStringView text, qsizetype context, Piece&& piece) const {
        const std::vector<qsizetype> up = chain(context);
        auto paragraph = up.end();
        for (auto it = up.begin(); it != up.end(); ++it) {
            if (patcher().paragraphNode(*it)) {
                paragraph = it;
            }
        }
        QByteArray out;
        qsizetype from = 0;
        for (qsizetype at = text.indexOf(u'\n'); at >= 0; at = text.indexOf(u'\n', from)) {
            if (paragraph == up.end()) {
                throw patcher().placeError();
            }
            out += piece(text.mid(from, at - from), from, false);
            for (auto it = up.end(); it != paragraph;) {
                --it;
                if (!patcher().cuttable(*it)) {
                    throw patcher().placeError();
                }
                out += closeTag(*it);
            }
            for (auto it = paragraph; it != up.end(); ++it) {
                out += patcher().openTag(*it, true);
            }
            from = at + 1;
        }
        out += piece(text.mid(from), from, true);
        return out;
    }

    // `first`, then the elements of `up` below the shared depth `keep`
    // closed, `between`, and those of `down` opened again.
    QByteArray across(const std::vector<qsizetype>& up, const std::vector<qsizetype>& down,
                      std::size_t keep, QByteArray first, const QByteArray& between) const {
        for (std::size_t i = up.size(); i > keep + 1;) {
            --i;
            if (!patcher().cuttable(up[i])) {
                throw patcher().placeError();
            }
            first += closeTag(up[i]);
        }
        first += between;
        for (std::size_t i = keep + 1; i < down.size(); ++i) {
            if (!patcher().cuttable(down[i])) {
                throw patcher().placeError();
            }
            first += patcher().openTag(down[i], false);
        }
        return first;
    }

    // What stands between `from` and `to` goes. Returns the marks in it,
    // to be written back.
    QByteArray dropped(qsizetype from, qsizetype to) const {
        const auto& nodes = m_.nodes();
        auto it = std::lower_bound(nodes.begin(), nodes.end(), from,
                                   [](const auto& e, qsizetype at) { return e.startFrom < at; });
        QByteArray marks;
        for (; it != nodes.end() && it->startFrom < to; ++it) {
            if (it->endTo > to) {
                continue;  // opened in the stretch, closed after: a chain's, checked there
            }
            switch (patcher().dropping(qsizetype(it - nodes.begin()))) {
                case Dropping::Refuse:
                    throw patcher().placeError();
                case Dropping::Keep:
                    marks += m_.raw(it->startFrom, it->endTo);
                    break;
                case Dropping::Skip:
                case Dropping::Drop:
                    break;
            }
        }
        return marks;
    }

    const Model& m_;
    std::vector<Splice> splices_;

  private:
    const Patcher& patcher() const { return static_cast<const Patcher&>(*this); }
};

}  // namespace tavrik::documents
