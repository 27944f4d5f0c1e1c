// The paragraph and spacing scan.
#include "scan.h"

#include "utf8.h"

namespace tavrik::detail {

namespace {

constexpr std::size_t kSnippetBefore = 6;

bool isEndMark(std::string_view text, std::size_t start, std::size_t end) {
    if (end - start == 1) {
        switch (text[start]) {
            case ' ':
            case '\n':
            case '.':
            case '!':
            case '?':
            case ')':
                return true;
            default:
                return false;
        }
    }
    return text.substr(start, end - start) == "\xE2\x80\xA6";  // …
}

// A line break whose LF stands at `lf`: tests 1 and 3 of the scan.
void lineBreak(std::string_view text, std::size_t lf, ScanCounts& counts,
               std::vector<ExtraRow>& rows) {
    if (lf == 0) {
        return;
    }
    const std::size_t cr = utf8::previousStart(text, lf);
    if (cr == 0) {
        return;  // nothing stands before the CR
    }
    const std::size_t last = utf8::previousStart(text, cr);
    if (text[last] == ' ') {
        ++counts.spaceBeforeBreak;
        return;
    }
    if (isEndMark(text, last, cr)) {
        return;
    }
    std::size_t begin = cr;
    for (std::size_t i = 0; i < kSnippetBefore && begin > 0; ++i) {
        begin = utf8::previousStart(text, begin);
    }
    rows.push_back(ExtraRow{RowKind::NoEndMark, std::string(text.substr(begin, cr - begin))});
    ++counts.noEndMark;
}

}  // namespace

ScanCounts scanParagraphs(std::string_view text, std::vector<ExtraRow>& rows) {
    ScanCounts counts;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        switch (text[i]) {
            case '\n':
                lineBreak(text, i, counts, rows);
                break;
            case ' ':
                if (i + 1 < n && text[i + 1] == ' ') {
                    ++counts.doubleSpace;
                }
                break;
            case '(':
                ++counts.openBracket;
                break;
            case ')':
                ++counts.closeBracket;
                break;
            case '\xC2':
                if (i + 1 < n && text[i + 1] == '\xAB') {
                    ++counts.openQuote;
                } else if (i + 1 < n && text[i + 1] == '\xBB') {
                    ++counts.closeQuote;
                }
                break;
            default:
                break;
        }
    }
    return counts;
}

}  // namespace tavrik::detail
