// The further checks: likely typos, speech density, timecodes in another form.
#include "tavrik/checks.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <future>
#include <iterator>
#include <optional>
#include <system_error>

#include "bytecount.h"
#include "rules.h"
#include "tavrik/textplace.h"
#include "timecode.h"

namespace tavrik {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The value of an entry text as the check would read it.
std::optional<std::int32_t> valueOf(std::string_view entry, const CheckOptions& options) {
    std::string storage;
    std::string_view rejected;
    return detail::entrySeconds(entry, options, storage, rejected);
}

// Hands `visit` every digit string one typing slip away from `digits`:
// some more than once, and `digits` itself among them. Each slip is made in
// one buffer and undone after its visit, so that thousands of bad intervals,
// each trying over a hundred slips, copy no more than the digits they move.
//
// `worth(s, i)` gives the digits worth trying at i, the rest of `s` as it
// stands, as a pair of the lowest and the highest: a slip outside them is
// not visited.
template <typename Worth, typename Visit>
void forEachSlip(const std::string& digits, Worth&& worth, Visit&& visit) {
    const std::size_t n = digits.size();
    std::string s = digits;
    const std::string_view slip(s);
    const auto restore = [&](std::size_t from) {
        std::copy(digits.begin() + static_cast<std::ptrdiff_t>(from), digits.end(),
                  s.begin() + static_cast<std::ptrdiff_t>(from));
    };
    for (std::size_t i = 0; i < n; ++i) {
        for (auto [d, last] = worth(slip, i); d <= last; ++d) {
            if (d != digits[i]) {
                s[i] = d;
                visit(slip);
            }
        }
        s[i] = digits[i];
        if (i + 1 < n && digits[i] != digits[i + 1]) {
            std::swap(s[i], s[i + 1]);
            visit(slip);
            std::swap(s[i], s[i + 1]);
        }
        // A digit missing at i: the typed digits from i on moved left, the
        // last one typed is extra.
        std::copy(digits.begin() + static_cast<std::ptrdiff_t>(i), digits.end() - 1,
                  s.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        for (auto [d, last] = worth(slip, i); d <= last; ++d) {
            s[i] = d;
            visit(slip);
        }
        restore(i);
        // A digit doubled at i: the typed digits after it moved right, the
        // last one intended is lost.
        if (i + 1 < n && digits[i] == digits[i + 1]) {
            std::copy(digits.begin() + static_cast<std::ptrdiff_t>(i) + 2, digits.end(),
                      s.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            for (auto [d, last] = worth(slip, n - 1); d <= last; ++d) {
                s[n - 1] = d;
                visit(slip);
            }
            restore(i);
        }
    }
}

struct Candidate {
    std::size_t entry;
    std::string text;
    std::int32_t seconds;
    double distance;  // from the middle of its neighbours
};

void candidatesFor(const CheckResult& result, std::size_t entry, std::vector<Candidate>& out) {
    const auto& values = result.values;
    if (entry == 0 || entry + 1 >= values.size()) {
        return;  // a timecode at either end has one neighbour only: too many changes fit
    }
    const std::int32_t before = values[entry - 1];
    const std::int32_t after = values[entry + 1];
    const std::int32_t threshold = result.options.threshold;
    if (isBackward(intervalDifference(before, after))) {
        return;
    }
    const std::string_view typed = result.timecode(entry);
    std::string digits;
    for (const char c : typed) {
        if (isDigit(c)) {
            digits.push_back(c);
        }
    }
    // In the main shape (hh S mm S ss, and S ff) a slip's value is its first
    // six digits': those outside the neighbours are dropped before the
    // check's own rule reads the rest.
    const std::size_t shape = detail::trimmed(typed).size();
    const bool mainShape =
        (shape == 8 && digits.size() == 6) || (shape == 11 && digits.size() == 8);
    const auto two = [](std::string_view s, std::size_t at) {
        return (s[at] - '0') * 10 + (s[at + 1] - '0');
    };
    // Whether a value leaves both intervals of the timecode good.
    const auto fits = [&](std::int32_t seconds) {
        const auto first = intervalDifference(before, seconds);
        const auto second = intervalDifference(seconds, after);
        return !isBackward(first) && !isBackward(second) && !isLong(first, threshold) &&
               !isLong(second, threshold);
    };
    // In the main shape a slip's value is linear in each of its first six
    // digits: at a place, only the digits that keep it within the
    // neighbours are worth trying (those the first test below would pass).
    const auto worth = [&](std::string_view slip, std::size_t at) -> std::pair<char, char> {
        constexpr std::pair<char, char> kAll{'0', '9'};
        constexpr std::pair<char, char> kNone{'1', '0'};
        if (!mainShape) {
            return kAll;
        }
        const auto digit = [&](std::size_t k) -> std::int64_t {
            return k == at ? 0 : slip[k] - '0';
        };
        const std::int64_t rest = (digit(0) * 10 + digit(1)) * 3600 +
                                  (digit(2) * 10 + digit(3)) * 60 + digit(4) * 10 + digit(5);
        if (at >= 6) {  // a frame number's digit: no part of the value
            return rest < before || rest > after ? kNone : kAll;
        }
        constexpr std::int64_t kWeights[6] = {36000, 3600, 600, 60, 10, 1};
        const std::int64_t weight = kWeights[at];
        const auto floorDivide = [weight](std::int64_t a) {
            return a >= 0 ? a / weight : -((-a + weight - 1) / weight);
        };
        const std::int64_t lowest = std::max<std::int64_t>(0, -floorDivide(rest - before));
        const std::int64_t highest = std::min<std::int64_t>(9, floorDivide(after - rest));
        if (lowest > highest) {
            return kNone;
        }
        return {static_cast<char>('0' + lowest), static_cast<char>('0' + highest)};
    };
    const std::size_t ownStart = out.size();
    forEachSlip(digits, worth, [&](std::string_view slip) {
        // Most slips fall outside the neighbours, or leave an interval
        // long: that is asked first, from the digits, as it costs less than
        // making the slip's text and reading it as the check would. (The
        // check reads a text of the main shape by its fields as they stand:
        // one out of range makes it no time.)
        std::optional<std::int32_t> seconds;
        if (mainShape) {
            const int hours = two(slip, 0);
            const int minutes = two(slip, 2);
            const int secs = two(slip, 4);
            const std::int64_t quick = std::int64_t{hours} * 3600 + minutes * 60 + secs;
            if (quick < before || quick > after) {
                return;
            }
            if (typed.size() == shape) {
                if (!detail::rules::timeInRange(hours, minutes, secs)) {
                    return;
                }
                seconds = detail::rules::secondsOfDay(hours, minutes, secs);
                if (!fits(*seconds)) {
                    return;
                }
            }
        }
        if (slip == digits) {
            return;
        }
        std::string text(typed);
        std::size_t k = 0;
        for (char& c : text) {
            if (isDigit(c)) {
                c = slip[k++];
            }
        }
        if (!seconds) {
            seconds = valueOf(text, result.options);
            if (!seconds || !fits(*seconds)) {
                return;
            }
        }
        if (result.options.frameNumbers &&
            detail::rules::frameNumberTooHigh(detail::trimmed(text), result.options.fps)) {
            return;
        }
        const double middle = (static_cast<double>(before) + static_cast<double>(after)) / 2.0;
        out.push_back({entry, std::move(text), *seconds, std::abs(*seconds - middle)});
    });
    // A slip made in two ways is one candidate: the same text, the same value.
    const auto mine = out.begin() + static_cast<std::ptrdiff_t>(ownStart);
    const auto byText = [](const Candidate& a, const Candidate& b) { return a.text < b.text; };
    std::sort(mine, out.end(), byText);
    out.erase(std::unique(mine, out.end(),
                          [](const Candidate& a, const Candidate& b) { return a.text == b.text; }),
              out.end());
}

std::string formatCps(double cps) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", cps);
    std::string s(buffer);
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

// Appends characters / seconds as formatCps() writes it: integer
// arithmetic rounds as printf does wherever the quotient is not halfway
// between two tenths (the double is then far nearer the quotient than the
// halfway point is); a halfway one is left to printf, which rounds the
// double it was computed as.
void appendCps(std::string& out, std::int64_t characters, std::int64_t seconds) {
    const std::int64_t scaled = characters * 10;
    std::int64_t tenths = scaled / seconds;
    const std::int64_t twice = (scaled % seconds) * 2;
    if (characters < 0 || twice == seconds) {
        out += formatCps(static_cast<double>(characters) / static_cast<double>(seconds));
        return;
    }
    tenths += twice > seconds ? 1 : 0;
    char buffer[24];
    const auto whole = std::to_chars(buffer, buffer + sizeof buffer, tenths / 10).ptr;
    out.append(buffer, whole);
    out += ',';
    out += static_cast<char>('0' + tenths % 10);
}

std::string formatLimit(double limit) {
    if (limit == std::floor(limit) && std::abs(limit) < 1e9) {
        return std::to_string(static_cast<long long>(limit));
    }
    return formatCps(limit);
}

// A text from this size on has its density checked on a thread of its own
// beside the other checks; below it a thread costs more than it saves.
constexpr std::size_t kChecksApartFrom = std::size_t{1} << 20;

// The findings of each check's list in text order (by place, then kind),
// with their lines and columns, in one walk over the text.
ExtraFindings placeFindings(std::string_view text, std::vector<ExtraFindings>& lists) {
    const auto before = [](const ExtraFinding& a, const ExtraFinding& b) {
        return a.byteOffset != b.byteOffset ? a.byteOffset < b.byteOffset : a.kind < b.kind;
    };
    bool inOrder = true;
    std::size_t total = 0;
    std::size_t holding = 0;  // lists that hold a finding
    for (const ExtraFindings& list : lists) {
        inOrder = inOrder && std::is_sorted(list.begin(), list.end(), before);
        total += list.size();
        holding += list.empty() ? 0 : 1;
    }
    ExtraFindings findings;
    if (inOrder && holding <= 1) {
        for (ExtraFindings& list : lists) {
            if (!list.empty()) {
                findings = std::move(list);
            }
        }
    } else if (inOrder) {
        // Merged as the stable sort of them all would order them: no two
        // lists hold equal ones (each is of one kind, or of a stretch of
        // the rows of its own).
        findings.reserve(total);
        std::vector<std::pair<ExtraFindings::iterator, ExtraFindings::iterator>> heads;
        for (ExtraFindings& list : lists) {
            heads.emplace_back(list.begin(), list.end());
        }
        for (;;) {
            std::pair<ExtraFindings::iterator, ExtraFindings::iterator>* first = nullptr;
            for (auto& head : heads) {
                if (head.first != head.second &&
                    (first == nullptr || before(*head.first, *first->first))) {
                    first = &head;
                }
            }
            if (first == nullptr) {
                break;
            }
            findings.push_back(std::move(*first->first++));
        }
    } else {
        findings.reserve(total);
        for (ExtraFindings& list : lists) {
            std::move(list.begin(), list.end(), std::back_inserter(findings));
        }
        std::stable_sort(findings.begin(), findings.end(), before);
    }
    PlaceWalker walker(text);
    for (ExtraFinding& f : findings) {
        const TextPlace place = walker.at(std::min<std::uint64_t>(f.byteOffset, text.size()));
        f.line = place.line;
        f.column = place.column;
        f.offset = place.offset;
    }
    return findings;
}

// The place in bytes of timecode `entry` of a check of a text.
std::size_t placeOf(const CheckResult& result, std::size_t entry) {
    return static_cast<std::size_t>(result.timecode(entry).data() - result.text().data());
}

// The timecodes of a check, asked for mostly in ascending order, read from
// the result a batch at a time: a long text has a million.
class TimecodeReader {
  public:
    explicit TimecodeReader(const CheckResult& result)
        : result_(&result), count_(result.timecodeCount()) {}

    std::string_view operator[](std::size_t entry) {
        if (entry - first_ >= filled_) {
            if (entry >= count_) {
                return result_->timecode(entry);  // throws
            }
            first_ = entry;
            filled_ = std::min(kBatch, count_ - entry);
            result_->timecodes(first_, filled_, batch_.data());
        }
        return batch_[entry - first_];
    }
    std::size_t placeOf(std::size_t entry) {
        return static_cast<std::size_t>((*this)[entry].data() - result_->text().data());
    }

  private:
    static constexpr std::size_t kBatch = 256;
    const CheckResult* result_;
    std::size_t count_;
    std::size_t first_ = 0;
    std::size_t filled_ = 0;
    std::array<std::string_view, kBatch> batch_{};
};

// Whether a place of a text is where one of the check's timecodes stands,
// asked of places in ascending order. A long text has a million timecodes:
// they are read from the result in turn, not copied nor searched.
class EntryCursor {
  public:
    EntryCursor() = default;
    explicit EntryCursor(const CheckResult& result) : reader_(TimecodeReader(result)) {
        if (result.text().empty()) {
            return;
        }
        count_ = result.timecodeCount();
        std::size_t previous = 0;
        for (std::size_t i = 0; i < count_; ++i) {
            const std::size_t place = reader_->placeOf(i);
            if (place < previous) {
                sorted_.resize(count_);
                for (std::size_t k = 0; k < count_; ++k) {
                    sorted_[k] = reader_->placeOf(k);
                }
                std::sort(sorted_.begin(), sorted_.end());
                break;
            }
            previous = place;
        }
        current_ = count_ > 0 ? placeAt(0) : kNone;
    }

    bool holds(std::size_t place) {
        while (current_ < place) {
            ++next_;
            current_ = next_ < count_ ? placeAt(next_) : kNone;
        }
        return current_ == place;
    }

  private:
    std::size_t placeAt(std::size_t i) {
        return sorted_.empty() ? reader_->placeOf(i) : sorted_[i];
    }

    std::optional<TimecodeReader> reader_;
    std::size_t count_ = 0;
    std::size_t next_ = 0;
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t current_ = kNone;      // the place of entry next_; kNone past the last
    std::vector<std::size_t> sorted_;  // when the timecodes are not in text order
};

// The candidates of the later timecode of the row last asked about: the
// first of the next row's. A typo spoils both intervals of its timecode, so
// bad rows come in pairs and would try the same slips twice.
struct LaterCandidates {
    std::optional<std::size_t> entry;
    std::vector<Candidate> list;
};

std::optional<TypoSuggestion> suggestion(const CheckResult& result, std::size_t row,
                                         LaterCandidates& later) {
    if (!result.completed() || row >= result.intervalRowCount()) {
        return std::nullopt;
    }
    const auto difference = intervalDifference(result.values[row], result.values[row + 1]);
    if (!isBackward(difference) && !isLong(difference, result.options.threshold)) {
        return std::nullopt;
    }
    std::vector<Candidate> candidates;
    if (later.entry == row) {
        candidates = std::move(later.list);
    } else {
        candidatesFor(result, row, candidates);
    }
    later.list.clear();
    candidatesFor(result, row + 1, later.list);
    later.entry = row + 1;
    candidates.insert(candidates.end(), later.list.begin(), later.list.end());
    if (candidates.empty()) {
        return std::nullopt;
    }
    // Which list comes first does not matter: the nearest is taken only
    // when no other is as near.
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    if (candidates.size() > 1 && !(candidates[0].distance * 2.0 <= candidates[1].distance &&
                                   candidates[0].distance < candidates[1].distance)) {
        return std::nullopt;
    }
    return TypoSuggestion{candidates[0].entry, candidates[0].text, candidates[0].seconds};
}

}  // namespace

std::optional<TypoSuggestion> suggestTypo(const CheckResult& result, std::size_t row) {
    LaterCandidates none;
    return suggestion(result, row, none);
}

std::string typoHint(const TypoSuggestion& suggestion) {
    return "возможно, " + std::string(detail::trimmed(suggestion.text));
}

std::string_view extraKindName(ExtraKind kind) {
    switch (kind) {
        case ExtraKind::Typo:
            return "typo";
        case ExtraKind::OtherForm:
            return "other-form";
        case ExtraKind::Density:
            break;
    }
    return "density";
}

std::optional<ExtraKind> extraKindFromName(std::string_view name) {
    for (const ExtraKind kind : {ExtraKind::Typo, ExtraKind::Density, ExtraKind::OtherForm}) {
        if (extraKindName(kind) == name) {
            return kind;
        }
    }
    return std::nullopt;
}

namespace {

void addTypos(const CheckResult& result, ExtraFindings& findings) {
    if (!result.completed() || result.text().empty()) {
        return;
    }
    std::optional<std::size_t> lastEntry;
    LaterCandidates later;
    for (std::size_t row = 0; row < result.intervalRowCount(); ++row) {
        const auto suggested = suggestion(result, row, later);
        if (!suggested || suggested->entry == lastEntry) {
            continue;
        }
        lastEntry = suggested->entry;
        findings.push_back({ExtraKind::Typo, placeOf(result, suggested->entry),
                            result.timecode(suggested->entry).size(), 1, 1, 0,
                            typoHint(*suggested)});
    }
}

// Every interval of a positive difference as the density check sees it,
// in text order, handed to `visit`: one rule for the findings and the series.
// Rows from `firstRow` up to `endRow` (at most all of them).
template <typename Visit>
void forEachDensityPoint(const CheckResult& result, const DensityLimits& limits, Visit&& visit,
                         std::size_t firstRow = 0,
                         std::size_t endRow = static_cast<std::size_t>(-1)) {
    const std::string_view text = result.text();
    if (!result.completed() || text.empty()) {
        return;
    }
    const std::size_t rows = std::min(endRow, result.intervalRowCount());
    TimecodeReader timecodes(result);
    std::string_view later = firstRow < rows ? timecodes[firstRow] : std::string_view();
    for (std::size_t row = firstRow; row < rows; ++row) {
        const std::string_view earlier = later;
        later = timecodes[row + 1];
        const auto seconds = intervalDifference(result.values[row], result.values[row + 1]);
        if (seconds <= 0) {
            continue;
        }
        const auto place = static_cast<std::size_t>(earlier.data() - text.data());
        const std::size_t begin = place + earlier.size();
        const std::size_t end =
            std::max(begin, static_cast<std::size_t>(later.data() - text.data()));
        // Characters are the bytes that start one (not 10xxxxxx).
        const detail::ByteTally tally = detail::tallyBytes(text.data() + begin, text.data() + end);
        DensityPoint point;
        point.row = row;
        point.entry = place;
        point.begin = begin;
        point.end = end;
        point.characters =
            static_cast<std::int64_t>(tally.starts - tally.lineFeeds - tally.returns);
        point.seconds = static_cast<std::int32_t>(seconds);
        point.cps = static_cast<double>(point.characters) / static_cast<double>(seconds);
        if (point.cps > limits.maxCps) {
            point.mark = DensityMark::Dense;
        } else if (seconds >= limits.minSeconds && point.cps < limits.minCps) {
            point.mark = DensityMark::Gap;
        }
        visit(point);
    }
}

void addDensity(const CheckResult& result, const DensityLimits& limits, ExtraFindings& findings,
                std::size_t firstRow = 0, std::size_t endRow = static_cast<std::size_t>(-1)) {
    endRow = std::min(endRow, result.intervalRowCount());
    // At most one a row: memory reserved but never written costs nothing,
    // while growing copies what was found and touches fresh pages anew.
    findings.reserve(findings.size() + (endRow > firstRow ? endRow - firstRow : 0));
    const std::string tooDense = "больше " + formatLimit(limits.maxCps);
    const std::string tooSparse = "меньше " + formatLimit(limits.minCps);
    forEachDensityPoint(
        result, limits,
        [&](const DensityPoint& point) {
            if (point.mark == DensityMark::None) {
                return;
            }
            // One allocation a message, of its very size: a long text has a
            // hundred thousand.
            char characters[24];
            char seconds[24];
            const auto charactersEnd =
                std::to_chars(characters, characters + sizeof characters, point.characters).ptr;
            const auto secondsEnd =
                std::to_chars(seconds, seconds + sizeof seconds, point.seconds).ptr;
            std::string cps;  // short: no allocation
            appendCps(cps, point.characters, point.seconds);
            static constexpr std::string_view kFor = " симв. за ";
            static constexpr std::string_view kRate = " с: ";
            static constexpr std::string_view kPerSecond = " в секунду, ";
            const std::string& limit = point.mark == DensityMark::Dense ? tooDense : tooSparse;
            std::string message;
            message.reserve(static_cast<std::size_t>(charactersEnd - characters) + kFor.size() +
                            static_cast<std::size_t>(secondsEnd - seconds) + kRate.size() +
                            cps.size() + kPerSecond.size() + limit.size());
            message.append(characters, charactersEnd);
            message += kFor;
            message.append(seconds, secondsEnd);
            message += kRate;
            message += cps;
            message += kPerSecond;
            message += limit;
            findings.push_back({ExtraKind::Density, point.entry, point.begin - point.entry, 1, 1, 0,
                                std::move(message)});
        },
        firstRow, endRow);
}

void addOtherForms(std::string_view text, const CheckOptions& options, EntryCursor entries,
                   ExtraFindings& findings) {
    const char chosen = separatorChar(options.separator);
    const auto isSeparator = [](char c) { return c == ':' || c == '.' || c == '-'; };
    const std::size_t n = text.size();
    std::size_t pos = 0;
    while (pos < n) {
        pos = static_cast<std::size_t>(detail::findDigit(text.data() + pos, text.data() + n) -
                                       text.data());
        if (pos == n) {
            break;
        }
        if (pos > 0 && isDigit(text[pos - 1])) {
            ++pos;
            continue;
        }
        // hh S mm S ss, hours of one or two digits.
        const std::size_t start = pos;
        std::size_t p = pos;
        while (p < n && isDigit(text[p]) && p - start < 3) {
            ++p;
        }
        const std::size_t hourDigits = p - start;
        const auto twoDigits = [&](std::size_t at) {
            return at + 2 <= n && isDigit(text[at]) && isDigit(text[at + 1]);
        };
        if (hourDigits > 2 || p + 6 > n || !isSeparator(text[p]) || !twoDigits(p + 1) ||
            !isSeparator(text[p + 3]) || !twoDigits(p + 4)) {
            pos = p;
            continue;
        }
        const char first = text[p];
        const char second = text[p + 3];
        std::size_t end = p + 6;
        if (end < n && isDigit(text[end])) {
            pos = end;  // a longer number: a date or an account, not a timecode
            continue;
        }
        // Milliseconds: , or . and three digits, no more.
        bool millis = false;
        if (end + 4 <= n && (text[end] == ',' || text[end] == '.') && isDigit(text[end + 1]) &&
            isDigit(text[end + 2]) && isDigit(text[end + 3]) &&
            (end + 4 == n || !isDigit(text[end + 4]))) {
            millis = true;
        }
        const bool entry = entries.holds(start);
        std::vector<std::string> forms;
        if (!entry && (first != chosen || second != chosen)) {
            forms.push_back(std::string("разделитель «") + (first != chosen ? first : second) +
                            "»");
        }
        if (!entry && hourDigits == 1) {
            forms.emplace_back("час одной цифрой");
        }
        if (millis) {
            forms.emplace_back("миллисекунды");
        }
        if (!forms.empty()) {
            const std::size_t length = end + (millis ? 4 : 0) - start;
            std::string message = "тайм-код в другой форме: ";
            message.append(text.substr(start, length));
            message += " (";
            for (std::size_t i = 0; i < forms.size(); ++i) {
                message += (i > 0 ? ", " : "") + forms[i];
            }
            message += ")";
            findings.push_back({ExtraKind::OtherForm, start, length, 1, 1, 0, std::move(message)});
        }
        pos = end;
    }
}

}  // namespace

ExtraFindings typoFindings(const CheckResult& result) {
    ExtraFindings findings;
    addTypos(result, findings);
    return findings;
}

std::vector<DensityPoint> densitySeries(const CheckResult& result, const DensityLimits& limits) {
    std::vector<DensityPoint> series;
    forEachDensityPoint(result, limits,
                        [&series](const DensityPoint& point) { series.push_back(point); });
    return series;
}

ExtraFindings densityFindings(const CheckResult& result, const DensityLimits& limits) {
    ExtraFindings findings;
    addDensity(result, limits, findings);
    return findings;
}

ExtraFindings otherFormFindings(std::string_view text, const CheckOptions& options,
                                const CheckResult* result) {
    ExtraFindings findings;
    addOtherForms(text, options,
                  result != nullptr && result->text().data() == text.data() ? EntryCursor(*result)
                                                                            : EntryCursor(),
                  findings);
    return findings;
}

ExtraFindings extraFindings(const CheckResult& result, const ExtraOptions& options) {
    // Density walks the whole text and makes the most findings: on a long
    // text each half of its rows runs on a thread of its own beside the
    // other checks, into a list of its own. (An exception there reaches the
    // caller through get().)
    struct DensityPart {
        std::size_t firstRow = 0;
        std::size_t endRow = static_cast<std::size_t>(-1);
        ExtraFindings findings;
        std::future<void> apart;
    };
    std::vector<DensityPart> density(options.density ? 1 : 0);
    if (options.density && result.text().size() >= kChecksApartFrom) {
        const std::size_t half = result.intervalRowCount() / 2;
        density.front().endRow = half;
        density.emplace_back().firstRow = half;
        for (DensityPart& part : density) {
            try {
                part.apart = std::async(std::launch::async, [&result, &options, &part] {
                    addDensity(result, options.limits, part.findings, part.firstRow, part.endRow);
                });
            } catch (const std::system_error&) {
                // No thread to be had: on this one.
            }
        }
    }
    // Each check finds in text order: the lists need only be merged.
    std::vector<ExtraFindings> lists;
    if (options.typo) {
        addTypos(result, lists.emplace_back());
    }
    if (options.otherForm) {
        addOtherForms(result.text(), result.options, EntryCursor(result), lists.emplace_back());
    }
    for (DensityPart& part : density) {
        if (part.apart.valid()) {
            part.apart.get();
        } else {
            addDensity(result, options.limits, part.findings, part.firstRow, part.endRow);
        }
        lists.push_back(std::move(part.findings));
    }
    return placeFindings(result.text(), lists);
}

}  // namespace tavrik
