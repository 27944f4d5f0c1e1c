// Form1: the program's one window.
//
// How the pieces meet:
//   CommandPanel ("Panel1")   the command strip: Button2/Button3 and the check
//                             options; TForm1 reads the options from it.
//   SourceEditor ("memo2")    the text under check, between the splitters.
//   ResultsPanel ("Panel2")   the results table ("StringGrid1") and the summary,
//                             right of the editor, shown in results mode only.
//   StatusBar ("StatusBar1")  hint panel 0 (with ProgressBar1 over it) and the
//                             character counts in panels 1 and 2.
//   HintRouter                ApplicationEvents1: hints under the pointer -> panel 0.
//   CharCounter               memo2's changes -> counts -> panels 1 and 2.
//   DocumentCommands          open, save, check again in place, the title and
//                             the unsaved-changes question.
//   FixCommands               "Исправить…": the corrections previewed and applied.
//   CheckCommands             "Проверки…": the further checks, their findings in
//                             the reports and their count in panel 0.
//   DensityCommands           "Плотность…": the density view of the last check.
//   ReportCommands            the report to save and the walk from finding to
//                             finding (F8), keys of the window and items of the
//                             table's popup menu.
//   PlayerCommands            the recording: its player window and the keys
//                             that play a timecode's moment.
//
// Data flows one way: Button2Click takes a copy of the editor's text and the
// options, runs the engine (tavrik::runCheck) once on a worker thread, and the
// window's thread hands the result to the table and the summary; a stop is
// told in a message box instead. While the check runs the window repaints,
// the progress bar shows the stages, Button2 takes no press and the editor is
// read-only, so the text the check's marks point into cannot change. Navigation runs
// back from the table to the editor (ResultsTable::navigateRequested ->
// navigateToText). The handlers keep their designer names; each one catches
// every error, shows it in the error box and lets the program go on.
#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ExtraFinding.h"
#include "tavrik/engine.h"

class QSplitter;
class QThread;

namespace tavrik {
class CharCounter;
struct SignCounts;
namespace ui {
class ResultsPanel;
class ResultsTable;
}  // namespace ui
}  // namespace tavrik

namespace tavrik::app {

class CheckCommands;
class CommandPanel;
class DensityCommands;
class DocumentCommands;
class FixCommands;
class HintRouter;
class PlayerCommands;
class ReportCommands;
class AcceptedCommands;
class SourceEditor;
class SpellingUnderliner;
class StatusBar;
class TimecodeList;

class TForm1 : public QWidget {
    Q_OBJECT
  public:
    static inline const QString kPlaceholder = QStringLiteral("Вставьте сюда текст документа.");
    static inline const QString kStaleHint =
        QStringLiteral("Текст изменён после проверки — F5 проверит снова");

