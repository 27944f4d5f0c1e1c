// ApplicationEvents1: routes hints to the status bar.
//
// A control's hint is its statusTip. The router watches the pointer across
// the whole application (an application event filter on mouse moves, enters
// and leaves) and works out the hint of the visible widget under it, or of
// its nearest parent that has one; when that text changes it emits
// hintChanged(). Qt's own status-tip and tooltip events are swallowed: hints
// are shown only where the window puts them, and no control shows a tooltip.
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

class QWidget;

namespace tavrik::app {

class HintRouter : public QObject {
    Q_OBJECT
  public:
    explicit HintRouter(QObject* parent = nullptr);
    ~HintRouter() override;

    // A widget with this property true shows its own tooltips (the results
    // table's hints of a likely typo); every other tooltip is held back.
    static constexpr const char* kShowsToolTips = "showsToolTips";

    // The hint of `widget` or of its nearest parent with one; empty for none.
    static QString hintOf(const QWidget* widget);

    const QString& currentHint() const { return hint_; }

    // Looks again at the widget under the pointer, e.g. after controls were
    // shown or hidden under a pointer that did not move.
    void refresh();

  signals:
    void hintChanged(const QString& hint);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void update(const QPoint& globalPos);
    void setHint(const QString& hint);

    QString hint_;
    bool known_ = false;
};

}  // namespace tavrik::app
