/*
 * Writes the report of a check as a PDF to a device, producing the pages, the text layout and the
 * embedded font itself. ReportWriter walks the report from top to bottom, Layout turns each text
 * into wrapped lines of placed glyphs, and PdfDocument turns those into drawing operators and
 * numbered objects. PdfFont is shared by the last two and notes the glyphs that the layout asks
 * for. The font's widths and character map are made from those notes, so PdfDocument::end writes
 * them after the last page.
 */
#include "ReportFilePdf.h"

#include <QFont>
#include <QRawFont>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Escape.h"
#include "HtmlReport.h"

namespace tavrik::app {

namespace {

using reports::FileReport;
using reports::detail::LineAround;
using reports::detail::RowColour;

// ------------------------------------------------------------ numbers, text

// A length in points with at most two decimals, as PDF operands are written.
void appendNumber(std::string& out, double value) {
    // Rounds to whole hundredths, then writes the digits backwards from the buffer's end, so no
    // locale can put a comma for the point. 42.5 becomes 4250 and, its last zero dropped, "42.5";
    // 42.05 keeps the inner zero. PdfDocument::rounded repeats this rounding and must change with
    // it.
    const double scaled = value * 100;
    auto hundredths = static_cast<long long>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
    char buffer[32];
    char* end = buffer + sizeof buffer;
    char* p = end;
    // The sign is taken after rounding, so -0.001 becomes 0 hundredths and is written "0", not
    // "-0".
    const bool negative = hundredths < 0;
    if (negative) {
        hundredths = -hundredths;
    }
    const auto fraction = static_cast<int>(hundredths % 100);
    if (fraction != 0) {
        if (fraction % 10 != 0) {
            *--p = static_cast<char>('0' + fraction % 10);
        }
        *--p = static_cast<char>('0' + fraction / 10);
        *--p = '.';
    }
    long long whole = hundredths / 100;
    do {
        *--p = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    if (negative) {
        *--p = '-';
    }
    out.append(p, static_cast<std::size_t>(end - p));
}

// The code points of UTF-8 text (a byte that is not UTF-8 stands for
// U+FFFD, as the engine's texts are valid UTF-8 this is for safety only).
void decodeUtf8(std::string_view text, std::u32string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: 110xxxxx two bytes, 1110xxxx three, 11110xxx four. Zero
        // marks a byte that cannot start a character; it and a sequence cut off by the text's end
        // give one U+FFFD, and decoding goes on at the very next byte.
        int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for two, three or four bytes.
        // D0 9F gives 0x10, then 0x10 << 6 | 0x1F = 0x41F, the letter П.
        char32_t c = length == 1 ? b : b & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            c = (c << 6) |
                (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3F);
        }
        out.push_back(c);
        i += static_cast<std::size_t>(length);
    }
}

// A PDF text string in UTF-16BE with its byte-order mark, in hex.
std::string pdfTextString(const QString& text) {
    std::string out = "<FEFF";
    // Goes by UTF-16 units, so a character beyond U+FFFF comes out as its two surrogates, as
    // UTF-16BE needs.
    for (const QChar c : text) {
        char hex[5];
        std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(c.unicode()));
        out += hex;
    }
    out += '>';
    return out;
}

// ------------------------------------------------------------ the font

// One TrueType face, embedded whole: its glyphs by character (the font's own
// character map through QRawFont) and their advances (its hmtx table).
class PdfFont {
  public:
    // Takes the first family whose face has the tables readTables() needs. Qt may substitute
    // another face for a family that is not installed, so the face is judged by its tables, not
    // its name. Must succeed before glyph() is called, which indexes bmp_ and unicode_ without a
    // check.
    bool load() {
        for (const char* family : {"DejaVu Sans", "Sans Serif"}) {
            QFont font(QString::fromLatin1(family));
            font.setStyleHint(QFont::SansSerif);
            raw_ = QRawFont::fromFont(font);
            if (raw_.isValid() && readTables()) {
                bmp_.assign(0x10000, -1);
                unicode_.assign(numGlyphs_, 0);
                return true;
            }
        }
        return false;
    }

    struct Glyph {
        std::uint16_t id = 0;
        std::uint16_t advance = 0;  // font units
    };

    // Looks a character up once and keeps the answer: in a flat array below 0x10000, in a map
    // above. Every call also goes through glyphOf(), which marks the glyph as used, so merely
    // measuring a text with Layout::width marks its glyphs too.
    Glyph glyph(char32_t c) {
        if (c < 0x10000) {
            std::int32_t& cached = bmp_[c];
            if (cached < 0) {
                cached = lookUp(c);
            }
            return glyphOf(static_cast<std::uint16_t>(cached), c);
        }
        auto it = astral_.find(c);
        if (it == astral_.end()) {
            it = astral_.emplace(c, lookUp(c)).first;
        }
        return glyphOf(static_cast<std::uint16_t>(it->second), c);
    }

    double unitsPerEm() const { return unitsPerEm_; }
    // In thousandths of the em, as PDF font metrics are given.
    int scaled(int units) const {
        // With 2048 units to the em, 1303 units give 1303 * 1000 / 2048 = 636.2, so 636.
        return static_cast<int>(std::lround(units * 1000.0 / unitsPerEm_));
    }
    int advanceOf(std::uint16_t id) const {
        // hmtx has a four-byte record, advance first, for the first numHMetrics_ glyphs; later
        // glyphs share the last record's advance. With 3 records, glyph 7 reads index 2.
        const std::size_t index = std::min<std::size_t>(id, numHMetrics_ - 1);
        return qFromBigEndian<quint16>(hmtx_.constData() + index * 4);
    }

    // The font program: the face's tables as one TrueType file.
    QByteArray fontFile() const;
    std::string descriptor(int fontFile) const;
    std::string widths() const;
    std::string toUnicode() const;
    std::string postScriptName() const;