    // `settingsPath` is the settings file to read now and write at the end;
    // empty means Settings.ini beside the executable.
    explicit TForm1(const QString& settingsPath = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    // The engine call; replaceable so that tests can watch what a check is
    // given. It runs on the check's worker thread and must not touch widgets.
    // The text is the check's own snapshot, handed over: a result may keep
    // it instead of a copy.
    using CheckRunner =
        std::function<CheckResult(std::shared_ptr<const std::string> text,
                                  const CheckOptions& options, const ProgressCallback& progress)>;
    void setCheckRunner(CheckRunner runner);

    // ---- handlers ----
    void FormDestroy();             // writes the settings; runs once (close or destruction)
    void Button2Click();            // the check
    void Button3Click();            // "Заново": the unsaved-changes question, then the reset
    void checkAgain();              // F5: results mode, the text checked again in place
    void resetToInputMode();        // the reset itself, without a question
    void leaveResultsMode();        // the reset's results part: the text stays as it is
    void CheckBox3Click();          // applies word wrap to the editor
    void RzNumericEdit1KeyPress();  // Enter in the threshold: focus to Button2
    void ApplicationEvents1Hint(const QString& hint);

    // ---- state ----
    bool inResultsMode() const;
    bool checkRunning() const { return checkRunning_; }
    // The text has changed since the results shown were checked.
    bool resultsStale() const { return stale_; }
    // The check counters (also the "Tag" properties of Form1 and Button1).
    // The result shown, while the text is still the one it was checked on
    // (results mode, not stale); null otherwise.
    std::shared_ptr<const CheckResult> checkedResult() const;
    std::int64_t backwardCount() const { return backwardCount_; }
    std::int64_t longCount() const { return longCount_; }
    const QString& settingsPath() const { return settingsPath_; }

    SourceEditor* editor() const { return memo2_; }
    DocumentCommands* documents() const { return documents_; }
    CommandPanel* commandPanel() const { return panel1_; }
    ui::ResultsPanel* resultsPanel() const { return panel2_; }
    ui::ResultsTable* resultsTable() const;
    StatusBar* statusBar() const { return statusBar_; }
    TimecodeList* timecodeList() const { return memo1_; }  // "Memo1"
    ReportCommands* reportCommands() const { return reportCommands_; }
    AcceptedCommands* acceptedCommands() const { return accepted_; }
    PlayerCommands* playerCommands() const { return player_; }
    FixCommands* fixCommands() const { return fixCommands_; }
    SpellingUnderliner* spelling() const { return spelling_; }
    CheckCommands* checkCommands() const { return checkCommands_; }
    DensityCommands* densityCommands() const { return densityCommands_; }

  signals:
    // A check has ended: its results are shown, or its stop has been told.
    void checkFinished();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    struct CheckJob;
    void buildLayout();
    void wire();
    void chainFocusOrder();
    void FormCreate();
    void loadSettings();
    // The worker has ended: its result goes to the window.
    void checkDone();
    // The turn after the table and the summary are filled: results mode, the
    // jump to the first backward timecode, then checkFinished.
    void jumpAfterCheck();
    // The check body for a result past extraction: a stop or the results.
    void Button1Click(const std::shared_ptr<const CheckResult>& result, const CheckOptions& options,
                      bool highlightLong);
    void showResults(const std::shared_ptr<const CheckResult>& result, const CheckOptions& options,
                     bool highlightLong);
    // The entry whose time was rejected, marked red at its place.
    void markStopEntry(const CheckResult& result);
    void discardCheck();
    // The reset's part that is about the results: table, mode, list, counters.
    void resetResults();
    void switchToResultsMode();
    void settleLayout();
    void endStoppedCheck();
    void setProgress(int percent);
    void setCounters(std::int64_t backward, std::int64_t longIntervals);
    void connectTable(ui::ResultsTable* table);
    void showCounts(const SignCounts& counts);
    void setStale(bool stale);
    // Runs a handler body; an error is shown in the error box and the program goes on.
    void guarded(const std::function<void()>& body);

    QString settingsPath_;
    CheckRunner runner_;

    CommandPanel* panel1_ = nullptr;
    QSplitter* splitter2_ = nullptr;  // Panel1 above, the middle region below
    QSplitter* splitter1_ = nullptr;  // the editor left, Panel2 right
    SourceEditor* memo2_ = nullptr;
    ui::ResultsPanel* panel2_ = nullptr;
    StatusBar* statusBar_ = nullptr;
    TimecodeList* memo1_ = nullptr;
    HintRouter* hints_ = nullptr;
    CharCounter* counter_ = nullptr;
    DocumentCommands* documents_ = nullptr;
    ReportCommands* reportCommands_ = nullptr;
    AcceptedCommands* accepted_ = nullptr;
    PlayerCommands* player_ = nullptr;
    FixCommands* fixCommands_ = nullptr;
    SpellingUnderliner* spelling_ = nullptr;
    CheckCommands* checkCommands_ = nullptr;
    DensityCommands* densityCommands_ = nullptr;

    std::int64_t backwardCount_ = 0;
    std::int64_t longCount_ = 0;
    bool checkRunning_ = false;
    bool stale_ = false;
    bool resultsWaiting_ = false;  // filled by showResults, not yet shown
    QThread* worker_ = nullptr;    // the running check's thread
    std::shared_ptr<CheckJob> job_;
    std::shared_ptr<const CheckResult> shown_;  // the result in the table, if any
    // The misspelt words of the check being shown, when "Орфография" was on.
    std::optional<reports::ExtraFindings> misspelt_;
    bool closed_ = false;
    bool panel2Placed_ = false;
    bool settingsWritten_ = false;
    // The position read from Settings.ini, and where the window was put for
    // it (see loadSettings()).
    QPoint readPlace_;
    QPoint placedAt_;
};

}  // namespace tavrik::app
