/*
 * Shows the modal boxes, both through show(), which hands the text to the hook instead when one is
 * set. The full-stop rule is applied before that point, so a hook gets the finished text.
 */
#include "MessageBoxes.h"

#include <QMessageBox>
#include <utility>

namespace tavrik::app {

namespace {

// Built on first use, so it does not depend on the order in which static objects are initialised.
MessageBoxHook& hook() {
    static MessageBoxHook instance;
    return instance;
}

const QString kTitle = QStringLiteral("Tavrik");

void show(QWidget* parent, BoxKind kind, const QString& text) {
    if (hook()) {
        hook()(kind, text);
        return;
    }
    QMessageBox box(kind == BoxKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon, kTitle,
                    text, QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace

void setMessageBoxHook(MessageBoxHook newHook) {
    hook() = std::move(newHook);
}

QString errorBoxText(const QString& message) {
    if (message.isEmpty()) {
        return message;
    }
    // The last character as a code point: a trailing surrogate pair is one character.
    char32_t last = message.back().unicode();
    if (message.size() >= 2 && message.back().isLowSurrogate() &&
        message.at(message.size() - 2).isHighSurrogate()) {
        last = QChar::surrogateToUcs4(message.at(message.size() - 2), message.back());
    }
    // Letters and '?' lie above '.', while '!' and ')' lie below it: "Failed" becomes "Failed.",
    // but "Stop!" stays as it is.
    return last > U'.' ? message + QLatin1Char('.') : message;
}

void showPlainBox(QWidget* parent, const QString& text) {
    show(parent, BoxKind::Plain, text);
}

void showErrorBox(QWidget* parent, const QString& message) {
    show(parent, BoxKind::Error, errorBoxText(message));
}

}  // namespace tavrik::app
