/*
 * Edits a 32-bit whole number in a line edit with two faces: the bare number while it is being
 * edited, the grouped or parenthesised form otherwise. The flag editing_ says which face is up and
 * so where the value lives: in the text during an edit, in value_ at other times. Focus in puts
 * value_ into the text; focus out parses the text back and formats it.
 */
#include "IntegerEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <limits>

namespace tavrik::app {

IntegerEdit::IntegerEdit(QWidget* parent) : QLineEdit(parent) {
    // The validator guards pastes and drops; typed characters are checked in
    // keyPressEvent so that a refused one can beep.
    setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[+-]?[0-9]*")), this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    showValue();
}

// The display form must not be parsed: "1,234" would read as 1, since parsing stops at the first
// character that is not a digit.
std::int32_t IntegerEdit::value() const {
    return editing_ ? parseValue(text()) : value_;
}

void IntegerEdit::setValue(std::int32_t value) {
    value_ = value;
    showValue();
}

QString IntegerEdit::formatValue(std::int32_t value) {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    // Widened before the sign is turned, because 2147483648 does not fit a signed 32-bit integer.
    const qint64 magnitude = value < 0 ? -static_cast<qint64>(value) : value;
    const QString digits = locale.toString(magnitude);
    return value < 0 ? QLatin1Char('(') + digits + QLatin1Char(')') : digits;
}

std::int32_t IntegerEdit::parseValue(QStringView text) {
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    constexpr qint64 kLimit = static_cast<qint64>(std::numeric_limits<std::int32_t>::max()) + 1;
    qint64 magnitude = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9') {
            break;
        }
        // The cap is applied after each digit, so a long entry cannot overflow 64 bits. It is one
        // above the largest int32 because the negative end needs it; a positive result is lowered
        // to 2147483647 below.
        magnitude = std::min(magnitude * 10 + (c.unicode() - u'0'), kLimit);
    }
    if (negative) {
        return static_cast<std::int32_t>(-magnitude);  // -2^31 at most
    }
    return static_cast<std::int32_t>(std::min<qint64>(magnitude, kLimit - 1));
}

bool IntegerEdit::isAcceptable(QStringView text) {
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        text = text.mid(1);
    }
    for (QChar c : text) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

void IntegerEdit::keyPressEvent(QKeyEvent* event) {
    // RzNumericEdit1KeyPress: Enter hands on, and the entry refuses the character.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QApplication::beep();
        event->accept();
        emit enterPressed();
        return;
    }
    const QString typed = event->text();
    const bool command = (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) != 0;
    if (!command && !typed.isEmpty() && typed.front().isPrint()) {
        QString next = text();
        if (hasSelectedText()) {
            next.replace(selectionStart(), selectedText().size(), typed);
        } else {
            next.insert(cursorPosition(), typed);
        }
        // The whole resulting text is judged: with "12", a minus typed at the start gives "-12"
        // and passes, while after the 1 it gives "1-2" and is refused.
        if (!isAcceptable(next)) {
            QApplication::beep();
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void IntegerEdit::focusInEvent(QFocusEvent* event) {
    if (!editing_) {
        editing_ = true;
        // Set before the base handler, which selects the whole text when Tab brings the focus; a
        // later setText would drop that selection.
        setText(QString::number(value_));
    }
    QLineEdit::focusInEvent(event);
}

void IntegerEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // The entry's own context menu takes the focus for a moment: still editing.
    if (event->reason() != Qt::PopupFocusReason && editing_) {
        value_ = parseValue(text());
        // Cleared before showValue, which would otherwise show the bare number.
        editing_ = false;
        showValue();
    }
}

void IntegerEdit::showValue() {
    setText(editing_ ? QString::number(value_) : formatValue(value_));
}

}  // namespace tavrik::app