  private:
    // Gives 0, the missing-glyph shape, when the face does not know the character or answers with
    // an index beyond its glyph count. That limit is what lets glyphOf() index unicode_ unchecked.
    std::int32_t lookUp(char32_t c) const {
        QChar chars[2];
        int length = 1;
        if (c >= 0x10000) {
            chars[0] = QChar::highSurrogate(c);
            chars[1] = QChar::lowSurrogate(c);
            length = 2;
        } else {
            chars[0] = QChar(static_cast<char16_t>(c));
        }
        quint32 ids[2] = {0, 0};
        // Goes in as the room in `ids` and comes back as the number of glyphs found.
        int count = 2;
        if (!raw_.glyphIndexesForChars(chars, length, ids, &count) || count < 1 ||
            ids[0] >= numGlyphs_) {
            return 0;
        }
        return static_cast<std::int32_t>(ids[0]);
    }

    Glyph glyphOf(std::uint16_t id, char32_t c) {
        // When two characters share a glyph, the first one drawn is kept, and that is what copied
        // text will give. A non-zero entry is also how widths() and toUnicode() know that a glyph
        // was used.
        if (unicode_[id] == 0) {
            unicode_[id] = c;
        }
        return {id, static_cast<std::uint16_t>(advanceOf(id))};
    }

    bool readTables();

    QRawFont raw_;
    QByteArray hmtx_;
    std::uint16_t numGlyphs_ = 0;
    // The number of advance records in hmtx_; readTables() refuses zero, since advanceOf()
    // subtracts one from it.
    std::size_t numHMetrics_ = 1;
    double unitsPerEm_ = 1000;
    std::array<int, 4> bbox_{};
    int ascent_ = 0;
    int descent_ = 0;
    // Glyph index by code point: -1 until first asked for, 0 once the face is known to lack the
    // character.
    std::vector<std::int32_t> bmp_;
    std::unordered_map<char32_t, std::int32_t> astral_;
    std::vector<char32_t> unicode_;  // per glyph: the first character drawn with it
};

const std::array<const char*, 13> kFontTables = {"cmap", "cvt ", "fpgm", "glyf", "head",
                                                 "hhea", "hmtx", "loca", "maxp", "name",
                                                 "OS/2", "post", "prep"};

// Reads the few figures needed from their fixed offsets in the big-endian tables. The sizes are
// checked first so that no read runs past a table's end. On false, load() goes on to the next
// family, whose call overwrites whatever was set here.
bool PdfFont::readTables() {
    const QByteArray head = raw_.fontTable("head");
    const QByteArray hhea = raw_.fontTable("hhea");
    const QByteArray maxp = raw_.fontTable("maxp");
    hmtx_ = raw_.fontTable("hmtx");
    if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6 ||
        raw_.fontTable("glyf").isEmpty() || raw_.fontTable("loca").isEmpty()) {
        return false;  // not TrueType outlines (a CFF face, say)
    }
    unitsPerEm_ = qFromBigEndian<quint16>(head.constData() + 18);
    for (int i = 0; i < 4; ++i) {
        bbox_[static_cast<std::size_t>(i)] = qFromBigEndian<qint16>(head.constData() + 36 + 2 * i);
    }
    ascent_ = qFromBigEndian<qint16>(hhea.constData() + 4);
    descent_ = qFromBigEndian<qint16>(hhea.constData() + 6);
    numHMetrics_ = qFromBigEndian<quint16>(hhea.constData() + 34);
    numGlyphs_ = qFromBigEndian<quint16>(maxp.constData() + 4);
    // A zero here would later mean a division by zero or an index before the first record; the
    // last test makes sure that each record advanceOf() can reach is there.
    return unitsPerEm_ > 0 && numHMetrics_ > 0 && numGlyphs_ > 0 &&
           static_cast<std::size_t>(hmtx_.size()) >= numHMetrics_ * 4;
}

QByteArray PdfFont::fontFile() const {
    std::vector<std::pair<const char*, QByteArray>> tables;
    for (const char* tag : kFontTables) {
        QByteArray table = raw_.fontTable(tag);
        if (!table.isEmpty()) {
            tables.emplace_back(tag, std::move(table));
        }
    }
    const auto count = static_cast<quint16>(tables.size());
    quint16 power = 1;
    quint16 log2 = 0;
    // Finds the largest power of two not above the table count, and its logarithm. 13 tables give
    // 8 and 3, so the header fields below become 8 * 16 = 128, 3 and 13 * 16 - 128 = 80.
    while (power * 2 <= count) {
        power = static_cast<quint16>(power * 2);
        ++log2;
    }
    // Twelve bytes of header and a sixteen-byte record per table; the tables are appended behind
    // them, so file.size() in the loop is the offset of the table about to be added.
    QByteArray file(12 + 16 * count, '\0');
    char* p = file.data();
    qToBigEndian<quint32>(0x00010000, p);
    qToBigEndian<quint16>(count, p + 4);
    qToBigEndian<quint16>(static_cast<quint16>(power * 16), p + 6);
    qToBigEndian<quint16>(log2, p + 8);
    qToBigEndian<quint16>(static_cast<quint16>(count * 16 - power * 16), p + 10);
    for (std::size_t i = 0; i < tables.size(); ++i) {
        QByteArray table = tables[i].second;
        // Padding to four bytes keeps the next table's offset aligned and lets the sum below read
        // whole words. The record still gives the length without padding.
        while (table.size() % 4 != 0) {
            table.append('\0');
        }
        quint32 sum = 0;
        for (qsizetype k = 0; k < table.size(); k += 4) {
            sum += qFromBigEndian<quint32>(table.constData() + k);
        }
        // Taken afresh for each table, because append() may move the storage and leave an older
        // pointer dangling.
        char* record = file.data() + 12 + 16 * i;
        std::memcpy(record, tables[i].first, 4);
        qToBigEndian<quint32>(sum, record + 4);
        qToBigEndian<quint32>(static_cast<quint32>(file.size()), record + 8);
        qToBigEndian<quint32>(static_cast<quint32>(tables[i].second.size()), record + 12);
        file.append(table);
    }
    return file;
}

// A raw space would end a PDF name, so only ASCII letters and digits are kept: DejaVu Sans becomes
// DejaVuSans. The font objects and the descriptor all take the name from here, so that they agree.
std::string PdfFont::postScriptName() const {
    std::string name;
    for (const QChar c : raw_.familyName()) {
        if (c.isLetterOrNumber() && c.unicode() < 0x80) {
            name.push_back(static_cast<char>(c.unicode()));
        }
    }
    return name.empty() ? std::string("Font") : name;
}

