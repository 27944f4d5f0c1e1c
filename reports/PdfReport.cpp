#include "PdfReport.h"

#include <QByteArray>
#include <QColor>
#include <QFileDevice>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QIODevice>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "Escape.h"
#include "ReportModel.h"
#include "ReportWords.h"

namespace tavrik::reports {

namespace {

using detail::RowColour;

constexpr int kResolution = 1200;             // device units per inch
constexpr double kUnit = kResolution / 72.0;  // device units per point
constexpr double kMarginMillimetres = 15;
constexpr double kLineFactor = 1.2;  // line height / font size
constexpr double kPadX = 2 * kUnit;
constexpr double kPadY = 2 * kUnit;
constexpr quint32 kPairHalf = 0xFFFFFFFF;  // the second half of a surrogate pair: no glyph

constexpr double kTitleSize = 14;
constexpr double kHeadingSize = 11;
constexpr double kBodySize = 10;
constexpr double kTableSize = 8;
constexpr double kTableHeadSize = 7;

// How the findings table's columns share the width left when each has room
// for the longest word of its heading, in the order of words::kFindingHeadings.
constexpr std::array<double, words::kFindingColumnCount> kShares = {0,   0, 0.14, 0.3, 0.1,
                                                                    0.1, 0, 0,    0,   0.36};

// What Qt's PDF writer writes, gathered and handed on in pieces of
// 256 KiB: the writer writes each number and operator of a page's head and
// each object of the file on its own (200 000 writes for a report of
// 100 000 findings), and the files a report goes to pass every write
// straight to the system.
class GatheredOutput final : public QIODevice {
  public:
    explicit GatheredOutput(QIODevice& out) : out_(out) {
        buffer_.reserve(kPiece);
        QIODevice::open(WriteOnly | Unbuffered);
    }

    // Hands on what is gathered; false once the output has refused a write.
    bool handOn() {
        if (!buffer_.isEmpty() && !failed_) {
            failed_ = out_.write(buffer_) != buffer_.size();
        }
        buffer_.clear();
        return !failed_;
    }

  protected:
    qint64 readData(char* /*data*/, qint64 /*size*/) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        if (buffer_.size() + size > kPiece) {
            if (!handOn()) {
                return -1;
            }
            if (size >= kPiece) {
                failed_ = out_.write(data, size) != size;
                return failed_ ? -1 : size;
            }
        }
        buffer_.append(data, size);
        return size;
    }

  private:
    static constexpr qsizetype kPiece = qsizetype{256} << 10;
    QIODevice& out_;
    QByteArray buffer_;
    bool failed_ = false;
};

QColor colourOf(std::uint32_t rgb) {
    return QColor::fromRgb(static_cast<QRgb>(rgb));
}

// How a stretch of text is painted.
struct Style {
    std::uint32_t colour = 0x000000;
    bool bold = false;
    bool underline = false;
    std::optional<std::uint32_t> background;
};

Style coloured(std::uint32_t colour) {
    Style style;
    style.colour = colour;
    return style;
}
Style bold() {
    Style style;
    style.bold = true;
    return style;
}
// The finding in the line around it.
Style marked() {
    Style style = coloured(words::kRed);
    style.bold = true;
    style.underline = true;
    style.background = words::kMarkBackground;
    return style;
}

struct Run {
    std::string_view text;  // UTF-8
    Style style;
};

// A font at one size and weight, with the glyphs and advances of the
// characters it has looked up. Text is painted as runs of these glyphs: Qt
// then neither itemizes nor shapes it again (the cells are plain text in one
// font: the font's character map and advances are all the layout there is).
class MeasuredFont {
  public:
    struct Glyph {
        quint32 id = 0;  // 0: the font has none; such text is painted by Qt with a fallback font
        double advance = 0;
    };

    MeasuredFont(const QString& family, double size, bool bold, QPaintDevice* device)
        : font_(family), underlined_(family) {
        for (QFont* font : {&font_, &underlined_}) {
            font->setStyleHint(QFont::SansSerif);
            font->setPointSizeF(size);
            font->setBold(bold);
            font->setKerning(false);
        }
        underlined_.setUnderline(true);
        metrics_.emplace(font_, device);
        ascent_ = metrics_->ascent();
        raw_ = QRawFont::fromFont(QFont(font_, device));
        lineHeight_ = size * kLineFactor * kUnit;
        fast_.fill(Glyph{0, -1});
    }

