#include "UnifiedDiff.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace tavrik::cli {

namespace {

// The lines with their LF; a last line without one is kept as it is.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t end = text.find('\n', begin);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(begin, next - begin));
        begin = next;
    }
    return lines;
}

void appendLine(std::string& out, char mark, std::string_view line) {
    out += mark;
    out.append(line);
    if (!line.ends_with('\n')) {
        out += "\n\\ No newline at end of file\n";
    }
}

// A hunk's start and length as the header gives them.
std::string range(std::size_t first, std::size_t count) {
    return std::to_string(count == 0 ? first : first + 1) + "," + std::to_string(count);
}

}  // namespace

void appendUnifiedDiff(std::string& out, std::string_view name, std::string_view before,
                       std::string_view after, int context) {
    if (before == after) {
        return;
    }
    const std::vector<std::string_view> old = linesOf(before);
    const std::vector<std::string_view> fresh = linesOf(after);
    if (old.size() != fresh.size()) {
        throw std::invalid_argument("a correction changed the number of lines");
    }
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (old[i] != fresh[i]) {
            changed.push_back(i);
        }
    }
    const auto around = static_cast<std::size_t>(std::max(context, 0));
    out.append("--- a/").append(name).append("\n+++ b/").append(name).append("\n");
    std::size_t next = 0;
    while (next < changed.size()) {
        // A hunk takes every change whose context meets the one before.
        std::size_t last = next;
        while (last + 1 < changed.size() && changed[last + 1] - changed[last] <= 2 * around + 1) {
            ++last;
        }
        const std::size_t first = changed[next] > around ? changed[next] - around : 0;
        const std::size_t end = std::min(old.size(), changed[last] + around + 1);
        out.append("@@ -").append(range(first, end - first));
        out.append(" +").append(range(first, end - first)).append(" @@\n");
        std::size_t i = first;
        while (i < end) {
            if (old[i] == fresh[i]) {
                appendLine(out, ' ', old[i]);
                ++i;
                continue;
            }
            std::size_t block = i;
            while (block < end && old[block] != fresh[block]) {
                ++block;
            }
            for (std::size_t k = i; k < block; ++k) {
                appendLine(out, '-', old[k]);
            }
            for (std::size_t k = i; k < block; ++k) {
                appendLine(out, '+', fresh[k]);
            }
            i = block;
        }
        next = last + 1;
    }
}

}  // namespace tavrik::cli
