// The html report: one self-contained page per run (the style inline, no
// other files), one section per file, made to print on A4.
#pragma once

#include "Output.h"
#include "Reports.h"

namespace tavrik::reports::detail {

void beginHtml(Output& out);
void writeHtmlFile(Output& out, const FileReport& report);
void endHtml(Output& out);

// The place of a finding in its line: the text before it, the finding's own
// characters and the text after it, each cut to a few dozen characters on a
// character boundary (cut ends are marked by the caller).
struct LineAround {
    std::string_view before;
    std::string_view marked;
    std::string_view after;
    bool cutBefore = false;
    bool cutAfter = false;
};
LineAround lineAround(const CheckResult& result, const Finding& finding);

}  // namespace tavrik::reports::detail
