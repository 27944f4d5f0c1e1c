/*
 * Draws characters per second along a text, one stroke per pixel column, and reports a click as a
 * byte offset. setCheck() stores the result and derives the series and the vertical scale;
 * layoutColumns() then folds the series into columns_, from which painting and hit testing work.
 * The columns hold indices into series_ and their number follows the plot's width, so they have to
 * be rebuilt when either changes, as setCheck() and resizeEvent() do.
 */
#include "DensityView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVector>
#include <algorithm>
#include <cmath>

namespace tavrik::app {

namespace {

const QColor kBand(255, 214, 214);
const QColor kBad(200, 0, 0);
const QColor kGood(30, 70, 160);
const QColor kLimit(150, 40, 40);

// The worse of two marks: a too dense stretch before a gap.
DensityMark worse(DensityMark a, DensityMark b) {
    // Dense outranks Gap and Gap outranks None in either argument order, so the mark of a column
    // does not depend on the order in which its stretches are added.
    if (a == DensityMark::Dense || b == DensityMark::Dense) {
        return DensityMark::Dense;
    }
    return a == DensityMark::Gap || b == DensityMark::Gap ? DensityMark::Gap : DensityMark::None;
}

QString number(double value) {
    // Four significant digits and a decimal comma: 12.5 becomes "12,5".
    return QString::number(value, 'g', 4).replace(QLatin1Char('.'), QLatin1Char(','));
}

}  // namespace

DensityView::DensityView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DensityView"));
    // Tells Qt that paintEvent() covers the whole widget, so its opening fillRect() has to stay;
    // without it old pixels could show through.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(320, 160);
    // Without keyboard focus Escape would not reach keyPressEvent().
    setFocusPolicy(Qt::StrongFocus);
}

QSize DensityView::sizeHint() const {
    return {900, 300};
}

void DensityView::setCheck(std::shared_ptr<const CheckResult> result, const DensityLimits& limits) {
    result_ = std::move(result);
    limits_ = limits;
    series_ = result_ != nullptr ? densitySeries(*result_, limits_) : std::vector<DensityPoint>{};
    // The top: a little above the upper limit, or the fastest stretch up to
    // four times the limit (a few extreme ones would flatten the rest).
    const double upper = std::max(limits_.maxCps, 1.0);
    double fastest = 0.0;
    for (const DensityPoint& point : series_) {
        fastest = std::max(fastest, point.cps);
    }
    // With a limit of 20 the scale ends between 25 and 80: a fastest stretch of 22 gives 23.1,
    // raised to 25; 40 gives 42; 200 gives 210, cut to 80. Because upper is at least 1, top_ stays
    // above zero, which the division in yOf() needs.
    top_ = std::clamp(fastest * 1.05, upper * 1.25, upper * 4.0);
    layoutColumns();
    update();
}

QRect DensityView::plotRect() const {
    const QFontMetrics metrics = fontMetrics();
    // The left margin holds axis numbers of four digits, the top one two lines of explanation and
    // the bottom one the captions.
    const int left = metrics.horizontalAdvance(QStringLiteral("0000")) + 8;
    const int top = metrics.height() * 2 + 8;
    const int bottom = metrics.height() + 8;
    // At least one pixel each way, however small the widget: layoutColumns() subtracts 1 from the
    // width and converts it to an unsigned number.
    return QRect(left, top, std::max(width() - left - 8, 1), std::max(height() - top - bottom, 1));
}

int DensityView::columnOf(int x) const {
    // x is a widget coordinate, so the left margin comes off first. Positions beside the plot give
    // -1, which callers have to test before indexing.
    const int column = x - plotRect().left();
    return column >= 0 && column < static_cast<int>(columns_.size()) ? column : -1;
}

int DensityView::yOf(double cps, const QRect& plot) const {
    // Stretches faster than top_ are clamped to the upper edge. In a plot 101 px high with top_ at
    // 50, a value of 25 lies 50 px above the bottom row and 80 lies 100 px above it.
    const double share = std::clamp(cps / top_, 0.0, 1.0);
    return plot.bottom() - static_cast<int>(std::lround(share * (plot.height() - 1)));
}

void DensityView::layoutColumns() {
    const int width = plotRect().width();
    columns_.assign(static_cast<std::size_t>(width), Column{});
    const std::uint64_t length = result_ != nullptr ? result_->text().size() : 0;
    // Leaves blank columns for a missing or empty text and keeps the division below from dividing
    // by zero.
    if (length == 0) {
        return;
    }
    const auto columnOfByte = [&](std::uint64_t byte) {
        // Maps the text linearly onto the width: byte 500 of 1000 in a plot 300 px wide falls into
        // column 150. The minimum holds offsets at or past the end in the last column.
        return static_cast<std::size_t>(
            std::min<std::uint64_t>(byte * static_cast<std::uint64_t>(width) / length,
                                    static_cast<std::uint64_t>(width - 1)));
    };
    for (std::size_t i = 0; i < series_.size(); ++i) {
        const DensityPoint& point = series_[i];
        const std::size_t first = columnOfByte(point.entry);
        // end is exclusive, hence end - 1; the maximum keeps a stretch of no length from ending
        // before it starts. Even the shortest stretch thus fills one column, and in a long text
        // many share one.
        const std::size_t last = columnOfByte(std::max(point.entry, point.end - 1));
        const auto cps = static_cast<float>(point.cps);
        for (std::size_t c = first; c <= last; ++c) {
            Column& column = columns_[c];
            // high below low stands for a column no stretch has reached. The first one sets both
            // ends, later ones widen the span.
            if (column.high < column.low) {
                column.low = cps;
                column.high = cps;
            } else {
                column.low = std::min(column.low, cps);
                column.high = std::max(column.high, cps);
            }
            // A click leads to the marked stretch of a column before any other.
            if (column.point < 0 ||
                (point.mark != DensityMark::None &&
                 series_[static_cast<std::size_t>(column.point)].mark == DensityMark::None)) {
                column.point = static_cast<std::int32_t>(i);
            }
            // Tracked apart from column.point: with a gap first and a dense stretch after it, a
            // click leads to the gap while the column counts as dense.
            column.mark = worse(column.mark, point.mark);
        }
    }
}