    const QFont& font(bool underline) const { return underline ? underlined_ : font_; }
    const QRawFont& raw() const { return raw_; }
    double ascent() const { return ascent_; }
    double lineHeight() const { return lineHeight_; }

    Glyph glyph(char16_t c) {
        if (c < fast_.size()) {
            Glyph& known = fast_[c];
            if (known.advance < 0) {
                known = lookUp(QString(QChar(c)));
            }
            return known;
        }
        auto found = slow_.find(c);
        if (found == slow_.end()) {
            found = slow_.emplace(c, lookUp(QString(QChar(c)))).first;
        }
        return found->second;
    }
    // A character outside the BMP, as its surrogate pair.
    Glyph glyph(const QString& pair) { return lookUp(pair); }
    double width(const QString& text) { return metrics_->horizontalAdvance(text); }

  private:
    Glyph lookUp(const QString& character) {
        Glyph glyph;
        if (raw_.isValid()) {
            const QList<quint32> ids = raw_.glyphIndexesForString(character);
            if (ids.size() == 1 && ids.front() != 0) {
                glyph.id = ids.front();
            }
        }
        if (glyph.id != 0) {
            const QList<QPointF> advances = raw_.advancesForGlyphIndexes(QList<quint32>{glyph.id});
            glyph.advance = advances.front().x();
        } else {
            glyph.advance = metrics_->horizontalAdvance(character);
        }
        return glyph;
    }

    QFont font_;
    QFont underlined_;
    std::optional<QFontMetricsF> metrics_;
    QRawFont raw_;
    double ascent_ = 0;
    double lineHeight_ = 0;
    std::array<Glyph, 0x500> fast_{};  // Latin and Cyrillic
    std::unordered_map<char16_t, Glyph> slow_;
};

// A paragraph laid out in lines: each line a list of fragments of one style.
struct Fragment {
    double x = 0;
    double width = 0;
    QString text;
    std::size_t style = 0;  // into Paragraph::styles
    QList<quint32> glyphs;  // empty: painted as text, by Qt's fonts
    QList<QPointF> positions;
};
struct Paragraph {
    std::vector<Style> styles;
    std::vector<std::vector<Fragment>> lines;
    std::size_t lineCount() const { return std::max<std::size_t>(1, lines.size()); }
};

}  // namespace

struct PdfReport::Writer {
    QIODevice& device;
    GatheredOutput gathered;
    QPdfWriter pdf;
    QPainter painter;
    QString family;
    // Fonts by size and weight.
    std::vector<std::pair<std::pair<double, bool>, std::unique_ptr<MeasuredFont>>> fonts;
    double pageHeight = 0;
    double contentWidth = 0;
    double y = 0;
    bool begun = false;
    bool anyPage = false;

    // The findings table.
    std::array<double, words::kFindingColumnCount> left{};
    std::array<double, words::kFindingColumnCount> width{};
    std::array<Paragraph, words::kFindingColumnCount> head;
    std::array<Paragraph, words::kFindingColumnCount> cells;
    double headHeight = 0;
    double tableTop = -1;  // the top of the table's head on this page; none: -1

    QGlyphRun glyphRun;

    // Scratch of lay().
    QString chars;
    std::vector<std::uint8_t> charStyles;
    std::vector<double> advances;
    std::vector<quint32> glyphIds;  // 0: none in the font; for a low surrogate: its pair's

