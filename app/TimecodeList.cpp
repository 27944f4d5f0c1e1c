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
    return result_ ? static_cast<qsizetype>(result_->timecodes.size()) : 0;
}

QString TimecodeList::line(qsizetype index) const {
    return QString::fromStdString(result_->timecodes.at(static_cast<std::size_t>(index)));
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
