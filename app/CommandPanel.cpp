/*
 * Builds the strip of command buttons and check options, lays the options out by hand and turns
 * their state into a CheckOptions value. The buttons keep a fixed place at the left, while
 * placeOptions() works out the options' positions from the current width, at construction and
 * again on each resize. options() reads the controls anew on each call and adds the frame rate,
 * which has no control here and is set from outside.
 */
#include "CommandPanel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "IntegerEdit.h"

namespace tavrik::app {

namespace {

// An option control's place: its left edge's distance from the strip's right edge.
struct OptionPlace {
    int fromRight;
    int top;
    int width;
    int height;
};

// In a strip 800 px wide this box starts at 800 - 624 = 176. The buttons end at 24 + 121 = 145, so
// it stays clear of them from a width of 769 px on.
constexpr OptionPlace kCheckBox1{624, 6, 137, 17};
constexpr OptionPlace kCheckBox3{624, 30, 137, 17};
// The three radio buttons are 16 px apart and 17 px high, so neighbours share one pixel row; the
// last ends at 38 + 17 = 55, inside the 57 px strip.
constexpr OptionPlace kRadio1{440, 6, 185, 17};
constexpr OptionPlace kRadio2{440, 22, 185, 17};
constexpr OptionPlace kRadio3{440, 38, 185, 17};
// Ends at y = 23, above the threshold entry at 26, so the two may overlap horizontally.
constexpr OptionPlace kCheckBox2{232, 6, 225, 17};
constexpr OptionPlace kThreshold{40, 26, 27, 21};

// Returns the widget with its own type, so creating, naming and storing it fit in one assignment.
template <typename T>
T* named(T* widget, const char* name, const QString& hint) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setStatusTip(hint);
    return widget;
}

}  // namespace

CommandPanel::CommandPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Panel1"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);

    button2_ = named(new QPushButton(QStringLiteral("Сверить тайм-коды"), this), "Button2",
                     QStringLiteral("Перед нажатием вставьте текст"));
    button3_ = named(new QPushButton(QStringLiteral("Заново"), this), "Button3",
                     QStringLiteral("Проверить еще один текст"));
    // Both buttons get the same rectangle, so just one of them should be visible at a time; this
    // class does not switch between them.
    for (QPushButton* button : {button2_, button3_}) {
        button->setGeometry(24, 12, 121, 25);
        button->setAutoDefault(true);  // Enter on the focused button presses it
    }

    checkBox1_ = named(new QCheckBox(QStringLiteral("С номерами кадров"), this), "CheckBox1",
                       QStringLiteral("Включите, если в тайм-кодах используются номера кадров"));
    checkBox3_ = named(new QCheckBox(QStringLiteral("Перенос строк"), this), "CheckBox3",
                       QStringLiteral("Перенос строк в текстовой области"));
    radio1_ = named(new QRadioButton(QStringLiteral("Разделитель таймов двоеточие"), this),
                    "RadioButton1",
                    QStringLiteral("Используйте, если формат тайм-кодов вида (00:00:00)"));
    radio2_ =
        named(new QRadioButton(QStringLiteral("Разделитель таймов точка"), this), "RadioButton2",
              QStringLiteral("Используйте, если формат тайм-кодов вида (00.00.00)"));
    radio3_ =
        named(new QRadioButton(QStringLiteral("Разделитель таймов дефис"), this), "RadioButton3",
              QStringLiteral("Используйте, если формат тайм-кодов вида (00-00-00)"));
    checkBox2_ =
        named(new QCheckBox(QStringLiteral("Выделять интервалы более указанных:"), this),
              "CheckBox2", QStringLiteral("Будут подсвечены интервалы тайм-кодов указанной длины"));
    threshold_ = named(new IntegerEdit(this), "RzNumericEdit1",
                       QStringLiteral("Интервал между тайм-кодами в секундах"));

    separators_ = new QButtonGroup(this);
    separators_->addButton(radio1_);
    separators_->addButton(radio2_);
    separators_->addButton(radio3_);
    // Tab enters the group at its selected button only; a click or an arrow
    // key still reaches the others.
    connect(separators_, &QButtonGroup::buttonToggled, this, [this] {
        // One change of choice signals twice, for the button going off and for the one coming on.
        // Setting the policy of the whole group each time gives the same end state in either
        // order.
        for (QAbstractButton* radio : separators_->buttons()) {
            radio->setFocusPolicy(radio->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
        }
    });
    // Checked after the connection is made, so this first toggle already sets the focus policies.
    radio1_->setChecked(true);
    checkBox2_->setChecked(true);
    threshold_->setValue(60);

    // Never shown.
    button1_ = named(new QPushButton(QStringLiteral("Button1"), this), "Button1", QString());
    button1_->setFocusPolicy(Qt::NoFocus);
    button1_->hide();
    speedButton1_ = named(new QToolButton(this), "SpeedButton1",
                          QStringLiteral("Проверить наличие новых версий"));
    speedButton1_->setText(QStringLiteral("Up"));
    speedButton1_->setGeometry(0, 0, 14, 14);
    QFont small = speedButton1_->font();
    small.setPixelSize(8);
    speedButton1_->setFont(small);
    speedButton1_->setFocusPolicy(Qt::NoFocus);
    speedButton1_->hide();
    speedButton2_ =
        named(new QToolButton(this), "SpeedButton2", QStringLiteral("Включить подсказки по клику"));
    speedButton2_->setText(QStringLiteral("?"));
    speedButton2_->setGeometry(0, 14, 23, 22);
    speedButton2_->setFocusPolicy(Qt::NoFocus);
    speedButton2_->hide();

    // Uses the width the panel has before it is laid out; resizeEvent() corrects the places later.
    placeOptions();
}

