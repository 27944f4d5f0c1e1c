// StatusBar1: the 19 px status bar with four fixed panels (380, 220, 220 and
// 50 px), the progress bar ProgressBar1 laid over panel 0, and the hidden
// label Label1 over the same panel.
//
// Panels are placed by hand rather than by a layout: a layout would turn the
// panels' 870 px into a minimum width of the whole window, while the window
// may be as narrow as 800 px (the rightmost panels are then cut off).
#pragma once

#include <QFrame>
#include <array>

class QLabel;
class QProgressBar;

namespace tavrik::app {

class StatusBar : public QFrame {
    Q_OBJECT
  public:
    static constexpr int kHeight = 19;
    static constexpr std::array<int, 4> kPanelWidths{380, 220, 220, 50};

    explicit StatusBar(QWidget* parent = nullptr);

    void setPanelText(int panel, const QString& text);
    QString panelText(int panel) const;
    QLabel* panel(int panel) const { return panels_.at(static_cast<std::size_t>(panel)); }

    QProgressBar* progressBar() const { return progress_; }  // "ProgressBar1"
    QLabel* label1() const { return label1_; }               // "Label1"

  private:
    std::array<QLabel*, 4> panels_{};
    QProgressBar* progress_ = nullptr;
    QLabel* label1_ = nullptr;
};

}  // namespace tavrik::app