    explicit Writer(QIODevice& out) : device(out), gathered(out), pdf(&gathered) {
        pdf.setResolution(kResolution);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                      QMarginsF(kMarginMillimetres, kMarginMillimetres,
                                                kMarginMillimetres, kMarginMillimetres),
                                      QPageLayout::Millimeter));
        pdf.setCreator(QStringLiteral("Tavrik"));
        pdf.setTitle(
            QString::fromUtf8(words::kTitle.data(), static_cast<qsizetype>(words::kTitle.size())));
        family = QStringLiteral("DejaVu Sans");
    }

    MeasuredFont& font(double size, bool bold) {
        for (auto& [key, measured] : fonts) {
            if (key.first == size && key.second == bold) {
                return *measured;
            }
        }
        fonts.emplace_back(std::make_pair(size, bold),
                           std::make_unique<MeasuredFont>(family, size, bold, &pdf));
        return *fonts.back().second;
    }

    bool begin() {
        if (begun) {
            return painter.isActive();
        }
        begun = true;
        if (!device.isWritable() || !painter.begin(&pdf)) {
            return false;
        }
        pageHeight = pdf.height();
        contentWidth = pdf.width();
        MeasuredFont& headFont = font(kTableHeadSize, true);
        double least = 0;
        for (std::size_t i = 0; i < kShares.size(); ++i) {
            const QString heading =
                QString::fromUtf8(words::kFindingHeadings[i].data(),
                                  static_cast<qsizetype>(words::kFindingHeadings[i].size()));
            width[i] = 0;
            for (const QString& word : heading.split(QLatin1Char(' '))) {
                width[i] = std::max(width[i], headFont.width(word) + 2 * kPadX + kUnit);
            }
            least += width[i];
        }
        const double rest = std::max(0.0, contentWidth - least);
        double x = 0;
        for (std::size_t i = 0; i < kShares.size(); ++i) {
            width[i] += rest * kShares[i];
            left[i] = x;
            x += width[i];
        }
        return true;
    }

    double spaceLeft() const { return pageHeight - y; }
    void newPage() {
        pdf.newPage();
        y = 0;
    }

    // Lays `runs` out at `size` in lines of at most `room` device units,
    // broken after spaces (a word longer than a line: anywhere). With
    // `keepBreaks` a CR LF starts a new line; otherwise it shows as "↵".
    void lay(Paragraph& paragraph, std::initializer_list<Run> runs, double size, double room,
             bool keepBreaks = false) {
        paragraph.styles.clear();
        paragraph.lines.clear();
        chars.clear();
        charStyles.clear();
        advances.clear();
        glyphIds.clear();
        std::array<MeasuredFont*, 2> measured = {&font(size, false), nullptr};
        for (const Run& run : runs) {
            if (run.text.empty()) {
                continue;
            }
            const auto style = static_cast<std::uint8_t>(paragraph.styles.size());
            paragraph.styles.push_back(run.style);
            MeasuredFont& f =
                run.style.bold ? (measured[1] ? *measured[1] : *(measured[1] = &font(size, true)))
                               : *measured[0];
            const QString text =
                QString::fromUtf8(run.text.data(), static_cast<qsizetype>(run.text.size()));
            for (qsizetype i = 0; i < text.size(); ++i) {
                char16_t c = text[i].unicode();
                if (c == u'\r' || c == u'\n') {
                    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                        ++i;
                    }
                    if (keepBreaks) {
                        c = u'\n';
                    } else {
                        c = u'↵';
                    }
                } else if (c < 0x20) {
                    c = u' ';
                }
                chars.append(QChar(c));
                charStyles.push_back(style);
                // A surrogate pair is measured as one character, its width on the first half.
                if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
                    text[i + 1].isLowSurrogate()) {
                    chars.append(text[i + 1]);
                    charStyles.push_back(style);
                    const MeasuredFont::Glyph glyph = f.glyph(text.mid(i, 2));
                    advances.push_back(glyph.advance);
                    advances.push_back(0);
                    glyphIds.push_back(glyph.id);
                    glyphIds.push_back(kPairHalf);
                    ++i;
                    continue;
                }
                if (c == u'\n') {
                    advances.push_back(0);
                    glyphIds.push_back(0);
                } else {
                    const MeasuredFont::Glyph glyph = f.glyph(c);
                    advances.push_back(glyph.advance);
                    glyphIds.push_back(glyph.id);
                }
            }
        }

        // Greedy lines: [start, end) of chars.
        const qsizetype count = chars.size();
        qsizetype start = 0;
        while (start < count) {
            qsizetype end = start;
            qsizetype lastBreak = -1;  // a line may end after this space
            double used = 0;
            bool hard = false;
            while (end < count) {
                const char16_t c = chars[end].unicode();
                if (c == u'\n') {
                    hard = true;
                    break;
                }
                if (used + advances[static_cast<std::size_t>(end)] > room && end > start &&
                    c != u' ') {
                    break;
                }
                used += advances[static_cast<std::size_t>(end)];
                if (c == u' ') {
                    lastBreak = end;
                }
                ++end;
            }
            qsizetype next = end;
            if (!hard && end < count && lastBreak >= start) {
                end = lastBreak + 1;
                next = end;
            } else if (hard) {
                next = end + 1;
            } else if (end < count && QChar::isLowSurrogate(chars[end].unicode()) && end > start) {
                --end;  // never split a pair
                next = end;
            }
            addLine(paragraph, start, end);
            start = next;
        }
    }

    void addLine(Paragraph& paragraph, qsizetype start, qsizetype end) {
        // Spaces at the line's end take no room.
        while (end > start && chars[end - 1] == u' ') {
            --end;
        }
        std::vector<Fragment>& line = paragraph.lines.emplace_back();
        double x = 0;
        for (qsizetype i = start; i < end;) {
            const std::uint8_t style = charStyles[static_cast<std::size_t>(i)];
            qsizetype j = i;
            double w = 0;
            while (j < end && charStyles[static_cast<std::size_t>(j)] == style) {
                w += advances[static_cast<std::size_t>(j)];
                ++j;
            }
            Fragment& fragment =
                line.emplace_back(Fragment{x, w, chars.mid(i, j - i), style, {}, {}});
            double at = 0;
            bool complete = true;
            for (qsizetype k = i; k < j; ++k) {
                const quint32 id = glyphIds[static_cast<std::size_t>(k)];
                if (id == kPairHalf) {
                    continue;
                }
                complete &= id != 0;
                fragment.glyphs.append(id);
                fragment.positions.append(QPointF(std::round(at), 0));
                at += advances[static_cast<std::size_t>(k)];
            }
            if (!complete) {
                fragment.glyphs.clear();
                fragment.positions.clear();
            }
            x += w;
            i = j;
        }
    }

    // Glyphs waiting to be painted, one run per font and colour:
    // Qt's PDF engine writes each run with its own text object and state,
    // so a table row's cells painted as a few runs make a page's content a
    // fraction of one run per cell and line. Positions are whole device
    // units (1/1200 inch): the engine writes each glyph's offset, and a
    // whole number is written in a third of the digits of a fraction.
    struct Batch {
        const QRawFont* font = nullptr;
        std::uint32_t colour = 0;
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };
    std::vector<Batch> batches;

    Batch& batchFor(const MeasuredFont& f, const Style& style) {
        for (Batch& batch : batches) {
            if (batch.font == &f.raw() && batch.colour == style.colour) {
                return batch;
            }
        }
        return batches.emplace_back(Batch{&f.raw(), style.colour, {}, {}});
    }

    void flush() {
        for (Batch& batch : batches) {
            if (batch.glyphs.isEmpty()) {
                continue;
            }
            painter.setPen(colourOf(batch.colour));
            glyphRun.setRawFont(*batch.font);
            glyphRun.setUnderline(false);
            glyphRun.setGlyphIndexes(batch.glyphs);
            glyphRun.setPositions(batch.positions);
            painter.drawGlyphRun(QPointF(0, 0), glyphRun);
            batch.glyphs.clear();
            batch.positions.clear();
        }
    }

    // Paints `paragraph` at (x, top) in `size`, at most `maxLines` lines;
    // `alignRight`: each line ends at x. Its glyphs wait in the batches
    // until flush(), which comes at once unless `later`.
    void paint(const Paragraph& paragraph, double x, double top, double size,
               bool alignRight = false, std::size_t maxLines = SIZE_MAX, bool later = false) {
        MeasuredFont& regular = font(size, false);
        const double lineHeight = regular.lineHeight();
        const std::size_t lines = std::min(paragraph.lines.size(), maxLines);
        for (std::size_t l = 0; l < lines; ++l) {
            const std::vector<Fragment>& line = paragraph.lines[l];
            const double lineTop = top + static_cast<double>(l) * lineHeight;
            double shift = 0;
            if (alignRight && !line.empty()) {
                shift = -(line.back().x + line.back().width);
            }
            for (const Fragment& fragment : line) {
                const Style& style = paragraph.styles[fragment.style];
                MeasuredFont& f = style.bold ? font(size, true) : regular;
                const double at = std::round(x + shift + fragment.x);
                if (style.background) {
                    painter.fillRect(QRectF(at, lineTop, fragment.width, lineHeight),
                                     colourOf(*style.background));
                }
                const double baseline = std::round(lineTop + f.ascent());
                if (fragment.glyphs.isEmpty()) {
                    painter.setPen(colourOf(style.colour));
                    painter.setFont(f.font(style.underline));
                    painter.drawText(QPointF(at, baseline), fragment.text);
                    continue;
                }
                if (style.underline) {
                    // Qt underlines a run from its origin for the run's width: such a
                    // run is painted on its own, at its place.
                    painter.setPen(colourOf(style.colour));
                    glyphRun.setRawFont(f.raw());
                    glyphRun.setUnderline(true);
                    glyphRun.setGlyphIndexes(fragment.glyphs);
                    glyphRun.setPositions(fragment.positions);
                    painter.drawGlyphRun(QPointF(at, baseline), glyphRun);
                    continue;
                }
                Batch& batch = batchFor(f, style);
                batch.glyphs.append(fragment.glyphs);
                for (const QPointF& position : fragment.positions) {
                    batch.positions.append(QPointF(at + position.x(), baseline));
                }
            }
        }
        if (!later) {
            flush();
        }
    }

    void rule(double x1, double y1, double x2, double y2) {
        painter.setPen(QPen(colourOf(words::kBorderGrey), 0.5 * kUnit));
        painter.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }

    // A paragraph across the page, then `after` points of space.
    void block(std::string_view text, Style style, double size, double after) {
        Paragraph& paragraph = cells[0];
        lay(paragraph, {{text, style}}, size, contentWidth);
        const double height =
            static_cast<double>(paragraph.lineCount()) * size * kLineFactor * kUnit;
        if (height > spaceLeft() && y > 0) {
            newPage();
        }
        paint(paragraph, 0, y, size);
        y += height + after * kUnit;
    }

    // A second-level heading; `withTable` keeps it on a page with room for
    // the table's head and a row.
    void heading(std::string_view text, bool withTable) {
        const double height = (10 + kHeadingSize * kLineFactor + 4) * kUnit;
        const double needed = height + (withTable ? (4 * kTableSize * kLineFactor + 8) * kUnit : 0);
        if (needed > spaceLeft()) {
            newPage();
        } else {
            y += 10 * kUnit;
        }
        Paragraph& paragraph = cells[0];
        lay(paragraph, {{text, bold()}}, kHeadingSize, contentWidth);
        paint(paragraph, 0, y, kHeadingSize);
        y += (kHeadingSize * kLineFactor + 4) * kUnit;
    }

    void summary(const ReportHead& reportHead) {
        heading(words::kSummaryHeading, false);
        const auto& rows = reportHead.summary;
        MeasuredFont& body = font(kBodySize, false);
        // The captions' column as wide as its longest line, within reason.
        double captionWidth = 0;
        for (const SummaryRow& row : rows) {
            std::string_view caption = row.caption;
            for (;;) {
                const std::size_t brk = caption.find("\r\n");
                const std::string_view part = caption.substr(0, brk);
                captionWidth =
                    std::max(captionWidth, body.width(QString::fromUtf8(
                                               part.data(), static_cast<qsizetype>(part.size()))));
                if (brk == std::string_view::npos) {
                    break;
                }
                caption.remove_prefix(brk + 2);
            }
        }
        const double pad = 4 * kUnit;
        captionWidth = std::min(captionWidth + 2 * pad, contentWidth * 0.75);
        double numberWidth = 3 * kBodySize * kUnit;
        for (const SummaryRow& row : rows) {
            numberWidth =
                std::max(numberWidth, body.width(QString::fromStdString(row.number)) + 2 * pad);
        }
        Paragraph& caption = cells[0];
        Paragraph& number = cells[1];
        for (const SummaryRow& row : rows) {
            const Style style = coloured(row.red ? words::kRed : words::kGreen);
            lay(caption, {{row.caption, style}}, kBodySize, captionWidth - 2 * pad, true);
            lay(number, {{row.number, style}}, kBodySize, numberWidth - 2 * pad);
            const double height =
                static_cast<double>(std::max(caption.lineCount(), number.lineCount())) *
                    body.lineHeight() +
                2 * kPadY;
            if (height > spaceLeft()) {
                newPage();
            }
            const double top = y;
            painter.setPen(QPen(colourOf(words::kBorderGrey), 0.5 * kUnit));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(0, top, captionWidth, height));
            painter.drawRect(QRectF(captionWidth, top, numberWidth, height));
            paint(caption, pad, top + kPadY, kBodySize);
            paint(number, captionWidth + numberWidth - pad, top + kPadY, kBodySize, true);
            y += height;
        }
    }

    void tableHead() {
        std::size_t lines = 1;
        for (std::size_t i = 0; i < head.size(); ++i) {
            lay(head[i], {{words::kFindingHeadings[i], bold()}}, kTableHeadSize,
                width[i] - 2 * kPadX);
            lines = std::max(lines, head[i].lineCount());
        }
        const double height =
            static_cast<double>(lines) * font(kTableHeadSize, false).lineHeight() + 2 * kPadY;
        const double top = y;
        painter.fillRect(QRectF(0, top, contentWidth, height), colourOf(words::kHeadingGrey));
        rule(0, top, contentWidth, top);
        rule(0, top + height, contentWidth, top + height);
        for (std::size_t i = 0; i < head.size(); ++i) {
            paint(head[i], left[i] + kPadX, top + kPadY, kTableHeadSize, false, SIZE_MAX, true);
        }
        flush();
        y += height;
        headHeight = height;
        tableTop = top;
    }

    // The table's columns, ruled from its head on this page down to here
    // (a rule under each row and the columns once a page keep the page's
    // drawing small).
    void closeTable() {
        if (tableTop < 0) {
            return;
        }
        for (std::size_t i = 0; i < left.size(); ++i) {
            rule(left[i], tableTop, left[i], y);
        }
        rule(contentWidth, tableTop, contentWidth, y);
        tableTop = -1;
    }

    void row(const ReportRow& finding) {
        const std::string line = std::to_string(finding.finding->line());
        const std::string column = std::to_string(finding.finding->column());
        const auto room = [this](std::size_t i) { return width[i] - 2 * kPadX; };
        lay(cells[words::kLineColumn], {{line, {}}}, kTableSize, room(words::kLineColumn));
        lay(cells[words::kColumnColumn], {{column, {}}}, kTableSize, room(words::kColumnColumn));
        lay(cells[words::kKindColumn], {{finding.kind, {}}}, kTableSize, room(words::kKindColumn));
        lay(cells[words::kMessageColumn], {{finding.message, {}}}, kTableSize,
            room(words::kMessageColumn));
        for (std::size_t c = 0; c < finding.cells.size(); ++c) {
            const std::size_t i = words::kFirstCellColumn + c;
            lay(cells[i], {{finding.cells[c], {}}}, kTableSize, room(i));
        }
        const detail::LineAround& around = finding.around;
        lay(cells[words::kAroundColumn],
            {{around.cutBefore ? "…" : "", coloured(words::kCutGrey)},
             {around.before, {}},
             {around.marked, marked()},
             {around.after, {}},
             {around.cutAfter ? "…" : "", coloured(words::kCutGrey)}},
            kTableSize, room(words::kAroundColumn));

        std::size_t lines = 1;
        for (const Paragraph& cell : cells) {
            lines = std::max(lines, cell.lineCount());
        }
        // A row taller than a page is cut to the page.
        const double lineHeight = font(kTableSize, false).lineHeight();
        const double pageRoom = pageHeight - headHeight - 2 * kPadY;
        lines = std::min(lines, static_cast<std::size_t>(std::max(1.0, pageRoom / lineHeight)));
        const double height = static_cast<double>(lines) * lineHeight + 2 * kPadY;
        if (height > spaceLeft()) {
            closeTable();
            newPage();
            tableHead();
        }
        const double top = y;
        if (finding.colour != RowColour::None) {  // the five cells of the table's row
            const double from = left[words::kFirstCellColumn];
            painter.fillRect(
                QRectF(from, top, left[words::kAroundColumn] - from, height),
                colourOf(finding.colour == RowColour::Red ? words::kRed : words::kLime));
        }
        for (std::size_t i = 0; i < cells.size(); ++i) {
            paint(cells[i], left[i] + kPadX, top + kPadY, kTableSize, false, lines, true);
        }
        flush();
        rule(0, top + height, contentWidth, top + height);
        y += height;
    }

    void write(const FileReport& report) {
        if (anyPage) {
            newPage();
        }
        anyPage = true;
        const ReportHead reportHead = reports::reportHead(report);
        block(reportHead.name, bold(), kTitleSize, 4);
        block(reportHead.options, {}, kBodySize, 3);
        if (!reportHead.date.empty()) {
            std::string date(words::kDateLabel);
            date += ": ";
            date += reportHead.date;
            block(date, {}, kBodySize, 3);
        }
        if (!reportHead.counts.empty()) {
            block(reportHead.counts, {}, kBodySize, 3);
        }
        if (reportHead.completed) {
            summary(reportHead);
        } else {
            block(reportHead.stop, coloured(words::kRed), kBodySize, 3);
        }
        bool any = false;
        forEachReportRow(report, [&](const ReportRow& finding) {
            if (!any) {
                heading(words::kFindingsHeading, true);
                tableHead();
                any = true;
            }
            row(finding);
        });
        closeTable();
        if (!any && reportHead.completed) {
            heading(words::kFindingsHeading, false);
            block(words::kNothingFound, coloured(words::kGreen), kBodySize, 3);
        }
        bool anyAccepted = false;
        forEachReportRow(
            report,
            [&](const ReportRow& finding) {
                if (!anyAccepted) {
                    heading(words::kAcceptedHeading, true);
                    tableHead();
                    anyAccepted = true;
                }
                row(finding);
            },
            true);
        closeTable();
    }
};

