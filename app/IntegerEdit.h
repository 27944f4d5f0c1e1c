// RzNumericEdit1: an entry for a whole number of seconds.
//
// It takes only what a signed integer needs (digits, one leading sign); every
// other typed character is refused with a beep. While it is not being edited
// it shows its value with digit grouping and a negative value in parentheses
// (display format ",0;(,0)"); while it has the focus it shows the bare number.
// An empty entry reads as 0; a number beyond the 32-bit range reads as the
// nearest end of that range. No other range is enforced.
#pragma once

#include <QLineEdit>
#include <cstdint>

namespace tavrik::app {

class IntegerEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit IntegerEdit(QWidget* parent = nullptr);

    std::int32_t value() const;
    void setValue(std::int32_t value);

    // ",0;(,0)" with the locale's group separator: 1234 -> "1,234", -5 -> "(5)".
    static QString formatValue(std::int32_t value);
    // The value of an entry text: "" -> 0, "-" -> 0, "+12" -> 12, clamped to int32.
    static std::int32_t parseValue(QStringView text);
    // Whether the entry may hold this text: an optional sign, then digits 0-9.
    static bool isAcceptable(QStringView text);

  signals:
    // Enter (character 13) was typed; the entry refuses the character itself.
    void enterPressed();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void showValue();

    std::int32_t value_ = 0;
    bool editing_ = false;
};

}  // namespace tavrik::app
