#include "ReferenceModel.h"

#include <algorithm>

namespace reference {

namespace {

std::string join(const std::vector<std::string>& chars, std::size_t begin, std::size_t end) {
    std::string text;
    for (std::size_t i = begin; i < end && i < chars.size(); ++i) {
        text += chars[i];
    }
    return text;
}

}  // namespace

std::vector<std::string> characters(std::string_view text) {
    std::vector<std::string> chars;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t need = 1;
        if (b >= 0xC2 && b <= 0xDF) {
            need = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 4;
        }
        bool whole = i + need <= text.size();
        for (std::size_t k = 1; whole && k < need; ++k) {
            whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        }
        if (!whole) {
            need = 1;
        }
        chars.emplace_back(text.substr(i, need));
        i += need;
    }
    return chars;
}

tavrik::ScanCounts scan(std::string_view text, std::vector<tavrik::ExtraRow>& rows) {
    const auto c = characters(text);
    tavrik::ScanCounts counts;
    const std::vector<std::string> endMarks = {" ", "\n", ".", "!", "?", "…", ")"};
    for (std::size_t i = 0; i < c.size(); ++i) {
        // i is 0-based here: "the character at i-2" exists when i >= 2.
        if (c[i] == "\n" && i >= 2 && c[i - 2] == " ") {
            ++counts.spaceBeforeBreak;
        }
        if (c[i] == " " && i + 1 < c.size() && c[i + 1] == " ") {
            ++counts.doubleSpace;
        }
        if (c[i] == "\n" && i >= 2 &&
            std::find(endMarks.begin(), endMarks.end(), c[i - 2]) == endMarks.end()) {
            rows.push_back({tavrik::RowKind::NoEndMark, join(c, i >= 7 ? i - 7 : 0, i - 1)});
            ++counts.noEndMark;
        }
        counts.openQuote += c[i] == "«";
        counts.closeQuote += c[i] == "»";
        counts.openBracket += c[i] == "(";
        counts.closeBracket += c[i] == ")";
    }
    return counts;
}

void locate(std::string_view text, tavrik::RowKind kind, bool opening,
            std::vector<tavrik::ExtraRow>& rows) {
    const bool quote = kind == tavrik::RowKind::Quote;
    const std::string open = quote ? "«" : "(";
    const std::string close = quote ? "»" : ")";
    const auto c = characters(text);
    std::vector<std::string> reduced;
    std::size_t i = 0;
    while (i < c.size()) {
        if (c[i] == open) {
            std::size_t j = i + 1;
            while (j < c.size() && c[j] != close) {
                ++j;
            }
            if (j < c.size()) {
                reduced.emplace_back(" ");
                i = j + 1;
                continue;
            }
        }
        reduced.push_back(c[i]);
        ++i;
    }
    const std::string& listed = opening ? open : close;
    for (std::size_t p = 0; p < reduced.size(); ++p) {
        if (reduced[p] == listed) {
            const std::size_t begin = p >= 3 ? p - 3 : 0;
            rows.push_back({kind, join(reduced, begin, begin + 10)});
        }
    }
}

}  // namespace reference
