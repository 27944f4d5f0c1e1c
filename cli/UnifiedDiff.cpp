#include "UnifiedDiff.h"

#include <algorithm>

namespace tavrik::cli {

namespace {

// A changed line: its number (0-based), its bytes with their LF, and the
// changes made in it, changes[first] up to changes[last].
struct ChangedLine {
    std::size_t number = 0;
    std::size_t begin = 0;
    std::size_t end = 0;  // past its LF, or the end of the text
    std::size_t first = 0;
    std::size_t last = 0;
};

void appendLine(reports::Output& out, char mark, std::string_view line) {
    out << mark << line;
    if (!line.ends_with('\n')) {
        out << "\n\\ No newline at end of file\n";
    }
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

// The line as its changes make it, into `fresh`.
void makeFresh(std::string& fresh, std::string_view text, const ChangedLine& line,
               const std::vector<Fix>& changes) {
    fresh.clear();
    std::size_t pos = line.begin;
    for (std::size_t i = line.first; i < line.last; ++i) {
        fresh.append(text.substr(pos, changes[i].offset - pos));
        fresh.append(changes[i].replacement);
        pos = changes[i].end();
    }
    fresh.append(text.substr(pos, line.end - pos));
}

}  // namespace

void writeUnifiedDiff(reports::Output& out, std::string_view name, std::string_view before,
                      const std::vector<Fix>& changes, int context) {
    const auto around = static_cast<std::size_t>(std::max(context, 0));
    // One walk over the lines, front to back. The starts of the last
    // `around` lines walked are kept, in turn, for the context that opens a
    // hunk; a hunk is written once the next changed line is too far from it
    // to share its context, while its lines are fresh in the cache.
    std::vector<std::size_t> recent(std::min(around, before.size()) + 1);
    std::size_t slot = 0;  // of the line being walked in `recent`
    std::size_t begin = 0;
    std::size_t end = lineEnd(before, 0);
    std::size_t number = 0;
    std::vector<ChangedLine> hunk;
    std::size_t hunkBegin = 0;  // its first context line, and that line's number
    std::size_t hunkStart = 0;
    std::string fresh;
    bool headed = false;

    const auto writeHunk = [&] {
        std::size_t hunkEnd = hunk.back().end;
        std::size_t endNumber = hunk.back().number + 1;
        for (std::size_t k = 0; k < around && hunkEnd < before.size(); ++k) {
            hunkEnd = lineEnd(before, hunkEnd);
            ++endNumber;
        }
        if (!headed) {
            out << "--- a/" << name << "\n+++ b/" << name << "\n";
            headed = true;
        }
        const std::size_t count = endNumber - hunkStart;
        out << "@@ -" << range(hunkStart, count) << " +" << range(hunkStart, count) << " @@\n";
        std::size_t pos = hunkBegin;
        for (std::size_t k = 0; k < hunk.size();) {
            appendContext(out, before, pos, hunk[k].begin);
            // A run of adjacent changed lines: all that go, then all that come.
            std::size_t run = k;
            while (run + 1 < hunk.size() && hunk[run + 1].number == hunk[run].number + 1) {
                ++run;
            }
            for (std::size_t r = k; r <= run; ++r) {
                appendLine(out, '-', before.substr(hunk[r].begin, hunk[r].end - hunk[r].begin));
            }
            for (std::size_t r = k; r <= run; ++r) {
                makeFresh(fresh, before, hunk[r], changes);
                appendLine(out, '+', fresh);
            }
            pos = hunk[run].end;
            k = run + 1;
        }
        appendContext(out, before, pos, hunkEnd);
        hunk.clear();
    };

    for (std::size_t i = 0; i < changes.size();) {
        // On to the line that holds the next change: past every line whose
        // LF comes before it.
        while (end <= changes[i].offset && begin < end && before[end - 1] == '\n') {
            begin = end;
            end = lineEnd(before, begin);
            ++number;
            slot = slot + 1 == recent.size() ? 0 : slot + 1;
            recent[slot] = begin;
        }
        // The last line holds whatever is left.
        ChangedLine line{number, begin, end, i, i};
        while (line.last < changes.size() &&
               (changes[line.last].offset < end || end == before.size())) {
            ++line.last;
        }
        i = line.last;
        makeFresh(fresh, before, line, changes);
        if (before.substr(begin, end - begin) == fresh) {
            continue;
        }
        if (!hunk.empty() && number - hunk.back().number > 2 * around + 1) {
            writeHunk();
        }
        if (hunk.empty()) {
            hunkStart = number - std::min(number, around);
            // The oldest start kept is that of the line `around` lines back.
            hunkBegin = number < around ? 0 : recent[slot + 1 == recent.size() ? 0 : slot + 1];
        }
        hunk.push_back(line);
    }
    if (!hunk.empty()) {
        writeHunk();
    }
}

}  // namespace tavrik::cli
