/*
 * Builds strings afresh from the shared check result on each call: text() joins lines(), which
 * asks line() for each index below lineCount(). Without a result the count is 0, so both come out
 * empty.
 */
#include "TimecodeList.h"

#include <utility>

namespace tavrik::app {

TimecodeList::TimecodeList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Memo1"));
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void TimecodeList::setTimecodes(std::shared_ptr<const CheckResult> result) {
    result_ = std::move(result);
}

void TimecodeList::clear() {
    result_.reset();
}

qsizetype TimecodeList::lineCount() const {
    return result_ ? static_cast<qsizetype>(result_->timecodeCount()) : 0;
}

// Needs a result to be set and an index from 0 to lineCount() - 1, as the loop in lines() ensures.
QString TimecodeList::line(qsizetype index) const {
    const std::string_view entry = result_->timecode(static_cast<std::size_t>(index));
    return QString::fromUtf8(entry.data(), static_cast<qsizetype>(entry.size()));
}

QStringList TimecodeList::lines() const {
    QStringList all;
    all.reserve(lineCount());
    for (qsizetype i = 0; i < lineCount(); ++i) {
        all.append(line(i));
    }
    return all;
}

QString TimecodeList::text() const {
    return lines().join(QLatin1Char('\n'));
}

}  // namespace tavrik::app
