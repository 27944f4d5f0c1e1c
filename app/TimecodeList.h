// Memo1: the timecode list of the last check, one timecode per line. It is
// never shown. It shares the engine's result rather than copying 100 000
// lines into a text widget: filling and clearing it cost nothing.
#pragma once

#include <QStringList>
#include <QWidget>
#include <memory>

#include "tavrik/engine.h"

namespace tavrik::app {

class TimecodeList : public QWidget {
    Q_OBJECT
  public:
    explicit TimecodeList(QWidget* parent = nullptr);

    void setTimecodes(std::shared_ptr<const CheckResult> result);
    void clear();

    qsizetype lineCount() const;
    QString line(qsizetype index) const;
    QStringList lines() const;
    QString text() const;  // the lines joined by '\n'

  private:
    std::shared_ptr<const CheckResult> result_;
};

}  // namespace tavrik::app
