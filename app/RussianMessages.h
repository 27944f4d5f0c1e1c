// The window speaks Russian: the messages the file readers give in English
// (for tavrik-check, whose scripts read them) are said in Russian when the
// window shows them. Each English form has its Russian one here; a text this
// table does not know is shown as it is.
#pragma once

#include <QString>

namespace tavrik::app {

// A reader's message (a warning about the text's encoding, the reason a file
// cannot be read, the system's error text) in Russian.
QString inRussian(const QString& english);

// A Russian message that ends in a reason from below ("…: REASON" or
// "… (REASON)"): that reason in Russian.
QString withRussianReason(const QString& message);

}  // namespace tavrik::app
