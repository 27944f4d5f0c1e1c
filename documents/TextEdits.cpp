#include "TextEdits.h"

#include <QHash>
#include <algorithm>
#include <optional>

namespace tavrik::documents {

namespace {

// A changed stretch: [aFrom, aTo) of the old sequence became [bFrom, bTo)
// of the new one.
struct Hunk {
    qsizetype aFrom;
    qsizetype aTo;
    qsizetype bFrom;
    qsizetype bTo;
};

// Myers' greedy difference of two sequences of n and m items whose items
// compare by `same(i, j)`; nothing when it needs more than `maxSteps`
// insertions and deletions (its memory grows with their square).
template <typename Same>
std::optional<std::vector<Hunk>> myers(qsizetype n, qsizetype m, const Same& same,
                                       qsizetype maxSteps) {
    // V[k] for k in [-d, d], kept after each step d for the way back.
    std::vector<std::vector<qsizetype>> trace;
    const auto at = [](const std::vector<qsizetype>& v, qsizetype k) {
        return v[static_cast<std::size_t>(k + static_cast<qsizetype>(v.size() / 2))];
    };
    std::vector<qsizetype> previous{0};  // before step 0: V[1] = 0, read as V[0 + 1]
    qsizetype steps = -1;
    for (qsizetype d = 0; d <= std::min(maxSteps, n + m); ++d) {
        std::vector<qsizetype> v(static_cast<std::size_t>(2 * d + 1));
        bool done = false;
        for (qsizetype k = -d; k <= d; k += 2) {
            qsizetype x = 0;
            if (d == 0) {
                x = 0;
            } else if (k == -d || (k != d && at(previous, k - 1) < at(previous, k + 1))) {
                x = at(previous, k + 1);
            } else {
                x = at(previous, k - 1) + 1;
            }
            qsizetype y = x - k;
            while (x < n && y < m && same(x, y)) {
                ++x;
                ++y;
            }
            v[static_cast<std::size_t>(k + d)] = x;
            if (x >= n && y >= m) {
                done = true;
                break;
            }
        }
        trace.push_back(v);
        previous = std::move(v);
        if (done) {
            steps = d;
            break;
        }
    }
    if (steps < 0) {
        return std::nullopt;
    }
    // Back from the end: each step is one deletion or insertion.
    struct Step {
        qsizetype x;
        qsizetype y;
        bool insertion;
    };
    std::vector<Step> back;
    qsizetype x = n;
    qsizetype y = m;
    for (qsizetype d = steps; d > 0; --d) {
        const std::vector<qsizetype>& v = trace[static_cast<std::size_t>(d - 1)];
        const qsizetype k = x - y;
        const bool down = k == -d || (k != d && at(v, k - 1) < at(v, k + 1));
        const qsizetype previousK = down ? k + 1 : k - 1;
        const qsizetype previousX = at(v, previousK);
        const qsizetype previousY = previousX - previousK;
        back.push_back({previousX, previousY, down});
        x = previousX;
        y = previousY;
    }
    std::vector<Hunk> hunks;
    for (auto it = back.rbegin(); it != back.rend(); ++it) {
        const bool joins = !hunks.empty() && hunks.back().aTo == it->x && hunks.back().bTo == it->y;
        if (!joins) {
            hunks.push_back({it->x, it->x, it->y, it->y});
        }
        if (it->insertion) {
            hunks.back().bTo = it->y + 1;
        } else {
            hunks.back().aTo = it->x + 1;
        }
    }
    return hunks;
}

constexpr qsizetype kMaxParagraphSteps = 1000;
constexpr qsizetype kMaxCharacterSteps = 1000;

// Paragraph starts of a text: offsets of each paragraph, and the text's
// size plus one at the end (as if a '\n' followed the last).
std::vector<qsizetype> paragraphStarts(QStringView text) {
    std::vector<qsizetype> starts{0};
    for (qsizetype at = text.indexOf(u'\n'); at >= 0; at = text.indexOf(u'\n', at + 1)) {
        starts.push_back(at + 1);
    }
    starts.push_back(text.size() + 1);
    return starts;
}

void characterEdits(QStringView a, QStringView b, qsizetype aOffset, std::vector<TextEdit>& edits) {
    // The common ends first: the steps count only what is left.
    qsizetype head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) {
        ++head;
    }
    qsizetype tail = 0;
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
        ++tail;
    }
    const QStringView aMid = a.mid(head, a.size() - head - tail);
    const QStringView bMid = b.mid(head, b.size() - head - tail);
    auto hunks = myers(
        aMid.size(), bMid.size(), [&](qsizetype i, qsizetype j) { return aMid[i] == bMid[j]; },
        kMaxCharacterSteps);
    if (!hunks) {
        hunks = std::vector<Hunk>{{0, aMid.size(), 0, bMid.size()}};
    }
    for (Hunk h : *hunks) {
        h.aFrom += head;
        h.aTo += head;
        h.bFrom += head;
        h.bTo += head;
        // Whole surrogate pairs: what precedes a hunk and follows it is the
        // same in both texts, so both ends move together.
        if (h.aFrom > 0 && h.aFrom < a.size() && a[h.aFrom].isLowSurrogate()) {
            --h.aFrom;
            --h.bFrom;
        }
        if (h.aTo < a.size() && a[h.aTo].isLowSurrogate()) {
            ++h.aTo;
            ++h.bTo;
        }
        const qsizetype from = aOffset + h.aFrom;
        if (!edits.empty() && edits.back().to >= from) {
            // Moved into the one before: join them.
            TextEdit& last = edits.back();
            const qsizetype overlap = last.to - from;
            last.text += b.mid(h.bFrom + overlap, h.bTo - h.bFrom - overlap);
            last.to = std::max(last.to, aOffset + h.aTo);
            continue;
        }
        edits.push_back({from, aOffset + h.aTo, b.mid(h.bFrom, h.bTo - h.bFrom).toString()});
    }
}

}  // namespace

