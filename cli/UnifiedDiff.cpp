#include "UnifiedDiff.h"

#include <algorithm>
#include <cstring>

namespace tavrik::cli {

namespace {

// A changed line: its number (0-based), its bytes with their LF, and what
// it becomes.
struct ChangedLine {
    std::size_t number = 0;
    std::size_t begin = 0;
    std::size_t end = 0;  // past its LF, or the end of the text
    std::string fresh;
};

void appendLine(reports::Output& out, char mark, std::string_view line) {
    out << mark << line;
    if (!line.ends_with('\n')) {
        out << "\n\\ No newline at end of file\n";
    }
}

std::size_t lineStart(std::string_view text, std::size_t pos) {
    const std::size_t lf = pos == 0 ? std::string_view::npos : text.rfind('\n', pos - 1);
    return lf == std::string_view::npos ? 0 : lf + 1;
}

std::size_t lineEnd(std::string_view text, std::size_t pos) {
    const std::size_t lf = text.find('\n', pos);
    return lf == std::string_view::npos ? text.size() : lf + 1;
}

// A hunk's start and length as the header gives them.
std::string range(std::size_t first, std::size_t count) {
    return std::to_string(count == 0 ? first : first + 1) + "," + std::to_string(count);
}

// The context lines from `begin` up to `end` (a line start), each marked.
void appendContext(reports::Output& out, std::string_view text, std::size_t begin,
                   std::size_t end) {
    while (begin < end) {
        const std::size_t next = lineEnd(text, begin);
        appendLine(out, ' ', text.substr(begin, next - begin));
        begin = next;
    }
}

}  // namespace

void writeUnifiedDiff(reports::Output& out, std::string_view name, std::string_view before,
                      const std::vector<Fix>& changes, int context) {
    // The changed lines, each with its changes made.
    std::vector<ChangedLine> lines;
    std::size_t counted = 0;  // the text before it has been counted up to here
    std::size_t number = 0;
    for (std::size_t i = 0; i < changes.size();) {
        ChangedLine line;
        line.begin = lineStart(before, changes[i].offset);
        line.end = lineEnd(before, changes[i].end());
        number += static_cast<std::size_t>(
            std::count(before.begin() + static_cast<std::ptrdiff_t>(counted),
                       before.begin() + static_cast<std::ptrdiff_t>(line.begin), '\n'));
        counted = line.begin;
        line.number = number;
        std::size_t pos = line.begin;
        for (; i < changes.size() && changes[i].offset < line.end; ++i) {
            line.fresh.append(before.substr(pos, changes[i].offset - pos));
            line.fresh.append(changes[i].replacement);
            pos = changes[i].end();
        }
        line.fresh.append(before.substr(pos, line.end - pos));
        if (before.substr(line.begin, line.end - line.begin) != line.fresh) {
            lines.push_back(std::move(line));
        }
    }
    if (lines.empty()) {
        return;
    }
    const auto around = static_cast<std::size_t>(std::max(context, 0));
    out << "--- a/" << name << "\n+++ b/" << name << "\n";
    for (std::size_t first = 0; first < lines.size();) {
        // A hunk takes every changed line whose context meets the one before.
        std::size_t last = first;
        while (last + 1 < lines.size() &&
               lines[last + 1].number - lines[last].number <= 2 * around + 1) {
            ++last;
        }
        std::size_t begin = lines[first].begin;
        std::size_t startNumber = lines[first].number;
        for (std::size_t k = 0; k < around && begin > 0; ++k) {
            begin = lineStart(before, begin - 1);
            --startNumber;
        }
        std::size_t end = lines[last].end;
        std::size_t endNumber = lines[last].number + 1;
        for (std::size_t k = 0; k < around && end < before.size(); ++k) {
            end = lineEnd(before, end);
            ++endNumber;
        }
        const std::size_t count = endNumber - startNumber;
        out << "@@ -" << range(startNumber, count) << " +" << range(startNumber, count) << " @@\n";
        std::size_t pos = begin;
        for (std::size_t k = first; k <= last;) {
            appendContext(out, before, pos, lines[k].begin);
            // A run of adjacent changed lines: all that go, then all that come.
            std::size_t run = k;
            while (run + 1 <= last && lines[run + 1].number == lines[run].number + 1) {
                ++run;
            }
            for (std::size_t r = k; r <= run; ++r) {
                appendLine(out, '-', before.substr(lines[r].begin, lines[r].end - lines[r].begin));
            }
            for (std::size_t r = k; r <= run; ++r) {
                appendLine(out, '+', lines[r].fresh);
            }
            pos = lines[run].end;
            k = run + 1;
        }
        appendContext(out, before, pos, end);
        first = last + 1;
    }
}

}  // namespace tavrik::cli
