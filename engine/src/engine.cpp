// runCheck(): the stages of one check in their order.
#include "tavrik/engine.h"
#include "extract.h"
#include "rows.h"
#include "rules.h"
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
// The rows of unpaired closing marks: kept by the pass, or found again when
// there were too many to keep on the chance that they are needed.
detail::LocatorRows closingRows(std::string_view text, detail::PairTracker& tracker,
                                detail::MarkKind kind) {
    if (auto rows = tracker.closingRows()) {
        return std::move(*rows);
    }
    return detail::locateUnpaired(text, kind, false);
}

CheckResult check(std::string_view text, const CheckOptions& options,
                  const ProgressCallback& progress, TextArrival* arrival = nullptr) {
    CheckResult result;
    result.options = options;
    result.setText(text, nullptr);
    auto rows = std::make_shared<detail::RowStore>();
    const char separator = separatorChar(options.separator);
    const int groups = options.frameNumbers ? 4 : 3;

    // One pass reads the main pattern's timecodes with their values and
    // everything the typography stages need; the stages below only decide.
    report(progress, 20);
    detail::PassOptions passOptions;
    passOptions.separator = separator;
    passOptions.groups = groups;
    passOptions.fps = options.fps;
    if (options.placesAhead) {
        rows->places = std::make_unique<detail::PlaceIndex>(text.size());
        passOptions.places = rows->places.get();
    }
    passOptions.arrival = arrival;
    detail::PassOutput pass(text);
    detail::runPass(text, passOptions, *rows, pass);
    // The pass has read the text to its end: it is all there for the stages
    // below.
    rows->mainCount = rows->timecodePlaces.size();
    rows->mainLength = static_cast<std::size_t>(groups) * 3 - 1;
    const bool fallback = rows->mainCount <= 1;
    if (fallback) {
        report(progress, 20);
        detail::findTimecodes(text, separator, 2, rows->timecodePlaces);
    }
    result.setRows(rows);
    const std::size_t count = rows->timecodePlaces.size();
    // A stopped check leaves no rows behind.
    const auto stop = [&](Outcome outcome) {
        result.outcome = outcome;
        rows->noEndMarkPlaces = {};
        result.values.clear();
        result.values.shrink_to_fit();
        return result;
    };
    if (count < 2) {
        return stop(Outcome::TooFewTimecodes);
    }
    report(progress, 40);

    // Every entry is tested, the last one included.
    if (options.frameNumbers) {
        std::optional<std::size_t> above24 = pass.frameAbove24;
        for (std::size_t i = 0; fallback && !above24 && i < count; ++i) {
            if (detail::rules::frameNumberTooHigh(detail::trimmed(result.timecode(i)),
                                                  options.fps)) {
                above24 = i;
            }
        }
        if (above24) {
            result.stopText = std::string(detail::trimmed(result.timecode(*above24)));
            result.stopEntry = above24;
            return stop(Outcome::FrameNumber);
        }
    }
    report(progress, 60);

    // Each entry is converted once; the first one that the time rule rejects
    // stops the check and leaves no rows and no counts behind. The pass
    // converted the main pattern's entries, all but those the time rule has
    // to decide.
    std::string storage;
    std::string_view rejected;
    const auto convert = [&](std::size_t i) {
        const auto seconds = detail::entrySeconds(result.timecode(i), options, storage, rejected);
        if (!seconds) {
            result.stopText = std::string(rejected);
            result.stopEntry = i;
        }
        return seconds;
    };
    if (fallback) {
        result.values.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            const auto seconds = convert(i);
            if (!seconds) {
                return stop(Outcome::InvalidTime);
            }
            result.values.push_back(*seconds);
        }
    } else {
        result.values = std::move(pass.values);
        for (const std::size_t i : pass.general) {
            const auto seconds = convert(i);
            if (!seconds) {
                return stop(Outcome::InvalidTime);
            }
            result.values[i] = *seconds;
        }
    }
    for (std::size_t r = 0; r + 1 < result.values.size(); ++r) {
        const std::int64_t difference = intervalDifference(result.values[r], result.values[r + 1]);
        result.backwardCount += isBackward(difference) ? 1 : 0;
        result.longCount += isLong(difference, options.threshold) ? 1 : 0;
    }
    report(progress, 80);

    result.scan = pass.counts;
    report(progress, 90);

    // The four balance comparisons, in the order the summary runs them.
    const ScanCounts& scan = result.scan;
    using detail::MarkKind;
    if (scan.openBracket < scan.closeBracket) {
        rows->locators.push_back(closingRows(text, pass.brackets, MarkKind::Bracket));
    }
    if (scan.openQuote < scan.closeQuote) {
        rows->locators.push_back(closingRows(text, pass.quotes, MarkKind::Quote));
    }
    if (scan.openBracket > scan.closeBracket) {
        rows->locators.push_back(pass.brackets.openingRows());
    }
    if (scan.openQuote > scan.closeQuote) {
        rows->locators.push_back(pass.quotes.openingRows());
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

CheckResult runCheckOnView(std::string_view text, const CheckOptions& options,
                           const ProgressCallback& progress, TextArrival& arrival) {
    CheckResult result = check(text, options, progress, &arrival);
    result.setText(text, nullptr);
    return result;
}

}  // namespace tavrik
