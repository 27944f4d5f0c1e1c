// The named colours the results and the summary show.
#pragma once

#include <QColor>

namespace tavrik::ui {

inline const QColor kGreen(0x00, 0x80, 0x00);  // a summary row that found nothing
inline const QColor kRed(0xFF, 0x00, 0x00);    // a finding: summary row, backward row, mark
inline const QColor kLime(0x00, 0xFF, 0x00);   // a long interval
inline const QColor kStale(0x80, 0x80, 0x80);  // a summary the text has changed since

}  // namespace tavrik::ui
