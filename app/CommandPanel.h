// Panel1: the 57 px command strip at the top of the window.
//
// Button2 "Сверить тайм-коды" and Button3 "Заново" share one place at the
// left; the option controls (frame numbers, word wrap, the separator radio
// group, the long-interval highlight and the threshold entry) keep a fixed
// distance from the strip's right edge. The strip also holds three controls
// that are never shown: Button1, SpeedButton1 and SpeedButton2.
#pragma once

#include <QFrame>

#include "tavrik/engine.h"

class QButtonGroup;
class QCheckBox;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace tavrik::app {

class IntegerEdit;

class CommandPanel : public QFrame {
    Q_OBJECT
  public:
    static constexpr int kHeight = 57;

    explicit CommandPanel(QWidget* parent = nullptr);

    QPushButton* button1() const { return button1_; }
    QPushButton* button2() const { return button2_; }
    QPushButton* button3() const { return button3_; }
    QCheckBox* checkBox1() const { return checkBox1_; }     // frame numbers
    QCheckBox* checkBox2() const { return checkBox2_; }     // highlight long intervals
    QCheckBox* checkBox3() const { return checkBox3_; }     // word wrap
    QRadioButton* radioButton1() const { return radio1_; }  // colon
    QRadioButton* radioButton2() const { return radio2_; }  // dot
    QRadioButton* radioButton3() const { return radio3_; }  // hyphen
    IntegerEdit* threshold() const { return threshold_; }   // RzNumericEdit1

    // The check options as the controls hold them now.
    CheckOptions options() const;
    // The frame rate of frame numbers, chosen in "Проверки…".
    void setFrameRate(std::int32_t fps) { frameRate_ = fps; }
    void setSeparator(Separator separator);

    // Shows or hides the six option controls (not CheckBox3), in their order.
    void setOptionsVisible(bool visible);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void placeOptions();

    QPushButton* button1_ = nullptr;
    QPushButton* button2_ = nullptr;
    QPushButton* button3_ = nullptr;
    QCheckBox* checkBox1_ = nullptr;
    QCheckBox* checkBox2_ = nullptr;
    QCheckBox* checkBox3_ = nullptr;
    QRadioButton* radio1_ = nullptr;
    QRadioButton* radio2_ = nullptr;
    QRadioButton* radio3_ = nullptr;
    QButtonGroup* separators_ = nullptr;
    IntegerEdit* threshold_ = nullptr;
    QToolButton* speedButton1_ = nullptr;
    QToolButton* speedButton2_ = nullptr;
    std::int32_t frameRate_ = kDefaultFrameRate;
};

}  // namespace tavrik::app