CheckOptions CommandPanel::options() const {
    CheckOptions options;
    // Colon is what remains when neither hyphen nor dot is checked, so it is also the answer if no
    // radio button is on.
    options.separator = radio3_->isChecked()   ? Separator::Hyphen
                        : radio2_->isChecked() ? Separator::Dot
                                               : Separator::Colon;
    options.frameNumbers = checkBox1_->isChecked();
    // Passed on whether or not checkBox2_ is ticked. That box is not part of the options, so a
    // caller interested in highlighting has to ask it separately.
    options.threshold = threshold_->value();
    options.fps = frameRate_;
    return options;
}

void CommandPanel::setSeparator(Separator separator) {
    // Checking one button unchecks the previous one through the group and so also moves the Tab
    // stop.
    switch (separator) {
        case Separator::Colon:
            radio1_->setChecked(true);
            break;
        case Separator::Dot:
            radio2_->setChecked(true);
            break;
        case Separator::Hyphen:
            radio3_->setChecked(true);
            break;
    }
}

void CommandPanel::setOptionsVisible(bool visible) {
    // The element type is spelled out because the controls are of different classes and a common
    // one would not be deduced.
    for (QWidget* control : std::initializer_list<QWidget*>{checkBox1_, checkBox2_, radio1_,
                                                            radio2_, radio3_, threshold_}) {
        control->setVisible(visible);
    }
}

void CommandPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    placeOptions();
}

void CommandPanel::placeOptions() {
    const auto place = [this](QWidget* control, const OptionPlace& at) {
        // Just x depends on the width; top and size are constant, so the options move together and
        // never stretch.
        control->setGeometry(width() - at.fromRight, at.top, at.width, at.height);
    };
    place(checkBox1_, kCheckBox1);
    place(checkBox3_, kCheckBox3);
    place(radio1_, kRadio1);
    place(radio2_, kRadio2);
    place(radio3_, kRadio3);
    place(checkBox2_, kCheckBox2);
    place(threshold_, kThreshold);
}

}  // namespace tavrik::app
