// The named colours the results and the summary show: the reports' own
// (ReportWords.h), so that a report and the window never differ.
#pragma once

#include <QColor>

#include "ReportWords.h"

namespace tavrik::ui {

inline const QColor kGreen = QColor::fromRgb(reports::words::kGreen);  // nothing found
inline const QColor kRed = QColor::fromRgb(reports::words::kRed);      // a finding, backward, mark
inline const QColor kLime = QColor::fromRgb(reports::words::kLime);    // a long interval
inline const QColor kAcceptedText = QColor::fromRgb(reports::words::kCutGrey);  // an accepted row
inline const QColor kStale(0x80, 0x80, 0x80);  // a summary the text has changed since

}  // namespace tavrik::ui
