// The XML of a package part taken apart element by element, each with the
// byte offsets of its start and end tags, for the patches that write edits
// into word/document.xml and content.xml (DocxPatcher.h, OdtPatcher.h).
//
// Written by hand on purpose: a patch rewrites only the bytes an edit
// touches and copies the rest as it was, so it must know where each tag and
// each character stands in the part; libxml2's reader gives the nodes but
// not their byte offsets.
//
// What it reads is what packages hold: elements, attributes in single or
// double quotes, character data with the five named entities and numeric
// ones, CDATA, comments and processing instructions; a document type
// declaration, an unclosed or mismatched tag is a damaged part.
//
// The format's model derives from it (XmlScanner<Model, Node, Frame>) and
// gives:
//   - `Node`: derived from XmlNode, with what the format tells apart;
//   - `Frame`: the reader's states over the elements (which ones give
//     text), its first enumerator the state outside any;
//   - `void named(Node&)`: the element read, its attributes in
//     `attributes_`, before it is added;
//   - `Frame frameFor(qsizetype index)`: the frame the element opens;
//   - `void ended(qsizetype index)`: the element closed (its frame gone);
//   - `void characters(qsizetype from, qsizetype to, bool entities)`:
//     character data (entities: false in CDATA);
//   - `[[noreturn]] void damaged() const`: throws.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <algorithm>
#include <string_view>
#include <vector>

namespace tavrik::documents {

struct XmlAttribute {
    std::string_view name;
    std::string_view value;  // raw, as written between the quotes
};

// An element and where its tags stand in the part.
struct XmlNode {
    qsizetype parent = -1;
    std::string_view name;  // qualified, as written
    qsizetype startFrom = 0;
    qsizetype startTo = 0;
    qsizetype endFrom = -1;  // a self-closing element: both at startTo
    qsizetype endTo = -1;
    bool selfClosing = false;
};

inline bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

template <class Model, class Node, class Frame>
class XmlScanner {
  public:
    const QByteArray& xml() const { return xml_; }
    const std::vector<Node>& nodes() const { return nodes_; }
    const Node& node(qsizetype i) const { return nodes_[std::size_t(i)]; }
    QByteArray raw(qsizetype from, qsizetype to) const { return xml_.mid(from, to - from); }

  protected:
    explicit XmlScanner(const QByteArray& xml) : xml_(xml) {}

    std::string_view view(qsizetype from, qsizetype to) const {
        return {xml_.constData() + from, std::size_t(to - from)};
    }

    Frame frame() const { return frames_.back(); }

    // Reads the whole part, calling the model back.
    void scan() {
        const qsizetype n = xml_.size();
        const char* d = xml_.constData();
        const auto startsWith = [&](qsizetype at, std::string_view what) {
            return view(at, std::min(n, at + qsizetype(what.size()))) == what;
        };
        const auto find = [&](qsizetype from, const char* what) {
            const qsizetype at = xml_.indexOf(what, from);
            if (at < 0) {
                model().damaged();
            }
            return at;
        };
        qsizetype pos = 0;
        while (pos < n) {
            if (d[pos] != '<') {
                qsizetype end = xml_.indexOf('<', pos);
                end = end < 0 ? n : end;
                model().characters(pos, end, true);
                pos = end;
            } else if (startsWith(pos, "<!--")) {
                pos = find(pos + 4, "-->") + 3;
            } else if (startsWith(pos, "<![CDATA[")) {
                const qsizetype end = find(pos + 9, "]]>");
                model().characters(pos + 9, end, false);
                pos = end + 3;
            } else if (startsWith(pos, "<?")) {
                pos = find(pos + 2, "?>") + 2;
            } else if (startsWith(pos, "<!")) {
                model().damaged();  // a document type: never in a package
            } else if (startsWith(pos, "</")) {
                const qsizetype end = find(pos, ">");
                std::string_view name = view(pos + 2, end);
                while (!name.empty() && isXmlSpace(name.back())) {
                    name.remove_suffix(1);
                }
                if (open_.empty() || node(open_.back()).name != name) {
                    model().damaged();
                }
                Node& closed = nodes_[std::size_t(open_.back())];
                closed.endFrom = pos;
                closed.endTo = end + 1;
                close();
                pos = end + 1;
            } else {
                pos = startTag(pos);
            }
        }
        if (!open_.empty()) {
            model().damaged();
        }
    }