const DensityPoint* DensityView::pointAt(int x) const {
    const int column = columnOf(x);
    if (column < 0 || columns_[static_cast<std::size_t>(column)].point < 0) {
        return nullptr;
    }
    // Points into series_, so it holds only until the next setCheck().
    return &series_[static_cast<std::size_t>(columns_[static_cast<std::size_t>(column)].point)];
}

DensityMark DensityView::markAt(int x) const {
    const int column = columnOf(x);
    return column < 0 ? DensityMark::None : columns_[static_cast<std::size_t>(column)].mark;
}

void DensityView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The number of columns follows the plot's width, so the old ones no longer fit.
    layoutColumns();
}

void DensityView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    const QRect plot = plotRect();
    const QFontMetrics metrics = fontMetrics();
    painter.setPen(palette().text().color());
    painter.drawText(
        QRect(8, 4, width() - 16, metrics.height() * 2),
        Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
        QStringLiteral("Символов в секунду по ходу текста. Красным — быстрее %1 или медленнее "
                       "%2 за %3 с и дольше. Щелчок ведёт к месту в тексте.")
            .arg(number(limits_.maxCps), number(limits_.minCps),
                 QString::number(limits_.minSeconds)));
    painter.drawText(QRect(plot.left(), plot.bottom() + 4, plot.width(), metrics.height()),
                     Qt::AlignLeft, QStringLiteral("начало текста"));
    painter.drawText(QRect(plot.left(), plot.bottom() + 4, plot.width(), metrics.height()),
                     Qt::AlignRight, QStringLiteral("конец"));

    // The bad stretches: runs of marked columns as one band each.
    for (std::size_t c = 0; c < columns_.size();) {
        if (columns_[c].mark == DensityMark::None) {
            ++c;
            continue;
        }
        std::size_t end = c;
        // Marked neighbours share one rectangle whichever mark they carry: columns 10 to 14 give
        // end = 15 and a band 5 px wide.
        while (end < columns_.size() && columns_[end].mark != DensityMark::None) {
            ++end;
        }
        painter.fillRect(plot.left() + static_cast<int>(c), plot.top(), static_cast<int>(end - c),
                         plot.height(), kBand);
        c = end;
    }

    painter.setPen(palette().mid().color());
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    painter.setPen(palette().text().color());
    painter.drawText(
        QRect(0, plot.bottom() - metrics.height() / 2, plot.left() - 4, metrics.height()),
        Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("0"));

    for (const double limit : {limits_.maxCps, limits_.minCps}) {
        // A limit of zero would fall on the axis, and one above the scale would be clamped to the
        // upper edge and shown at a false height.
        if (limit <= 0.0 || limit > top_) {
            continue;
        }
        const int y = yOf(limit, plot);
        painter.setPen(QPen(kLimit, 1, Qt::DashLine));
        painter.drawLine(plot.left(), y, plot.right(), y);
        painter.setPen(kLimit);
        painter.drawText(QRect(0, y - metrics.height() / 2, plot.left() - 4, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, number(limit));
    }

    // The axes and limits are already drawn, so an empty plot lacks just its strokes.
    if (series_.empty()) {
        painter.setPen(palette().text().color());
        painter.drawText(plot, Qt::AlignCenter,
                         result_ == nullptr ? QStringLiteral("Нет проверки")
                                            : QStringLiteral("Нет интервалов между тайм-кодами"));
        return;
    }
    // One stroke a column, gathered by colour and drawn at once.
    QVector<QLine> good;
    QVector<QLine> bad;
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        const Column& column = columns_[c];
        if (column.high < column.low) {
            continue;
        }
        const int x = plot.left() + static_cast<int>(c);
        // y grows downwards, so the column's fastest value has the smaller y, and the minimum with
        // low - 1 lengthens a flat stroke upwards.
        const int low = yOf(column.low, plot);
        // A flat column still shows: two pixels at least.
        const QLine stroke(x, low, x, std::min(yOf(column.high, plot), low - 1));
        (column.mark == DensityMark::None ? good : bad).append(stroke);
    }
    painter.setPen(QPen(kGood, 1));
    painter.drawLines(good);
    painter.setPen(QPen(kBad, 1));
    painter.drawLines(bad);
}

void DensityView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Reports where the stretch begins, not the byte under the pointer. Margins and blank columns
    // have no point, so a click there does nothing.
    if (const DensityPoint* point = pointAt(event->position().toPoint().x())) {
        emit placeClicked(static_cast<qint64>(point->entry));
    }
}

// Shown as a window of its own, it closes on Escape as a dialog would.
void DensityView::keyPressEvent(QKeyEvent* event) {
    // Placed inside another widget, the view passes Escape on instead of closing.
    if (event->key() == Qt::Key_Escape && isWindow()) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace tavrik::app
