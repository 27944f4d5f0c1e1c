// The window's commands on the findings of a check, each a key and an item
// of the results table's popup menu:
//   "Сохранить отчёт…"    Ctrl+Shift+R  the report of the check as HTML, CSV,
//                                       XLSX or PDF, by the type chosen in the
//                                       save dialog;
//   "Следующая находка"   F8            the next row of the table, navigated to;
//   "Предыдущая находка"  Shift+F8      the previous one.
// The keys work from anywhere in the window (the editor or the table) and
// leave the focus where it is. In input mode the commands are off.
#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "ExtraFinding.h"
#include "tavrik/accepted.h"
#include "tavrik/engine.h"

class QAction;
class QWidget;

namespace tavrik::ui {
class ResultsTable;
}

namespace tavrik::app {

class ReportCommands : public QObject {
    Q_OBJECT
  public:
    // Adds the actions to `window`, whose keys they then are.
    explicit ReportCommands(QWidget* window);

    // The table the walk moves in (each reset builds a new one).
    void setTable(ui::ResultsTable* table);
    // The check whose report is saved, with the options it ran with, the
    // file the text came from (empty for a pasted text) and when it ran (its
    // report's "Дата проверки", however much later it is saved); turns the
    // commands on.
    void setCheck(std::shared_ptr<const CheckResult> result, const CheckOptions& options,
                  bool highlightLong, const QString& documentPath = {},
                  const QDateTime& checkedAt = QDateTime::currentDateTime());
    // Back to input mode: no check, commands off.
    void clear();

    // The actions in the order of the popup menu.
    QList<QAction*> actions() const;
    QAction* saveReportAction() const { return saveReport_; }
    QAction* nextFindingAction() const { return next_; }
    QAction* previousFindingAction() const { return previous_; }

    // "Сохранить отчёт…": the save dialog, then the file. An error is shown
    // in the error box; the target file is then left as it was. After an
    // edit of the text (setStale) it first asks whether to check again:
    // "Да" emits checkAgainFirst instead of saving, "Нет" saves the report
    // of the check shown, "Отмена" does nothing.
    void saveReport();
    void setStale(bool stale) { stale_ = stale; }
    // Findings of other kinds that the report lists beside the check's
    // (the timecodes past a recording's end, the misspelt words); cleared by the next check.
    void setExtraFindings(reports::ExtraFindings extras) { extras_ = std::move(extras); }
    const reports::ExtraFindings& extraFindings() const { return extras_; }
    // The editor's accepted findings, listed apart in the reports.
    void setAccepted(const AcceptedList* accepted) { accepted_ = accepted; }

  signals:
    // The user wants the text checked again before its report is saved.
    void checkAgainFirst();

  private:
    void step(int delta);

    QWidget* window_;
    QAction* saveReport_ = nullptr;
    QAction* next_ = nullptr;
    QAction* previous_ = nullptr;
    ui::ResultsTable* table_ = nullptr;
    std::shared_ptr<const CheckResult> result_;
    CheckOptions options_;
    bool highlightLong_ = false;
    QString documentPath_;
    QDateTime checkedAt_;
    reports::ExtraFindings extras_;
    const AcceptedList* accepted_ = nullptr;
    QString lastPath_;
    QString lastFilter_;
    bool stale_ = false;
};

}  // namespace tavrik::app
