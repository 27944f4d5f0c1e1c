// runCheck(): the stages of one check in their order.
#include "tavrik/engine.h"
#include "extract.h"
#include "rows.h"
#include "scan.h"
#include "timecode.h"

namespace tavrik {

namespace {

void report(const ProgressCallback& progress, int percent) {
    if (progress) {
        progress(percent);
    }
}

// The frame number of an entry: its last two characters as a decimal number.
bool frameNumberAbove24(std::string_view entry) {
    if (entry.size() < 2) {
        return false;
    }
    const char tens = entry[entry.size() - 2];
    const char units = entry[entry.size() - 1];
    if (tens < '0' || tens > '9' || units < '0' || units > '9') {
        return false;
    }
    return (tens - '0') * 10 + (units - '0') > 24;
}

CheckResult check(std::string_view text, const CheckOptions& options,
                  const ProgressCallback& progress) {
    CheckResult result;
    result.options = options;
    result.setText(text, nullptr);
    auto rows = std::make_shared<detail::RowStore>();
    const char separator = separatorChar(options.separator);
    const int groups = options.frameNumbers ? 4 : 3;

    report(progress, 20);
    detail::findTimecodes(text, separator, groups, rows->timecodePlaces);
    rows->mainCount = rows->timecodePlaces.size();
    rows->mainLength = static_cast<std::size_t>(groups) * 3 - 1;
    if (rows->mainCount <= 1) {
        report(progress, 20);
        detail::findTimecodes(text, separator, 2, rows->timecodePlaces);
    }
    result.setRows(rows);
    const std::size_t count = rows->timecodePlaces.size();
    if (count < 2) {
        result.outcome = Outcome::TooFewTimecodes;
        return result;
    }
    report(progress, 40);

    // Every entry is tested, the last one included.
    if (options.frameNumbers) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::string_view t = detail::trimmed(result.timecode(i));
            if (frameNumberAbove24(t)) {
                result.outcome = Outcome::FrameNumber;
                result.stopText = std::string(t);
                result.stopEntry = i;
                return result;
            }
        }
    }
    report(progress, 60);

    // Each entry is converted once; the first one that the time rule rejects
    // stops the check and leaves no rows and no counts behind.
    result.values.reserve(count);
    std::string storage;
    std::string_view rejected;
    for (std::size_t i = 0; i < count; ++i) {
        const auto seconds = detail::entrySeconds(result.timecode(i), options, storage, rejected);
        if (!seconds) {
            result.outcome = Outcome::InvalidTime;
            result.stopText = std::string(rejected);
            result.stopEntry = i;
            result.values.clear();
            result.values.shrink_to_fit();
            return result;
        }
        result.values.push_back(*seconds);
    }
    for (std::size_t r = 0; r + 1 < result.values.size(); ++r) {
        const std::int64_t difference =
            std::int64_t{result.values[r + 1]} - std::int64_t{result.values[r]};
        result.backwardCount += isBackward(difference) ? 1 : 0;
        result.longCount += isLong(difference, options.threshold) ? 1 : 0;
    }
    report(progress, 80);

    result.scan = detail::scanParagraphs(text, rows->noEndMarkPlaces);
    report(progress, 90);

    // The four balance comparisons, in the order the summary runs them.
    const ScanCounts& scan = result.scan;
    using detail::MarkKind;
    if (scan.openBracket < scan.closeBracket) {
        rows->locators.push_back(detail::locateUnpaired(text, MarkKind::Bracket, false));
    }
    if (scan.openQuote < scan.closeQuote) {
        rows->locators.push_back(detail::locateUnpaired(text, MarkKind::Quote, false));
    }
    if (scan.openBracket > scan.closeBracket) {
        rows->locators.push_back(detail::locateUnpaired(text, MarkKind::Bracket, true));
    }
    if (scan.openQuote > scan.closeQuote) {
        rows->locators.push_back(detail::locateUnpaired(text, MarkKind::Quote, true));
    }
    result.outcome = Outcome::Completed;
    return result;
}

}  // namespace

CheckResult runCheck(std::string_view text, const CheckOptions& options,
                     const ProgressCallback& progress) {
    return runCheck(std::make_shared<const std::string>(text), options, progress);
}

CheckResult runCheck(std::shared_ptr<const std::string> text, const CheckOptions& options,
                     const ProgressCallback& progress) {
    const std::string_view view = text ? std::string_view(*text) : std::string_view();
    CheckResult result = check(view, options, progress);
    result.setText(view, std::move(text));
    return result;
}

CheckResult runCheckOnView(std::string_view text, const CheckOptions& options,
                           const ProgressCallback& progress) {
    CheckResult result = check(text, options, progress);
    result.setText(text, nullptr);
    return result;
}

}  // namespace tavrik
