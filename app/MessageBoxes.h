// The program's two message boxes.
//
// The plain box tells the user an expected condition (title "Tavrik", one OK
// button, no icon). The error box shows an error that ended a handler (the
// error's message by the full-stop rule, title "Tavrik", critical icon, OK).
// Both are modal. Tests replace the boxes with a hook so that nothing blocks.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace tavrik::app {

enum class BoxKind { Plain, Error };

// Receives every box instead of showing it; `text` is exactly what the box
// would show (for the error box, after the full-stop rule).
using MessageBoxHook = std::function<void(BoxKind kind, const QString& text)>;

// Replaces the boxes process-wide; an empty hook restores the real boxes.
void setMessageBoxHook(MessageBoxHook hook);

// The error's message with a full stop appended when the code of its last
// character is above that of the full stop.
QString errorBoxText(const QString& message);

void showPlainBox(QWidget* parent, const QString& text);
void showErrorBox(QWidget* parent, const QString& message);

}  // namespace tavrik::app