// `fontFile` is the number of the object that holds the font program. No cap height is read from
// the face, so /CapHeight is given the ascent.
std::string PdfFont::descriptor(int fontFile) const {
    std::string out =
        "<< /Type /FontDescriptor /FontName /" + postScriptName() + " /Flags 32 /FontBBox [";
    for (int v : bbox_) {
        out += std::to_string(scaled(v)) + ' ';
    }
    out += "] /ItalicAngle 0 /Ascent " + std::to_string(scaled(ascent_)) + " /Descent " +
           std::to_string(scaled(descent_)) + " /CapHeight " + std::to_string(scaled(ascent_)) +
           " /StemV 80 /FontFile2 " + std::to_string(fontFile) + " 0 R >>";
    return out;
}

// The /W array: the width of each glyph drawn.
std::string PdfFont::widths() const {
    std::string out = "[";
    for (std::size_t id = 0; id < unicode_.size(); ++id) {
        // Glyphs not drawn are left out and fall back on the font object's /DW, which no text
        // shows; glyph 0 is listed in any case. An entry reads like "36 [684]".
        if (unicode_[id] == 0 && id != 0) {
            continue;
        }
        out += std::to_string(id) + " [" +
               std::to_string(scaled(advanceOf(static_cast<std::uint16_t>(id)))) + "]\n";
    }
    out += ']';
    return out;
}

