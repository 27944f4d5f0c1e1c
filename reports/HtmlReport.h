// The html report: one self-contained page per run (the style inline, no
// other files), one section per file, made to print on A4.
#pragma once

#include "Output.h"
#include "Reports.h"

namespace tavrik::reports::detail {

void beginHtml(Output& out);
void writeHtmlFile(Output& out, const FileReport& report);
void endHtml(Output& out);

}  // namespace tavrik::reports::detail