    // Character data from `from` to `to`, character by character:
    // `take(c, charFrom, charTo)` with each one's bytes. Line ends are
    // normalised to '\n' as an XML parser does.
    template <class Take>
    void decode(qsizetype from, qsizetype to, bool entities, Take&& take) const {
        const auto* d = reinterpret_cast<const unsigned char*>(xml_.constData());
        qsizetype at = from;
        while (at < to) {
            const qsizetype charFrom = at;
            char32_t c = 0;
            if (entities && d[at] == '&') {
                const qsizetype semicolon = xml_.indexOf(';', at);
                if (semicolon < 0 || semicolon >= to) {
                    model().damaged();
                }
                c = entity(view(at + 1, semicolon));
                at = semicolon + 1;
            } else if (d[at] == '\r') {
                at += at + 1 < to && d[at + 1] == '\n' ? 2 : 1;
                c = '\n';
            } else {
                const unsigned char lead = d[at];
                const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
                if (at + length > to) {
                    model().damaged();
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
            take(c, charFrom, at);
        }
    }

    std::vector<Node> nodes_;
    std::vector<qsizetype> open_;
    std::vector<XmlAttribute> attributes_;  // of the start tag being read

  private:
    Model& model() { return static_cast<Model&>(*this); }
    const Model& model() const { return static_cast<const Model&>(*this); }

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
            model().damaged();
        }
        return c;
    }

    // Reads the start tag at `pos`; returns the offset after it.
    qsizetype startTag(qsizetype pos) {
        const qsizetype n = xml_.size();
        const char* d = xml_.constData();
        qsizetype at = pos + 1;
        while (at < n && !isXmlSpace(d[at]) && d[at] != '/' && d[at] != '>') {
            ++at;
        }
        Node e;
        e.name = view(pos + 1, at);
        e.startFrom = pos;
        e.parent = open_.empty() ? -1 : open_.back();
        attributes_.clear();
        for (;;) {
            while (at < n && isXmlSpace(d[at])) {
                ++at;
            }
            if (at >= n) {
                model().damaged();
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
            while (at < n && d[at] != '=' && !isXmlSpace(d[at])) {
                ++at;
            }
            const qsizetype nameTo = at;
            while (at < n && isXmlSpace(d[at])) {
                ++at;
            }
            if (at >= n || d[at] != '=') {
                model().damaged();
            }
            ++at;
            while (at < n && isXmlSpace(d[at])) {
                ++at;
            }
            if (at >= n || (d[at] != '"' && d[at] != '\'')) {
                model().damaged();
            }
            const qsizetype close = xml_.indexOf(d[at], at + 1);
            if (close < 0) {
                model().damaged();
            }
            attributes_.push_back({view(nameFrom, nameTo), view(at + 1, close)});
            at = close + 1;
        }
        e.startTo = at;
        model().named(e);
        const qsizetype index = qsizetype(nodes_.size());
        nodes_.push_back(e);
        open_.push_back(index);
        frames_.push_back(model().frameFor(index));
        if (e.selfClosing) {
            Node& closed = nodes_[std::size_t(index)];
            closed.endFrom = closed.endTo = at;
            close();
        }
        return at;
    }

    void close() {
        const qsizetype index = open_.back();
        open_.pop_back();
        frames_.pop_back();
        model().ended(index);
    }

    const QByteArray& xml_;
    std::vector<Frame> frames_{Frame{}};
};

}  // namespace tavrik::documents
