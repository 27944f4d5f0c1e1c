// Texts shown to the user: stop messages, the seconds word and the rows of
// the summary panel.
#include <algorithm>
#include <cstdlib>

#include "rules.h"
#include "tavrik/engine.h"

namespace tavrik {

// An optional leading minus is dropped, and the rest must be all digits. An empty text, a lone "-"
// or any other character gives an empty word, so a caller has to be ready for a number with no
// unit after it.
std::string secondsWord(std::string_view number) {
    std::string_view digits = number;
    if (!digits.empty() && digits.front() == '-') {
        digits.remove_prefix(1);
    }
    if (digits.empty()) {
        return {};
    }
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return {};
        }
    }
    // Only the last two digits decide the form: 1, 21 and -101 take "секунды", while 11 and 111
    // end in eleven and take "секунд", as do 5 and 20.
    const bool endsInOne = digits.back() == '1';
    const bool endsInEleven = digits.size() >= 2 && digits[digits.size() - 2] == '1';
    return endsInOne && !endsInEleven ? "секунды" : "секунд";
}

// The entry is quoted in square brackets exactly as it was passed in, and the limit is worked out
// from `fps`, so the message follows the frame rate of the check.
std::string frameNumberMessage(std::string_view entry, std::int32_t fps) {
    std::string message = "Номер кадра не может быть более ";
    message += std::to_string(detail::rules::frameLimit(fps));
    message += " [";
    message.append(entry);
    message += ']';
    return message;
}

std::string timeErrorMessage(std::string_view text) {
    std::string message = "'";
    message.append(text);
    message += "' is not a valid time";
    return message;
}

// Works on a copy of the stop text, so `result` keeps its colons. With the colon as the chosen
// separator the replacement changes nothing. stopMessage() does not come through here: it quotes
// the stop text with colons, through timeErrorMessage().
std::string invalidTimeMessage(const CheckResult& result) {
    // The rule reads colons; the user wrote the separator they chose.
    std::string written = result.stopText;
    std::replace(written.begin(), written.end(), separatorChar(Separator::Colon),
                 separatorChar(result.options.separator));
    return "«" + written + "» — недопустимое время";
}

std::string stopMessage(const CheckResult& result) {
    switch (result.outcome) {
        case Outcome::Completed:
            return {};
        case Outcome::TooFewTimecodes:
            return std::string(kNoTimecodesMessage);
        case Outcome::FrameNumber:
            return frameNumberMessage(result.stopText, result.options.fps);
        case Outcome::InvalidTime:
            return timeErrorMessage(result.stopText);
    }
    // Reached only by a value outside the listed outcomes. The switch has no default, which lets a
    // compiler warn when a new outcome is not handled.
    return {};
}