std::vector<TextEdit> textEdits(QStringView before, QStringView after) {
    const std::vector<qsizetype> aStarts = paragraphStarts(before);
    const std::vector<qsizetype> bStarts = paragraphStarts(after);
    const auto paragraph = [](QStringView text, const std::vector<qsizetype>& starts, qsizetype i) {
        const auto at = static_cast<std::size_t>(i);
        return text.mid(starts[at], starts[at + 1] - 1 - starts[at]);
    };
    const qsizetype n = static_cast<qsizetype>(aStarts.size()) - 1;
    const qsizetype m = static_cast<qsizetype>(bStarts.size()) - 1;
    // Paragraphs compare by number: equal texts, equal numbers.
    QHash<QStringView, int> numbers;
    std::vector<int> aIds(static_cast<std::size_t>(n));
    std::vector<int> bIds(static_cast<std::size_t>(m));
    for (qsizetype i = 0; i < n; ++i) {
        aIds[static_cast<std::size_t>(i)] =
            numbers.emplace(paragraph(before, aStarts, i), int(numbers.size())).value();
    }
    for (qsizetype j = 0; j < m; ++j) {
        bIds[static_cast<std::size_t>(j)] =
            numbers.emplace(paragraph(after, bStarts, j), int(numbers.size())).value();
    }
    qsizetype head = 0;
    while (head < n && head < m && aIds[std::size_t(head)] == bIds[std::size_t(head)]) {
        ++head;
    }
    qsizetype tail = 0;
    while (tail < n - head && tail < m - head &&
           aIds[std::size_t(n - 1 - tail)] == bIds[std::size_t(m - 1 - tail)]) {
        ++tail;
    }
    auto hunks = myers(
        n - head - tail, m - head - tail,
        [&](qsizetype i, qsizetype j) {
            return aIds[std::size_t(head + i)] == bIds[std::size_t(head + j)];
        },
        kMaxParagraphSteps);
    if (!hunks) {
        hunks = std::vector<Hunk>{{0, n - head - tail, 0, m - head - tail}};
    }
    std::vector<TextEdit> edits;
    for (Hunk h : *hunks) {
        h.aFrom += head;
        h.aTo += head;
        h.bFrom += head;
        h.bTo += head;
        // The changed paragraphs with the break before them, or after them
        // at the text's start: a removed or added paragraph is a removed or
        // added break as well.
        qsizetype aFrom = aStarts[std::size_t(h.aFrom)];
        qsizetype aTo = aStarts[std::size_t(h.aTo)] - 1;
        qsizetype bFrom = bStarts[std::size_t(h.bFrom)];
        qsizetype bTo = bStarts[std::size_t(h.bTo)] - 1;
        if (h.aFrom > 0 && h.bFrom > 0) {
            --aFrom;
            --bFrom;
        } else {
            aTo = std::min(aTo + 1, before.size());
            bTo = std::min(bTo + 1, after.size());
        }
        aFrom = std::min(aFrom, aTo);
        bFrom = std::min(bFrom, bTo);
        characterEdits(before.mid(aFrom, aTo - aFrom), after.mid(bFrom, bTo - bFrom), aFrom, edits);
    }
    return edits;
}

std::vector<TextEdit> wholeWords(QStringView before, const std::vector<TextEdit>& edits) {
    const auto word = [&](qsizetype at) {
        return at >= 0 && at < before.size() && before[at].isLetterOrNumber();
    };
    std::vector<TextEdit> out;
    qsizetype copied = 0;  // of the old text, up to here in out.back()
    for (const TextEdit& edit : edits) {
        const bool wordFirst = !edit.text.isEmpty() && edit.text.front().isLetterOrNumber();
        const bool wordLast = !edit.text.isEmpty() && edit.text.back().isLetterOrNumber();
        qsizetype from = edit.from;
        if (word(from - 1) && (word(from) || wordFirst)) {
            while (word(from - 1)) {
                --from;
            }
        }
        qsizetype to = edit.to;
        if (word(to) && (word(to - 1) || wordLast)) {
            while (word(to)) {
                ++to;
            }
        }
        if (!out.empty() && out.back().to >= from) {
            // Meets the one before: the old text between them goes in as it is.
            TextEdit& last = out.back();
            last.text += before.mid(copied, edit.from - copied);
            last.text += edit.text;
            last.to = std::max(last.to, to);
        } else {
            if (!out.empty()) {
                out.back().text += before.mid(copied, out.back().to - copied);
            }
            out.push_back({from, to, before.mid(from, edit.from - from).toString() + edit.text});
        }
        copied = edit.to;
    }
    if (!out.empty()) {
        out.back().text += before.mid(copied, out.back().to - copied);
    }
    return out;
}

}  // namespace tavrik::documents