namespace {

// Qt's PDF engine takes two buffers of 16 MiB for every page it writes and
// gives them back at the page's end. glibc hands memory freed at the top of
// its heap back to the system once more than twice its largest mapping is
// free, which these two are: every page then takes fresh memory, and the
// system clears each huge page of it (40 % of the time of a report of
// 100 000 findings). Heap blocks of up to 32 MiB, and up to 64 MiB kept free
// at the top, let the pages use the same memory. Set once, by the first PDF
// a program writes; other programs are left as they are.
void keepPageBuffers() {
#if defined(__GLIBC__)
    static const bool kept = [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        return true;
    }();
    (void)kept;
#endif
}

}  // namespace

PdfReport::PdfReport(QIODevice& out) {
    keepPageBuffers();
    writer_ = std::make_unique<Writer>(out);
}

PdfReport::~PdfReport() {
    if (writer_->painter.isActive()) {
        writer_->painter.end();
    }
}

void PdfReport::add(const FileReport& report) {
    if (writer_->begin()) {
        writer_->write(report);
    }
}

std::string PdfReport::close() {
    Writer& w = *writer_;
    if (!w.begin()) {
        return w.device.isWritable() ? "the PDF document cannot be started"
                                     : "the output is not open for writing";
    }
    if (!w.painter.end()) {
        return "the PDF document cannot be finished";
    }
    if (!w.gathered.handOn()) {
        return w.device.errorString().isEmpty() ? "the PDF document cannot be written"
                                                : w.device.errorString().toStdString();
    }
    if (const auto* file = qobject_cast<const QFileDevice*>(&w.device);
        file != nullptr && file->error() != QFileDevice::NoError) {
        return file->errorString().toStdString();
    }
    return {};
}

}  // namespace tavrik::reports