// The characters of the glyphs drawn, so that a viewer can copy and search
// the text.
std::string PdfFont::toUnicode() const {
    std::vector<std::pair<std::uint16_t, char32_t>> pairs;
    // Starts at 1: glyph 0 stands for whatever characters the face lacks, and mapping it to the
    // first of them would give wrong text on copying.
    for (std::size_t id = 1; id < unicode_.size(); ++id) {
        if (unicode_[id] != 0) {
            pairs.emplace_back(static_cast<std::uint16_t>(id), unicode_[id]);
        }
    }
    std::string out =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    char buffer[32];
    // A bfchar section may hold at most 100 entries, so 250 pairs make sections of 100, 100 and
    // 50.
    for (std::size_t from = 0; from < pairs.size(); from += 100) {
        const std::size_t to = std::min(pairs.size(), from + 100);
        out += std::to_string(to - from) + " beginbfchar\n";
        for (std::size_t i = from; i < to; ++i) {
            const char32_t c = pairs[i].second;
            // The map's values are UTF-16, so U+1F600 is written as D83DDE00.
            if (c >= 0x10000) {
                std::snprintf(buffer, sizeof buffer, "<%04X> <%04X%04X>\n", pairs[i].first,
                              static_cast<unsigned>(QChar::highSurrogate(c)),
                              static_cast<unsigned>(QChar::lowSurrogate(c)));
            } else {
                std::snprintf(buffer, sizeof buffer, "<%04X> <%04X>\n", pairs[i].first,
                              static_cast<unsigned>(c));
            }
            out += buffer;
        }
        out += "endbfchar\n";
    }
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

// ------------------------------------------------------------ layout

constexpr double kPageWidth = 595.28;  // A4, points
constexpr double kPageHeight = 841.89;
constexpr double kMargin = 42.52;  // 15 mm
// 595.28 - 2 * 42.52 = 510.24 points; x positions below count from the left margin, 0 to this
// width.
constexpr double kContentWidth = kPageWidth - 2 * kMargin;
constexpr double kLineFactor = 1.2;  // line height / font size
constexpr double kPadX = 2;
constexpr double kPadY = 2;

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kGreen = 0x008000;
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kLime = 0x00FF00;
constexpr std::uint32_t kGrey = 0x808080;
constexpr std::uint32_t kYellow = 0xFFFF00;
constexpr std::uint32_t kBorder = 0x999999;
constexpr std::uint32_t kHeaderFill = 0xEEEEEE;
// Colours use the low 24 bits, so this can equal none of them. In a Style it means no background,
// in PdfDocument that no text colour has been set on the page yet.
constexpr std::uint32_t kNone = 0xFFFFFFFF;

struct Style {
    std::uint32_t colour = kBlack;
    bool bold = false;
    bool underline = false;
    std::uint32_t background = kNone;
    // Layout::lay compares styles with this to store each distinct one once; being defaulted, it
    // takes in new fields by itself.
    bool operator==(const Style&) const = default;
};

struct Span {
    // Only a view: the text must live until Layout::lay returns, which keeps glyphs and no
    // reference to it.
    std::string_view text;  // UTF-8
    Style style;
};

struct PlacedGlyph {
    std::uint16_t id;
    float x;        // from the line's start, points
    float advance;  // points
    // Index into Paragraph::styles; one byte limits a paragraph to 256 distinct styles.
    std::uint8_t style;
};

// Lines of glyphs, wrapped to a width: at the last space that fits, else
// anywhere (as overflow-wrap: anywhere).
struct Paragraph {
    // May hold more lines than are in use, left from a longer text; go by lineCount(), not by
    // lines.size().
    std::vector<std::vector<PlacedGlyph>> lines;
    std::vector<Style> styles;
    double size = 10;

    // Empties the lines but keeps their storage, so that one Paragraph can serve row after row
    // without allocating anew.
    void clear(double fontSize) {
        for (auto& line : lines) {
            line.clear();
        }
        used = 0;
        styles.clear();
        size = fontSize;
    }
    std::size_t lineCount() const { return used; }
    std::vector<PlacedGlyph>& line(std::size_t i) { return lines[i]; }
    const std::vector<PlacedGlyph>& line(std::size_t i) const { return lines[i]; }
    // The reference holds until the next call only, since emplace_back may move the lines. That is
    // why Layout::lay takes its pointer again after each newLine().
    std::vector<PlacedGlyph>& newLine() {
        if (used == lines.size()) {
            lines.emplace_back();
        }
        lines[used].clear();
        return lines[used++];
    }
    double width(std::size_t i) const {
        const auto& l = lines[i];
        return l.empty() ? 0 : l.back().x + l.back().advance;
    }
    std::size_t used = 0;
};

// Breaks texts into lines by the font's advances. codes_ is a scratch buffer that lay() and
// width() both overwrite, kept to spare an allocation for each text.
class Layout {
  public:
    explicit Layout(PdfFont& font) : font_(font) {}

    // Lays `spans` out in `width` points at `size`; CR LF (or a lone CR or
    // LF) breaks the line when `breaks`, else shows as "↵".
    void lay(Paragraph& out, std::initializer_list<Span> spans, double size, double width,
             bool breaks = false) {
        out.clear(size);
        // Font units to points: at size 8 and 2048 units to the em, an advance of 1303 is 1303 * 8
        // / 2048 = 5.09 points.
        const double scale = size / font_.unitsPerEm();
        std::vector<PlacedGlyph>* line = &out.newLine();
        double x = 0;
        std::size_t lastBreak = 0;  // glyphs on the line up to a space
        for (const Span& span : spans) {
            decodeUtf8(span.text, codes_);
            // The index of an equal style already stored or, if there is none, the list's size,
            // which is just where push_back then puts the new one.
            auto style = static_cast<std::uint8_t>(
                std::find(out.styles.begin(), out.styles.end(), span.style) - out.styles.begin());
            if (style == out.styles.size()) {
                out.styles.push_back(span.style);
            }
            for (std::size_t i = 0; i < codes_.size(); ++i) {
                char32_t c = codes_[i];
                if (c == '\r' || c == '\n') {
                    if (c == '\r' && i + 1 < codes_.size() && codes_[i + 1] == '\n') {
                        ++i;
                    }
                    if (breaks) {
                        line = &out.newLine();
                        x = 0;
                        lastBreak = 0;
                        continue;
                    }
                    c = U'↵';
                } else if (c < 0x20) {
                    c = ' ';  // a tab and other controls: a space
                }
                if (breaks && c == ' ' && line->empty()) {
                    continue;  // a broken line starts at its first word
                }
                const PdfFont::Glyph glyph = font_.glyph(c);
                const auto advance = static_cast<float>(glyph.advance * scale);
                // A space does not wrap, so it may hang past the edge. A glyph on an empty line is
                // placed even if it is wider than the column; otherwise each such glyph would
                // leave an empty line before it.
                if (x + advance > width && !line->empty() && c != ' ') {
                    // Wrap: the words after the last space go on a new line.
                    std::vector<PlacedGlyph> carried;
                    // Say glyphs are 10 wide, the width is 40 and the text is "ab cd": d would end
                    // at 50, lastBreak is 3 and the line has 4 glyphs, so c moves to x = 0 on the
                    // new line and d follows at 10. Without a space on the line, or right after
                    // one, nothing is carried and the break falls before the current glyph.
                    if (lastBreak > 0 && lastBreak < line->size()) {
                        carried.assign(line->begin() + static_cast<std::ptrdiff_t>(lastBreak),
                                       line->end());
                        line->resize(lastBreak);
                    }
                    line = &out.newLine();
                    x = 0;
                    for (PlacedGlyph g : carried) {
                        g.x = static_cast<float>(x);
                        x += g.advance;
                        line->push_back(g);
                    }
                    lastBreak = 0;
                }
                line->push_back({glyph.id, static_cast<float>(x), advance, style});
                x += advance;
                if (c == ' ') {
                    lastBreak = line->size();
                }
            }
        }
    }

    // The width of `text` in one line at `size`.
    double width(std::string_view text, double size) {
        // Controls and line breaks are not replaced as in lay(), so a text of several lines has to
        // be split first, as summary() does.
        decodeUtf8(text, codes_);
        double units = 0;
        for (const char32_t c : codes_) {
            units += font_.glyph(c).advance;
        }
        return units * size / font_.unitsPerEm();
    }

  private:
    PdfFont& font_;
    std::u32string codes_;
};

// ------------------------------------------------------------ the document

class PdfDocument {
  public:
    PdfDocument(QIODevice& out, PdfFont& font) : out_(out), font_(font) {}

    // Object numbers: 1 catalog, 2 pages, 3 font, 4 CID font, 5 descriptor,
    // 6 font file, 7 to-unicode, 8 info; pages from 9 on, two objects each.
    void begin() {
        // The bytes above 0x7F in the second line, a comment, mark the file as binary to programs
        // that might take it for text. The first page is opened at once, so drawing can follow
        // directly.
        write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
        startPage();
    }

    // The top of the free space on the page, from the page's top, points.
    double y() const { return y_; }
    void advance(double height) { y_ += height; }
    // Callers compare with this before they draw; advance() itself does not start a page.
    double spaceLeft() const { return kPageHeight - kMargin - y_; }
    void newPage() {
        finishPage();
        startPage();
    }

    // Goes to graphics_, which finishPage() writes first, so a fill lies under the rules and the
    // text whatever the order of calls.
    void fill(double x, double top, double width, double height, std::uint32_t rgb) {
        colour(graphics_, rgb, "rg");
        appendRectangle(graphics_, x, top, width, height);
        graphics_ += " f\n";
    }

    // A box's border, 0.5 pt, in the table's grey.
    void frame(double x, double top, double width, double height) {
        // Only adds to the page's path; finishPage() strokes frames and rules together.
        appendRectangle(frames_, x, top, width, height);
        frames_ += '\n';
    }

    // A rectangle path ("re"): `x` from the left margin, `top` from the top of
    // the page, written in page coordinates, which run upwards from the bottom.
    static void appendRectangle(std::string& out, double x, double top, double width,
                                double height) {
        appendNumber(out, kMargin + x);
        out += ' ';
        // A PDF rectangle starts at its lower edge: top 100 and height 20 give 841.89 - 100 - 20 =
        // 721.89.
        appendNumber(out, kPageHeight - top - height);
        out += ' ';
        appendNumber(out, width);
        out += ' ';
        appendNumber(out, height);
        out += " re";
    }

    // A rule, 0.5 pt, in the table's grey.
    void rule(double x1, double top1, double x2, double top2) {
        appendNumber(frames_, kMargin + x1);
        frames_ += ' ';
        appendNumber(frames_, kPageHeight - top1);
        frames_ += " m ";
        appendNumber(frames_, kMargin + x2);
        frames_ += ' ';
        appendNumber(frames_, kPageHeight - top2);
        frames_ += " l\n";
    }

    // The lines of `paragraph` from `top`, `x` the left edge (or the right
    // edge with `right`), at most `maxLines` of them.
    void text(const Paragraph& paragraph, double x, double top, bool right = false,
              std::size_t maxLines = SIZE_MAX) {
        const double lineHeight = paragraph.size * kLineFactor;
        // 0.9 of the size above the baseline and 0.3 below make up the line height of 1.2; run()
        // uses the same 0.9 to place backgrounds.
        const double ascent = paragraph.size * 0.9;  // the baseline below the line's top
        const std::size_t lines = std::min(paragraph.lineCount(), maxLines);
        for (std::size_t i = 0; i < lines; ++i) {
            const auto& line = paragraph.line(i);
            if (line.empty()) {
                continue;
            }
            const double left = right ? x - paragraph.width(i) : x;
            const double baseline = top + static_cast<double>(i) * lineHeight + ascent;
            std::size_t from = 0;
            while (from < line.size()) {
                std::size_t to = from + 1;
                // Each stretch of one style becomes a run of its own: a line with a marked word in
                // its middle makes three.
                while (to < line.size() && line[to].style == line[from].style) {
                    ++to;
                }
                run(paragraph, line, from, to, left, baseline);
                from = to;
            }
        }
    }

    // Closes the file; nothing may be drawn afterwards. The xref table finds objects by number, so
    // they may stand in any order: pages come first, and the objects they refer to follow once
    // their contents are known.
    void end(const QString& title) {
        finishPage();
        // The font, now that the glyphs drawn are known.
        const QByteArray file = font_.fontFile();
        const std::string name = font_.postScriptName();
        object(3, "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                      " /Encoding /Identity-H /DescendantFonts [4 0 R] /ToUnicode 7 0 R >>");
        object(4, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
                      " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 "
                      ">> /FontDescriptor 5 0 R /CIDToGIDMap /Identity /DW 1000 /W " +
                      font_.widths() + " >>");
        object(5, font_.descriptor(6));
        // /Length1 is the font's length before compression; the font is stored uncompressed, so it
        // equals /Length.
        stream(6, std::string_view(file.constData(), static_cast<std::size_t>(file.size())),
               " /Length1 " + std::to_string(file.size()));
        stream(7, font_.toUnicode());
        object(8, "<< /Title " + pdfTextString(title) + " /Creator " +
                      pdfTextString(QStringLiteral("Tavrik")) + " >>");
        std::string kids = "<< /Type /Pages /MediaBox [0 0 595.28 841.89] /Count " +
                           std::to_string(pages_) + " /Kids [";
        for (int page = 0; page < pages_; ++page) {
            // The same numbering as in finishPage(): the third page, counted as 2, is object 13
            // and its content 14.
            kids += std::to_string(9 + 2 * page) + " 0 R ";
        }
        kids += "] >>";
        object(2, kids);
        object(1, "<< /Type /Catalog /Pages 2 0 R >>");

        // Taken before the table is written, since startxref must point at the word "xref".
        const qint64 xref = written_;
        std::string table = "xref\n0 " + std::to_string(offsets_.size()) + "\n";
        table += "0000000000 65535 f \n";
        char entry[24];
        for (std::size_t i = 1; i < offsets_.size(); ++i) {
            // An xref entry must be exactly 20 bytes long, which is why a space stands before the
            // line feed.
            std::snprintf(entry, sizeof entry, "%010lld 00000 n \n",
                          static_cast<long long>(offsets_[i]));
            table += entry;
        }
        table += "trailer\n<< /Size " + std::to_string(offsets_.size()) +
                 " /Root 1 0 R /Info 8 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        write(table);
    }

    bool failed() const { return failed_; }

  private:
    // Forgets the text state along with the buffers, because a page's content starts from the PDF
    // defaults. Values left from the last page would make run() skip operators that the new page
    // needs.
    void startPage() {
        y_ = kMargin;
        graphics_.clear();
        frames_.clear();
        text_.clear();
        fillColour_ = kNone;
        strokeColour_ = kNone;
        textSize_ = -1;
        bold_ = false;
        lastX_ = 0;
        lastY_ = 0;
    }

    void finishPage() {
        // The order decides what covers what: fills at the bottom, then the grey lines, then the
        // text.
        std::string content = "q\n";
        content += graphics_;
        if (!frames_.empty()) {
            // One stroke for the whole path. It leaves grey as the stroke colour, so run() has to
            // set its own before the first bold text of a page.
            content += "0.6 0.6 0.6 RG 0.5 w\n" + frames_ + "S\n";
        }
        if (!text_.empty()) {
            content += "BT\n" + text_ + "ET\n";
        }
        content += "Q\n";
        // pages_ still counts only the pages finished before this one; it is raised at the end,
        // after both numbers have been used.
        const int page = 9 + 2 * pages_;
        object(page,
               "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> >> "
               "/Contents " +
                   std::to_string(page + 1) + " 0 R >>");
        const QByteArray packed = qCompress(reinterpret_cast<const uchar*>(content.data()),
                                            static_cast<qsizetype>(content.size()), 1);
        // qCompress puts the length in four bytes before the zlib stream.
        stream(
            page + 1,
            std::string_view(packed.constData() + 4, static_cast<std::size_t>(packed.size() - 4)),
            " /Filter /FlateDecode");
        ++pages_;
    }

    // Must round just as appendNumber() does, since run() uses it to follow the place that the
    // written figures lead to.
    static double rounded(double value) {
        const double scaled = value * 100;
        return static_cast<double>(
                   static_cast<long long>(scaled < 0 ? scaled - 0.5 : scaled + 0.5)) /
               100;
    }

    static void colour(std::string& out, std::uint32_t rgb, const char* op) {
        for (int shift : {16, 8, 0}) {
            const unsigned v = (rgb >> shift) & 0xFF;
            // 0x008000 is written as "0 0.5 0", since 128 / 255 = 0.502.
            appendNumber(out, v / 255.0);
            out += ' ';
        }
        out += op;
        out += '\n';
    }

    // Draws the glyphs from `from` up to but not including `to`, which share one style. Background
    // and underline go to the fills, the characters to text_. Colour, weight and size are written
    // only when they differ from the last run on the page.
    void run(const Paragraph& paragraph, const std::vector<PlacedGlyph>& line, std::size_t from,
             std::size_t to, double left, double baseline) {
        const Style& style = paragraph.styles[line[from].style];
        const double x = left + line[from].x;
        const double width = line[to - 1].x + line[to - 1].advance - line[from].x;
        if (style.background != kNone) {
            // Covers exactly the line's height from the top that text() gave it, so marked text on
            // neighbouring lines meets without a gap.
            fill(x, baseline - paragraph.size * 0.9, width, paragraph.size * kLineFactor,
                 style.background);
        }
        if (style.underline) {
            // At size 8 the underline begins 0.96 points below the baseline and is 0.48 thick. It
            // is added after the background and so lies over it.
            fill(x, baseline + paragraph.size * 0.12, width, paragraph.size * 0.06, style.colour);
        }
        // Even black is written once a page, as fillColour_ starts at kNone: the fills drawn
        // before the text leave their own colour in force.
        if (style.colour != fillColour_) {
            colour(text_, style.colour, "rg");
            fillColour_ = style.colour;
        }
        if (style.bold && style.colour != strokeColour_) {
            colour(text_, style.colour, "RG");
            strokeColour_ = style.colour;
        }
        if (style.bold != bold_) {
            // Bold drawn as the outline stroked over the fill.
            text_ += style.bold ? "2 Tr 0.3 w\n" : "0 Tr\n";
            bold_ = style.bold;
        }
        if (paragraph.size != textSize_) {
            text_ += "/F1 ";
            appendNumber(text_, paragraph.size);
            text_ += " Tf\n";
            textSize_ = paragraph.size;
        }
        const double pdfX = kMargin + x;
        const double pdfY = kPageHeight - baseline;
        // Td counts from the start of the last run, so differences are written. A move of 10.004
        // is written as 10 and lastX_ grows by 10; the 0.004 left goes into the next difference.
        // As each run takes its place from the layout, errors of rounded glyph widths do not add
        // up across runs.
        appendNumber(text_, pdfX - lastX_);
        text_ += ' ';
        appendNumber(text_, pdfY - lastY_);
        text_ += " Td (";
        // Td moves by the rounded figures; keep the rounded place.
        lastX_ += rounded(pdfX - lastX_);
        lastY_ += rounded(pdfY - lastY_);
        // Two bytes a glyph; ( ) \\ and CR escaped.
        const std::size_t at = text_.size();
        // Room for the worst case: two bytes a glyph, each with a backslash, and the five bytes
        // that close the string. What is not used is cut off at the end.
        text_.resize(at + 4 * (to - from) + 8);
        char* p = text_.data() + at;
        for (std::size_t i = from; i < to; ++i) {
            for (const char byte :
                 {static_cast<char>(line[i].id >> 8), static_cast<char>(line[i].id & 0xFF)}) {
                // An unescaped bracket could end the string early, and a bare CR would be read as
                // a line feed, which makes it another glyph.
                if (byte == '(' || byte == ')' || byte == '\\') {
                    *p++ = '\\';
                } else if (byte == '\r') {
                    *p++ = '\\';
                    *p++ = 'r';
                    continue;
                }
                *p++ = byte;
            }
        }
        for (const char c : std::string_view(") Tj\n")) {
            *p++ = c;
        }
        text_.resize(static_cast<std::size_t>(p - text_.data()));
    }

    // After the first short write nothing more is sent and failed_ stays set, so the drawing code
    // need not check each step. The bytes are counted here rather than asked of the device, so
    // offsets run from the document's first byte.
    void write(std::string_view bytes) {
        if (failed_) {
            return;
        }
        const auto done = out_.write(bytes.data(), static_cast<qint64>(bytes.size()));
        failed_ = done != static_cast<qint64>(bytes.size());
        written_ += bytes.size();
    }

    // Has to come right before the object's first byte is written, as the offset is taken from
    // written_.
    void mark(int number) {
        if (offsets_.size() <= static_cast<std::size_t>(number)) {
            offsets_.resize(static_cast<std::size_t>(number) + 1, 0);
        }
        offsets_[static_cast<std::size_t>(number)] = written_;
    }

    void object(int number, const std::string& body) {
        mark(number);
        write(std::to_string(number) + " 0 obj\n" + body + "\nendobj\n");
    }

    // `extra` goes into the stream's dictionary right behind the length, so it must begin with a
    // space.
    void stream(int number, std::string_view data, const std::string& extra = {}) {
        mark(number);
        write(std::to_string(number) + " 0 obj\n<< /Length " + std::to_string(data.size()) + extra +
              " >>\nstream\n");
        write(data);
        write("\nendstream\nendobj\n");
    }

    QIODevice& out_;
    PdfFont& font_;
    qint64 written_ = 0;
    bool failed_ = false;
    // Indexed by object number. The nine slots reserve 1 to 8, which are written last, while the
    // pages take the numbers from 9 on; slot 0 is skipped in the xref loop.
    std::vector<qint64> offsets_ = std::vector<qint64>(9, 0);
    int pages_ = 0;
    double y_ = kMargin;
    std::string graphics_;
    std::string frames_;
    std::string text_;
    std::uint32_t fillColour_ = kNone;
    std::uint32_t strokeColour_ = kNone;
    double textSize_ = -1;
    bool bold_ = false;
    // Where the last run began by the written figures, in page coordinates; BT puts it back to
    // zero on each page.
    double lastX_ = 0;
    double lastY_ = 0;
};

// ------------------------------------------------------------ the report

constexpr double kBodySize = 10;
constexpr double kTableSize = 8;

// The findings table's columns: their share of the width and their heads.
struct Column {
    double share;
    const char* head;
};
// The shares add up to 1, so the last column ends at the right margin. row() addresses the columns
// by number (3 to 7 the table's cells, 8 the text), so a column put in between means changing
// those indexes.
constexpr std::array<Column, 9> kColumns = {{{0.07, "Строка"},
                                             {0.08, "Столбец"},
                                             {0.18, "Находка"},
                                             {0.10, "Тайм-код, фрагмент"},
                                             {0.11, "Следующий, находка"},
                                             {0.075, "Секунды"},
                                             {0.075, "Секунды"},
                                             {0.075, "Разница"},
                                             {0.235, "Текст"}}};
constexpr double kHeadSize = 7;

// Places the report piece by piece at the document's current y and starts a new page when a piece
// does not fit. The Paragraph members are buffers laid out again for each piece.
class ReportWriter {
  public:
    ReportWriter(PdfDocument& pdf, PdfFont& font) : pdf_(pdf), layout_(font) {
        double x = 0;
        for (std::size_t i = 0; i < kColumns.size(); ++i) {
            left_[i] = x;
            width_[i] = kColumns[i].share * kContentWidth;
            x += width_[i];
        }
    }

    void write(const FileReport& report) {
        const CheckResult& result = report.result;
        block(report.name, {kBlack, true}, 14, 4);
        std::string options = reports::detail::optionsText(result.options, report.threshold);
        if (report.highlightLong) {
            options += "; длинные интервалы выделяются";
        }
        block(options, {}, kBodySize, 3);
        if (!report.date.empty()) {
            block("Дата проверки: " + std::string(report.date), {}, kBodySize, 3);
        }
        // A check that did not complete gets its reason in red in place of the summary; the
        // findings it has are still listed below.
        if (result.completed()) {
            summary(report);
        } else {
            block(stopMessage(result), {kRed}, kBodySize, 3);
        }
        bool any = false;
        result.forEachFinding([&](const Finding& finding) {
            // The heading and the table's head wait for the first finding, so that no empty table
            // is drawn.
            if (!any) {
                heading("Находки", true);
                tableHead();
                any = true;
            }
            row(report, finding);
        });
        closeTable();
        // Said only of a completed check: after a stopped one an empty list proves nothing.
        if (!any && result.completed()) {
            heading("Находки", false);
            block("Ничего не найдено.", {kGreen}, kBodySize, 3);
        }
    }

  private:
    // A paragraph across the page, then `after` points of space.
    void block(std::string_view text, Style style, double size, double after) {
        layout_.lay(paragraph_, {{text, style}}, size, kContentWidth);
        // Two lines at size 10 need 2 * 10 * 1.2 = 24 points. `after` is not counted for the page
        // break, as blank space may run into the margin.
        const double height = paragraph_.lineCount() * size * kLineFactor;
        if (height > pdf_.spaceLeft()) {
            pdf_.newPage();
        }
        pdf_.text(paragraph_, 0, pdf_.y());
        pdf_.advance(height + after);
    }

    // A second-level heading; `withTable` keeps it on a page with room for
    // the table's head and a row.
    void heading(std::string_view text, bool withTable) {
        // 10 points above, a line at size 11 and 4 below make 27.2. A table to follow asks for 4 *
        // 8 * 1.2 + 8 = 46.4 more, 73.6 in all.
        const double height = 10 + 11 * kLineFactor + 4;
        const double needed = height + (withTable ? 4 * kTableSize * kLineFactor + 8 : 0);
        // On a new page the 10 points above the heading are dropped.
        if (needed > pdf_.spaceLeft()) {
            pdf_.newPage();
        } else {
            pdf_.advance(10);
        }
        layout_.lay(paragraph_, {{text, {kBlack, true}}}, 11, kContentWidth);
        pdf_.text(paragraph_, 0, pdf_.y());
        pdf_.advance(11 * kLineFactor + 4);
    }

    void summary(const FileReport& report) {
        heading("Сводка", false);
        const auto rows = summarize(report.result, report.threshold);
        // The captions' column as wide as its longest line, within reason.
        double captionWidth = 0;
        for (const SummaryRow& row : rows) {
            std::string_view caption = row.caption;
            for (;;) {
                // Each line of a caption is measured by itself. When no break is left, brk is npos
                // and substr() takes the whole rest.
                const std::size_t brk = caption.find("\r\n");
                captionWidth =
                    std::max(captionWidth, layout_.width(caption.substr(0, brk), kBodySize));
                if (brk == std::string_view::npos) {
                    break;
                }
                caption.remove_prefix(brk + 2);
            }
        }
        // 4 points on either side of the text. The limit, 510.24 * 0.75 = 382.68, leaves room for
        // the numbers; longer captions wrap.
        captionWidth = std::min(captionWidth + 2 * 4, kContentWidth * 0.75);
        double numberWidth = 3 * kBodySize;
        for (const SummaryRow& row : rows) {
            numberWidth = std::max(numberWidth, layout_.width(row.number, kBodySize) + 2 * 4);
        }
        for (const SummaryRow& row : rows) {
            const Style style{row.red ? kRed : kGreen};
            // With `breaks` on, a caption's CR LF starts a new line, in keeping with the widths
            // measured above.
            layout_.lay(paragraph_, {{row.caption, style}}, kBodySize, captionWidth - 8, true);
            layout_.lay(number_, {{row.number, style}}, kBodySize, numberWidth - 8);
            const double height =
                std::max(paragraph_.lineCount(), number_.lineCount()) * kBodySize * kLineFactor +
                2 * kPadY;
            if (height > pdf_.spaceLeft()) {
                pdf_.newPage();
            }
            const double top = pdf_.y();
            pdf_.frame(0, top, captionWidth, height);
            pdf_.frame(captionWidth, top, numberWidth, height);
            pdf_.text(paragraph_, 4, top + kPadY);
            // With `right` set, x is the right edge, so the numbers end 4 points inside their box.
            pdf_.text(number_, captionWidth + numberWidth - 4, top + kPadY, true);
            pdf_.advance(height);
        }
    }

    // Draws the head at the current y and opens the table: the top is kept for closeTable() and
    // the height for row(), so it must come before a page's first row. It does not look for room
    // itself; heading() and row() see to that.
    void tableHead() {
        std::size_t lines = 1;
        for (std::size_t i = 0; i < kColumns.size(); ++i) {
            layout_.lay(head_[i], {{kColumns[i].head, {kBlack, true}}}, kHeadSize,
                        width_[i] - 2 * kPadX);
            lines = std::max(lines, head_[i].lineCount());
        }
        // A head of two lines takes 2 * 7 * 1.2 + 4 = 20.8 points.
        const double height = static_cast<double>(lines) * kHeadSize * kLineFactor + 2 * kPadY;
        const double top = pdf_.y();
        pdf_.fill(0, top, kContentWidth, height, kHeaderFill);
        pdf_.rule(0, top, kContentWidth, top);
        pdf_.rule(0, top + height, kContentWidth, top + height);
        for (std::size_t i = 0; i < kColumns.size(); ++i) {
            pdf_.text(head_[i], left_[i] + kPadX, top + kPadY);
        }
        pdf_.advance(height);
        headHeight_ = height;
        tableTop_ = top;
    }

    // The table's columns, ruled from its head on this page down to here.
    // (A rule under each row and the columns once a page keep the page's
    // drawing small.)
    void closeTable() {
        if (tableTop_ < 0) {
            return;
        }
        // The rules reach from the head to the current y, so this must run before newPage(): after
        // it, both y and the path belong to the next page.
        for (std::size_t i = 0; i < kColumns.size(); ++i) {
            pdf_.rule(left_[i], tableTop_, left_[i], pdf_.y());
        }
        pdf_.rule(kContentWidth, tableTop_, kContentWidth, pdf_.y());
        tableTop_ = -1;
    }

    // Lays out all nine cells before drawing, since the tallest sets the row's height and so
    // decides whether a new page is due.
    void row(const FileReport& report, const Finding& finding) {
        const CheckResult& result = report.result;
        const std::string line = std::to_string(finding.line);
        const std::string column = std::to_string(finding.column);
        const std::string message = result.findingMessage(finding);
        layout_.lay(cells_[0], {{line, {}}}, kTableSize, width_[0] - 2 * kPadX);
        layout_.lay(cells_[1], {{column, {}}}, kTableSize, width_[1] - 2 * kPadX);
        layout_.lay(cells_[2], {{message, {}}}, kTableSize, width_[2] - 2 * kPadX);
        // A finding without a row of the table gets no colour, and its cells 3 to 7 stay empty.
        const RowColour colour =
            finding.row ? reports::detail::rowColour(result, *finding.row, report.threshold,
                                                     report.highlightLong)
                        : RowColour::None;
        const std::uint32_t fill = colour == RowColour::Red    ? kRed
                                   : colour == RowColour::Lime ? kLime
                                                               : kNone;
        for (int c = 0; c < kColumnCount; ++c) {
            const auto i = static_cast<std::size_t>(3 + c);
            cellText_[static_cast<std::size_t>(c)] =
                finding.row ? result.cell(*finding.row, c) : std::string();
            layout_.lay(cells_[i], {{cellText_[static_cast<std::size_t>(c)], {}}}, kTableSize,
                        width_[i] - 2 * kPadX);
        }
        const LineAround around = reports::detail::lineAround(result, finding);
        // The five spans run on as one text, so a line may wrap inside any of them and the marking
        // goes on below.
        layout_.lay(cells_[8],
                    {{around.cutBefore ? "…" : "", {kGrey}},
                     {around.before, {}},
                     {around.marked, {kRed, true, true, kYellow}},
                     {around.after, {}},
                     {around.cutAfter ? "…" : "", {kGrey}}},
                    kTableSize, width_[8] - 2 * kPadX);

        std::size_t lines = 1;
        for (const Paragraph& cell : cells_) {
            lines = std::max(lines, cell.lineCount());
        }
        // A row taller than a page is cut to the page.
        const double lineHeight = kTableSize * kLineFactor;
        // With a head of 20.8 points the room is 841.89 - 85.04 - 20.8 - 4 = 732.05, or 76 lines
        // of 9.6. A row cut to that still fits under the head of a new page, so one page break is
        // enough.
        const double pageRoom = kPageHeight - 2 * kMargin - headHeight_ - 2 * kPadY;
        lines = std::min(lines, static_cast<std::size_t>(std::max(1.0, pageRoom / lineHeight)));
        const double height = lines * lineHeight + 2 * kPadY;
        // closeTable() comes first, while y is still on the old page, and tableHead() last, to
        // repeat the head and open the table again.
        if (height > pdf_.spaceLeft()) {
            closeTable();
            pdf_.newPage();
            tableHead();
        }
        const double top = pdf_.y();
        if (fill != kNone) {  // the five cells of the table's row
            pdf_.fill(left_[3], top, left_[8] - left_[3], height, fill);
        }
        for (std::size_t i = 0; i < cells_.size(); ++i) {
            // The cells share the limit `lines`; without it the text of a cut row would run past
            // its bottom rule.
            pdf_.text(cells_[i], left_[i] + kPadX, top + kPadY, false, lines);
        }
        pdf_.rule(0, top + height, kContentWidth, top + height);
        pdf_.advance(height);
    }

    PdfDocument& pdf_;
    Layout layout_;
    Paragraph paragraph_;
    Paragraph number_;
    std::array<Paragraph, 9> head_;
    std::array<Paragraph, 9> cells_;
    std::array<std::string, kColumnCount> cellText_;
    std::array<double, 9> left_{};
    std::array<double, 9> width_{};
    // The height of the head last drawn, which row() takes off the page when it limits a tall row.
    double headHeight_ = 0;
    double tableTop_ = -1;  // the top of the table's head on this page; none: -1
};

}  // namespace

// False when no usable font was found, and then nothing has been written, or when a write fell
// short, and then `out` may hold the beginning of a document. `font` must outlive `pdf` and the
// writer, which refer to it. end() comes after the whole report because it writes the widths and
// characters of the glyphs noted until then.
bool writePdfReport(QIODevice& out, const reports::FileReport& report) {
    PdfFont font;
    if (!font.load()) {
        return false;
    }
    PdfDocument pdf(out, font);
    pdf.begin();
    ReportWriter(pdf, font).write(report);
    pdf.end(QStringLiteral("Отчёт Tavrik"));
    return !pdf.failed();
}

}  // namespace tavrik::app