namespace {

// Indexed by SummaryRowIndex, so the order here must match those constants. The last entry stays
// empty because startCaption() answers for that row before it reads the table.
constexpr std::string_view kStartCaptions[kSummaryRowCount] = {
    "Ошибочных тайм-кодов: ",
    "Ошибочных таймов: ",
    "Лишних пробелов\r\nв конце абзацев: ",
    "Лишних двойных пробелов: ",
    "Разница в открывающих \r\nи закрывающих кавычках: ",
    "Разница в открывающих \r\nи закрывающих скобках: ",
    {},  // noEndMarkCaption()
};

// "Абзацев не заканчивающихся на логические (".", "!", "?", "…", ")"):",
// broken after "на", naming the end marks of the rule.
std::string_view noEndMarkCaption() {
    // Built on the first call and kept until the program ends, which is what makes it valid to
    // return a view of it. Initialization of a local static is thread-safe.
    static const std::string caption = [] {
        std::string text = "Абзацев не заканчивающихся на \r\nлогические (";
        for (const std::string_view mark : detail::rules::kEndMarks) {
            // The comma goes in front of every mark that differs from the first, so this relies on
            // the marks being distinct.
            if (mark != detail::rules::kEndMarks[0]) {
                text += ", ";
            }
            text += '"';
            text += mark;
            text += '"';
        }
        text += "):";
        return text;
    }();
    return caption;
}

// One balance row: the surplus side names the caption, equal counts keep
// the caption the panel starts with.
SummaryRow balanceRow(std::int64_t opening, std::int64_t closing, SummaryRowIndex index,
                      const char* openingCaption, const char* closingCaption) {
    SummaryRow row;
    if (opening < closing) {
        row.caption = closingCaption;
    } else if (opening > closing) {
        row.caption = openingCaption;
    } else {
        row.caption = startCaption(index);
    }
    // The smaller count is subtracted from the larger, so the number is never negative and the
    // caption alone tells the direction: 5 opening and 3 closing give the opening caption, "2" and
    // red. Only totals are compared, so equal counts give "0" and no red whatever the order of the
    // marks in the text.
    row.number = std::to_string(opening > closing ? opening - closing : closing - opening);
    row.red = opening != closing;
    return row;
}

SummaryRow countRow(SummaryRowIndex index, std::int64_t count) {
    return SummaryRow{std::string(startCaption(index)), std::to_string(count), count != 0};
}

}  // namespace

std::string_view startCaption(std::size_t row) {
    // This test has to come before the table lookup, whose entry for this row is empty. A row past
    // the end gets an empty caption.
    if (row == kSummaryNoEndMark) {
        return noEndMarkCaption();
    }
    return row < kSummaryRowCount ? kStartCaptions[row] : std::string_view();
}

std::array<SummaryRow, kSummaryRowCount> summarize(const CheckResult& result) {
    std::array<SummaryRow, kSummaryRowCount> rows;
    rows[kSummaryBackward] = countRow(kSummaryBackward, result.backwardCount);
    // This row is filled by hand because its caption changes with the result: the start caption
    // while nothing is too long, otherwise one that names the threshold.
    SummaryRow& longRow = rows[kSummaryLong];
    longRow.number = std::to_string(result.longCount);
    longRow.red = result.longCount > 0;
    if (longRow.red) {
        const std::string n = std::to_string(result.options.threshold);
        // The same digits are printed and passed to secondsWord(), so number and word agree: a
        // threshold of 21 ends in "21 секунды", one of 5 in "5 секунд".
        longRow.caption = "Интервалов более \r\n" + n + " " + secondsWord(n);
    } else {
        longRow.caption = startCaption(kSummaryLong);
    }
    rows[kSummarySpaceAtEnd] = countRow(kSummarySpaceAtEnd, result.scan.spaceBeforeBreak);
    rows[kSummaryDoubleSpace] = countRow(kSummaryDoubleSpace, result.scan.doubleSpace);
    rows[kSummaryQuotes] = balanceRow(result.scan.openQuote, result.scan.closeQuote, kSummaryQuotes,
                                      "Открывающих кавычек в \r\nтексте больше на: ",
                                      "Закрывающих кавычек в \r\nтексте больше на: ");
    rows[kSummaryBrackets] =
        balanceRow(result.scan.openBracket, result.scan.closeBracket, kSummaryBrackets,
                   "Открывающих скобок в \r\nтексте больше на: ",
                   "Закрывающих скобок в \r\nтексте больше на: ");
    rows[kSummaryNoEndMark] = countRow(kSummaryNoEndMark, result.scan.noEndMark);
    return rows;
}

bool isClean(const CheckResult& result) {
    // A check that stopped early is not clean, even if none of its rows would be red.
    if (!result.completed()) {
        return false;
    }
    const auto rows = summarize(result);
    // Reads the red flags of the finished rows instead of testing the counts again, so the answer
    // cannot differ from what the panel shows.
    return std::none_of(rows.begin(), rows.end(), [](const SummaryRow& row) { return row.red; });
}

}  // namespace tavrik
