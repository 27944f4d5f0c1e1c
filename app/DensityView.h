// "Плотность": characters a second along the text of a check, the picture
// of densitySeries(). The text runs left to right over the plot's width;
// each pixel column shows the intervals whose stretch falls in it (the
// lowest and the highest rate as one vertical stroke, so a text of any
// length costs one stroke a column), the limits as dashed lines, and the
// columns that hold a too dense stretch or a gap on a red band. A click on
// a column asks for the place of its interval in the text, a marked
// interval first.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "tavrik/checks.h"

namespace tavrik::app {

class DensityView : public QWidget {
    Q_OBJECT
  public:
    explicit DensityView(QWidget* parent = nullptr);

    // The series of `result` by `limits`; a null result shows an empty plot.
    void setCheck(std::shared_ptr<const CheckResult> result, const DensityLimits& limits);
    const CheckResult* result() const { return result_.get(); }
    const std::vector<DensityPoint>& series() const { return series_; }

    // Where the plot is drawn, inside the captions.
    QRect plotRect() const;
    // The point a click at widget column `x` leads to, or null.
    const DensityPoint* pointAt(int x) const;
    // The worst mark of the intervals drawn in widget column `x`.
    DensityMark markAt(int x) const;

    QSize sizeHint() const override;

  signals:
    // A click on the plot: the interval's earlier timecode, in bytes of the
    // checked text.
    void placeClicked(qint64 byteOffset);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct Column {
        float low = 0.0F;
        float high = -1.0F;  // below low: no interval here
        DensityMark mark = DensityMark::None;
        std::int32_t point = -1;  // index into series_
    };
    // One entry a pixel column of the plot: made when the series or the
    // width changes, read by every paint.
    void layoutColumns();
    int columnOf(int x) const;
    int yOf(double cps, const QRect& plot) const;

    std::shared_ptr<const CheckResult> result_;
    DensityLimits limits_;
    std::vector<DensityPoint> series_;
    std::vector<Column> columns_;
    double top_ = 1.0;  // the rate at the plot's top edge
};

}  // namespace tavrik::app
