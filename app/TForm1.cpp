#include "TForm1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <iterator>
#include <memory>
#include <thread>
#include <utility>

#include "AcceptedCommands.h"
#include "CharCounter.h"
#include "CheckCommands.h"
#include "CommandPanel.h"
#include "DensityCommands.h"
#include "DocumentCommands.h"
#include "EditorHighlights.h"
#include "EditorText.h"
#include "FixCommands.h"
#include "HintRouter.h"
#include "IntegerEdit.h"
#include "MessageBoxes.h"
#include "PastEndFindings.h"
#include "PlayerCommands.h"
#include "ReportCommands.h"
#include "ResultsModel.h"
#include "ResultsPanel.h"
#include "ResultsTable.h"
#include "Settings.h"
#include "SourceEditor.h"
#include "Speller.h"
#include "SpellingFindings.h"
#include "SpellingUnderliner.h"
#include "StatusBar.h"
#include "TimecodeList.h"
#include "WindowPlacement.h"

namespace tavrik::app {

namespace {

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Clears a flag when the scope ends, however it ends.
class FlagGuard {
  public:
    explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagGuard() { flag_ = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

  private:
    bool& flag_;
};

}  // namespace

// What a check's worker is given and what it leaves. The worker writes the
// result fields; the window's thread reads them after the thread has ended.
struct TForm1::CheckJob {
    QString rawText;  // the editor's text when the check started
    CheckOptions options;
    bool highlightLong = true;
    std::shared_ptr<const CheckResult> result;
    std::string error;  // an error the engine call threw
    // With "Орфография" on: the speller, and the misspelt words it found.
    std::shared_ptr<spelling::Speller> speller;
    reports::ExtraFindings misspelt;
};

TForm1::TForm1(const QString& settingsPath, QWidget* parent)
    : QWidget(parent),
      runner_([](std::shared_ptr<const std::string> text, const CheckOptions& options,
                 const ProgressCallback& progress) {
          return runCheck(std::move(text), options, progress);
      }) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tavrik"));
    setMinimumSize(kMinimumWindowWidth, kMinimumWindowHeight);
    move(0, 0);
    resize(kDefaultWindowWidth, kDefaultWindowHeight);

    buildLayout();
    wire();
    chainFocusOrder();

    guarded([&] { settingsPath_ = settingsPath.isEmpty() ? settingsFilePath() : settingsPath; });
    spelling_ = new SpellingUnderliner(*memo2_, settingsPath_, this);
    connect(spelling_, &SpellingUnderliner::dictionaryNotWritten, this,
            [this](const QString& message) { showErrorBox(this, message); });
    FormCreate();
}

TForm1::~TForm1() {
    FormDestroy();
    if (worker_ != nullptr) {
        // A check still running at the end: let it finish, drop its result.
        disconnect(worker_, nullptr, this, nullptr);
        worker_->wait();
        delete worker_;
        worker_ = nullptr;
    }
}

void TForm1::setCheckRunner(CheckRunner runner) {
    runner_ = std::move(runner);
}

ui::ResultsTable* TForm1::resultsTable() const {
    return panel2_->table();
}

bool TForm1::inResultsMode() const {
    return !panel2_->isHidden();
}

void TForm1::buildLayout() {
    panel1_ = new CommandPanel;
    panel1_->setMinimumHeight(16);
    memo2_ = new SourceEditor;
    panel2_ = new ui::ResultsPanel;
    if (panel2_->objectName().isEmpty()) {
        panel2_->setObjectName(QStringLiteral("Panel2"));
    }
    panel2_->setMinimumWidth(60);
    panel2_->hide();

    splitter1_ = new QSplitter(Qt::Horizontal);
    splitter1_->setObjectName(QStringLiteral("Splitter1"));
    splitter1_->setHandleWidth(3);
    splitter1_->setChildrenCollapsible(false);
    splitter1_->addWidget(memo2_);
    splitter1_->addWidget(panel2_);
    splitter1_->setStretchFactor(0, 1);
    splitter1_->setStretchFactor(1, 0);

    splitter2_ = new QSplitter(Qt::Vertical);
    splitter2_->setObjectName(QStringLiteral("Splitter2"));
    splitter2_->setHandleWidth(3);
    splitter2_->setChildrenCollapsible(false);
    splitter2_->addWidget(panel1_);
    splitter2_->addWidget(splitter1_);
    splitter2_->setStretchFactor(0, 0);
    splitter2_->setStretchFactor(1, 1);
    splitter2_->setSizes({CommandPanel::kHeight, kDefaultWindowHeight - CommandPanel::kHeight});

    statusBar_ = new StatusBar;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(splitter2_, 1);
    layout->addWidget(statusBar_);

    // The timecode list of a check: never shown.
    memo1_ = new TimecodeList(this);

    hints_ = new HintRouter(this);
    counter_ = new CharCounter(memo2_, this);
    documents_ = new DocumentCommands(*this, *memo2_);
    player_ = new PlayerCommands(*this, *memo2_, [this] { return panel1_->options(); });
    fixCommands_ = new FixCommands(*this, *memo2_);
    checkCommands_ = new CheckCommands(*this, [this] { return settingsPath_; });
    // The choices hold from the next check on (F5 after a check).
    connect(checkCommands_, &CheckCommands::changed, this,
            [this] { panel1_->setFrameRate(checkCommands_->frameRate()); });
    densityCommands_ =
        new DensityCommands(*this, *memo2_, [this] { return checkCommands_->checks().limits; });
    memo2_->setMenuCommands(
        QList<QAction*>{documents_->openAction(), documents_->openInEncodingAction(),
                        documents_->saveAction(), documents_->saveAsAction(),
                        documents_->saveCorrectionsAction(), documents_->checkAgainAction(),
                        fixCommands_->fixAction(), checkCommands_->checksAction(),
                        densityCommands_->densityAction()} +
        player_->editorActions());
    reportCommands_ = new ReportCommands(this);
    accepted_ = new AcceptedCommands(*this);
    reportCommands_->setAccepted(&accepted_->list());
    connect(reportCommands_, &ReportCommands::checkAgainFirst, this, [this] {
        // The report of the new check once it is shown; a check that stops
        // leaves nothing to report.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(this, &TForm1::checkFinished, this, [this, once] {
            disconnect(*once);
            if (inResultsMode() && !stale_) {
                reportCommands_->saveReport();
            }
        });
        checkAgain();
        if (!checkRunning_) {
            disconnect(*once);
        }
    });
}

void TForm1::wire() {
    connect(panel1_->button2(), &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(panel1_->button3(), &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(panel1_->checkBox3(), &QCheckBox::toggled, this, &TForm1::CheckBox3Click);
    connect(panel1_->threshold(), &IntegerEdit::enterPressed, this,
            &TForm1::RzNumericEdit1KeyPress);
    connect(memo2_, &QPlainTextEdit::textChanged, this, [this] {
        guarded([this] { counter_->memo2Change(); });  // memo2Change
        if (inResultsMode() && !checkRunning_) {
            setStale(true);
        }
    });
    connect(counter_, &CharCounter::countsChanged, this, &TForm1::showCounts);
    connect(documents_, &DocumentCommands::fileChanged, player_, &PlayerCommands::setTextFile);
    connect(documents_, &DocumentCommands::saved, accepted_, &AcceptedCommands::saveBeside);
    connect(documents_, &DocumentCommands::fileChanged, accepted_, &AcceptedCommands::setDocument);
    connect(player_, &PlayerCommands::followMarkChanged, this,
            [this](const QTextCursor& paragraph) {
                auto& highlights = ui::EditorHighlights::of(*memo2_);
                if (paragraph.isNull()) {
                    highlights.clear(ui::EditorHighlights::Layer::Follow);
                    return;
                }
                QTextEdit::ExtraSelection selection;
                selection.cursor = paragraph;
                selection.cursor.clearSelection();
                selection.format.setBackground(PlayerCommands::kFollowBackground);
                selection.format.setProperty(QTextFormat::FullWidthSelection, true);
                highlights.set(ui::EditorHighlights::Layer::Follow, {selection});
            });
    connect(hints_, &HintRouter::hintChanged, this, &TForm1::ApplicationEvents1Hint);
}

void TForm1::chainFocusOrder() {
    // The editor, then the strip in its designed order; the results table is
    // chained after RadioButton3 whenever a reset builds it.
    QWidget* order[] = {memo2_,
                        panel1_->button3(),
                        panel1_->checkBox1(),
                        panel1_->checkBox3(),
                        panel1_->radioButton2(),
                        panel1_->radioButton1(),
                        panel1_->checkBox2(),
                        panel1_->threshold(),
                        panel1_->button2(),
                        panel1_->radioButton3()};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
}

void TForm1::FormCreate() {
    // Each step reports its own error; the window opens whatever happens.
    guarded([this] { loadSettings(); });
    guarded([this] { player_->loadSettings(settingsPath_); });
    guarded([this] { panel1_->setFrameRate(checkCommands_->frameRate()); });
    Button3Click();
}

void TForm1::loadSettings() {
    const WindowSettings settings = tavrik::readSettings(settingsPath_);
    panel1_->checkBox1()->setChecked(settings.frameNumbers);
    panel1_->checkBox3()->setChecked(settings.wrap);
    CheckBox3Click();
    panel1_->checkBox2()->setChecked(settings.highlightLong);
    panel1_->threshold()->setValue(settings.threshold);
    panel1_->setSeparator(settings.separator);
    // Cut to the screens there are now: a size beyond the screen cannot even
    // be given a back buffer, and a window off every screen cannot be reached.
    // The frame counts: a window of the screen's size whose frame adds a
    // title bar has its status bar below the screen's edge.
    const QRect frame = frameGeometry();
    const QRect inside = geometry();
    const QMargins margins =
        frame == inside
            ? kFrameEstimate
            : QMargins(inside.left() - frame.left(), inside.top() - frame.top(),
                       frame.right() - inside.right(), frame.bottom() - inside.bottom());
    const WindowPlace place = fitToScreens(
        QPoint(settings.x, settings.y), QSize(settings.width, settings.height),
        QSize(kMinimumWindowWidth, kMinimumWindowHeight), currentScreens(), 0, margins);
    move(place.position);
    resize(place.size);
    // While the window stays where it was put, the place read is the one
    // written back: a place fitted to today's screens (a second screen
    // unplugged) is not forced on the file, and a place near the limits of
    // an int, which Qt reports wrapped, comes back as it was.
    readPlace_ = QPoint(settings.x, settings.y);
    placedAt_ = place.position;
}

void TForm1::FormDestroy() {
    if (settingsWritten_ || settingsPath_.isEmpty()) {
        return;
    }
    settingsWritten_ = true;
    // The program is ending: the window goes first, then the file is written,
    // so that a failed write is told over no window that seems still alive.
    WindowSettings settings;
    try {
        settings.frameNumbers = panel1_->checkBox1()->isChecked();
        settings.wrap = panel1_->checkBox3()->isChecked();
        settings.highlightLong = panel1_->checkBox2()->isChecked();
        settings.threshold = panel1_->threshold()->value();
        settings.separator = panel1_->options().separator;
        const QPoint place = pos() == placedAt_ ? readPlace_ : pos();
        settings.x = place.x();
        settings.y = place.y();
        settings.height = height();
        settings.width = width();
        hide();
        tavrik::writeSettings(settingsPath_, settings);
        player_->saveSettings(settingsPath_);
        fixCommands_->writeSettings(settingsPath_);
        spelling_->writeSettings(settingsPath_);
        checkCommands_->writeSettings(settingsPath_);
    } catch (const std::exception& error) {
        showErrorBox(nullptr, QString::fromUtf8(error.what()));
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (!documents_->maySaveChanges()) {
        event->ignore();
        return;
    }
    // A check still running is dropped: its result finds no window to fill.
    closed_ = true;
    FormDestroy();
    event->accept();
}

void TForm1::Button2Click() {
    // A press while a check runs, or while its message box is open, is ignored.
    if (checkRunning_ || closed_) {
        return;
    }
    guarded([this] {
        auto job = std::make_shared<CheckJob>();
        // The options as they stand now hold for the whole check, and the
        // text is copied: the engine works on this snapshot.
        job->options = panel1_->options();
        job->highlightLong = panel1_->checkBox2()->isChecked();
        job->rawText = memo2_->document()->toRawText();
        if (spelling_->isEnabled()) {
            job->speller = spelling_->speller();
        }

        // The progress of the stages is handed to this thread; the worker is
        // waited for before the window goes, so `this` outlives every call.
        const ProgressCallback progress = [this](int percent) {
            QMetaObject::invokeMethod(
                this, [this, percent] { setProgress(percent); }, Qt::QueuedConnection);
        };
        QThread* worker = QThread::create([job, progress, runner = runner_] {
            try {
                // The result keeps this text for its findings: handed over,
                // not copied.
                auto text = std::make_shared<const std::string>(ui::editorCheckText(job->rawText));
                job->rawText = QString();
                // The misspelt words are found beside the check, on a
                // thread of their own; without suggestions, which cost the
                // dictionary tens of milliseconds a word.
                std::jthread words;
                if (job->speller != nullptr) {
                    words = std::jthread([job, text] {
                        try {
                            job->misspelt = reports::spellingFindings(
                                spelling::findMisspellings(*text, *job->speller, false));
                        } catch (const std::exception&) {
                            job->speller = nullptr;  // no count rather than a wrong one
                        }
                    });
                }
                job->result =
                    std::make_shared<const CheckResult>(runner(text, job->options, progress));
            } catch (const std::exception& error) {
                job->error = error.what();
                if (job->error.empty()) {
                    job->error = "Error";
                }
            }
        });
        worker->setObjectName(QStringLiteral("Check"));
        connect(worker, &QThread::finished, this, &TForm1::checkDone);

        checkRunning_ = true;
        job_ = std::move(job);
        worker_ = worker;
        memo2_->setReadOnly(true);
        statusBar_->progressBar()->setValue(0);
        statusBar_->progressBar()->show();
        worker->start();
    });
}

void TForm1::checkDone() {
    QThread* worker = std::exchange(worker_, nullptr);
    const std::shared_ptr<CheckJob> job = std::exchange(job_, nullptr);
    if (worker != nullptr) {
        worker->wait();
        worker->deleteLater();
    }
    memo2_->setReadOnly(false);
    if (closed_ || job == nullptr) {
        checkRunning_ = false;
        return;
    }
    bool jumpFollows = false;
    {
        // Still running while its message boxes are open.
        FlagGuard running(checkRunning_);
        try {
            if (!job->error.empty()) {
                showErrorBox(this, QString::fromStdString(job->error));
                discardCheck();
            } else if (job->result->outcome == Outcome::TooFewTimecodes) {
                showPlainBox(this, fromUtf8(stopMessage(*job->result)));
                endStoppedCheck();
            } else {
                misspelt_ = job->speller != nullptr ? std::optional(std::move(job->misspelt))
                                                    : std::nullopt;
                Button1Click(job->result, job->options, job->highlightLong);
                jumpFollows = std::exchange(resultsWaiting_, false);
            }
        } catch (const std::exception& error) {
            showErrorBox(this, QString::fromUtf8(error.what()));
            discardCheck();
        }
    }
    if (jumpFollows) {
        // Results mode and the jump in a turn of their own, so that the
        // window paints in between; the check runs on until they are done.
        checkRunning_ = true;
        QMetaObject::invokeMethod(this, &TForm1::jumpAfterCheck, Qt::QueuedConnection);
        return;
    }
    emit checkFinished();
}

void TForm1::jumpAfterCheck() {
    if (closed_) {
        checkRunning_ = false;
        return;
    }
    guarded([this] {
        switchToResultsMode();
        // The jump once the editor has its results-mode width: with word
        // wrap on its lines wrap anew for it, and a place computed before
        // would be lines off.
        settleLayout();
        panel2_->table()->jumpToFirstBackward();
        hints_->refresh();
    });
    checkRunning_ = false;
    emit checkFinished();
}

void TForm1::Button1Click(const std::shared_ptr<const CheckResult>& result,
                          const CheckOptions& options, bool highlightLong) {
    if (result->completed()) {
        showResults(result, options, highlightLong);
        return;
    }
    // A time the rule rejects is an error of the check, said in Russian with
    // the time as the text writes it, and marked there; a frame number is
    // told plainly.
    if (result->outcome == Outcome::InvalidTime) {
        showErrorBox(this, fromUtf8(invalidTimeMessage(*result)));
        markStopEntry(*result);
    } else {
        showPlainBox(this, fromUtf8(stopMessage(*result)));
    }
    if (result->outcome == Outcome::FrameNumber) {
        // Looked up in the editor's text as it is now, after the box; a mark
        // that paints, not an edit of the text.
        ui::markFirstOccurrence(*memo2_, fromUtf8(result->stopText));
    }
    endStoppedCheck();
}

void TForm1::markStopEntry(const CheckResult& result) {
    if (!result.stopEntry || *result.stopEntry >= result.timecodeCount()) {
        return;
    }
    int place = -1;
    result.forEachFinding([&](const Finding& finding) {
        if (finding.kind == FindingKind::TimeError) {
            place = ui::editorPosition(result.text(), finding.byteOffset);
        }
    });
    const QString entry = fromUtf8(result.timecode(*result.stopEntry)).trimmed();
    ui::markFirstOccurrence(*memo2_, entry, place);
}

void TForm1::showResults(const std::shared_ptr<const CheckResult>& result,
                         const CheckOptions& options, bool highlightLong) {
    memo1_->setTimecodes(result);
    shown_ = result;
    setCounters(result->backwardCount, result->longCount);
    setStale(false);

    ui::ResultsTable* table = panel2_->table();
    table->setResult(result, highlightLong);
    panel2_->showSummary(*result);
    reportCommands_->setCheck(result, options, highlightLong, documents_->filePath());
    reports::ExtraFindings extras;
    if (const auto length = player_->recordingLength()) {
        extras = reports::pastEndFindings(*result, *length);
    }
    QStringList hints;
    if (const QString hint = player_->checkHint(*result); !hint.isEmpty()) {
        hints.append(hint);
    }
    if (const auto misspelt = std::exchange(misspelt_, std::nullopt)) {
        hints.append(SpellingUnderliner::misspeltHint(misspelt->size()));
        std::move(misspelt->begin(), misspelt->end(), std::back_inserter(extras));
    }
    reports::ExtraFindings checked = checkCommands_->findings(*result);
    if (const QString count = CheckCommands::countText(checked); !count.isEmpty()) {
        hints.append(count);
    }
    std::move(checked.begin(), checked.end(), std::back_inserter(extras));
    table->resultsModel()->setTypoHints(checkCommands_->checks().typo);
    if (!extras.empty()) {
        reportCommands_->setExtraFindings(std::move(extras));
    }
    // The counts of this check, or none: never those of the check before.
    statusBar_->setPanelText(0, hints.join(QStringLiteral("; ")));
    resultsWaiting_ = true;  // results mode and the jump follow
}

void TForm1::switchToResultsMode() {
    ui::ResultsTable* table = panel2_->table();
    panel2_->show();
    if (!panel2Placed_) {
        // First time shown: the panel takes its designed width at the right.
        panel2Placed_ = true;
        const int total = splitter1_->width() - splitter1_->handleWidth();
        const int width = ui::ResultsPanel::kWidth;
        splitter1_->setSizes({std::max(total - width, 0), width});
    }
    table->show();
    panel1_->button2()->hide();
    panel1_->button3()->show();
    panel1_->setOptionsVisible(false);
    table->setFocus();
    table->narrowValueColumns();
    setProgress(100);
    statusBar_->progressBar()->hide();
    statusBar_->progressBar()->setValue(0);
}

void TForm1::settleLayout() {
    // Panel2 shown: the splitters and the window's layout place their
    // children at once rather than at the next turn of the event loop.
    if (QLayout* own = layout(); own != nullptr) {
        own->activate();
    }
    splitter2_->refresh();
    splitter1_->refresh();
}

void TForm1::endStoppedCheck() {
    memo1_->clear();
    setCounters(0, 0);
    statusBar_->progressBar()->setValue(0);
    statusBar_->progressBar()->hide();
}

void TForm1::discardCheck() {
    if (inResultsMode()) {
        // The results are shown already: only the progress bar is left over.
        statusBar_->progressBar()->setValue(0);
        statusBar_->progressBar()->hide();
        return;
    }
    guarded([this] {
        if (panel2_->table()->resultsModel()->result() != nullptr) {
            connectTable(panel2_->rebuildTable());
        }
        reportCommands_->clear();
        endStoppedCheck();
    });
}

void TForm1::setProgress(int percent) {
    if (checkRunning_) {
        statusBar_->progressBar()->setValue(percent);
    }
}

void TForm1::setCounters(std::int64_t backward, std::int64_t longIntervals) {
    backwardCount_ = backward;
    longCount_ = longIntervals;
    setProperty("Tag", QVariant::fromValue<qlonglong>(backward));
    panel1_->button1()->setProperty("Tag", QVariant::fromValue<qlonglong>(longIntervals));
}

void TForm1::Button3Click() {
    if (!documents_->maySaveChanges()) {
        return;
    }
    resetToInputMode();
    documents_->forgetFile();
}

void TForm1::resetToInputMode() {
    guarded([this] {
        resetResults();
        ui::clearFoundMark(*memo2_);
        memo2_->setFocus();
        memo2_->replaceWithPlaceholder(kPlaceholder);
        hints_->refresh();
    });
}

void TForm1::leaveResultsMode() {
    guarded([this] {
        resetResults();
        ui::clearFoundMark(*memo2_);
        hints_->refresh();
    });
}

void TForm1::setStale(bool stale) {
    if (stale == stale_) {
        return;
    }
    stale_ = stale;
    panel2_->setStale(stale);
    reportCommands_->setStale(stale);
    statusBar_->setPanelText(0, stale ? kStaleHint : QString());
    if (!stale) {
        hints_->refresh();
    }
}

std::shared_ptr<const CheckResult> TForm1::checkedResult() const {
    return inResultsMode() && !stale_ ? shown_ : nullptr;
}

void TForm1::resetResults() {
    shown_.reset();
    setStale(false);
    connectTable(panel2_->rebuildTable());
    reportCommands_->clear();
    panel2_->hide();
    panel1_->button2()->show();
    panel1_->button3()->hide();
    panel1_->setOptionsVisible(true);
    statusBar_->label1()->hide();
    memo1_->clear();
    setCounters(0, 0);
}

void TForm1::checkAgain() {
    // The options stay as the last check left them: their controls are
    // hidden in results mode, and Button2Click reads them again.
    if (!inResultsMode() || checkRunning_) {
        return;
    }
    guarded([this] { resetResults(); });
    memo2_->setFocus();
    Button2Click();
}

void TForm1::connectTable(ui::ResultsTable* table) {
    connect(table, &ui::ResultsTable::navigateRequested, this,
            [this, table](const QString& cellText, qint64 place) {
                guarded([&] {
                    // A place in the text as checked; after an edit the text
                    // is searched instead.
                    const CheckResult* result = table->resultsModel()->result();
                    const int position =
                        place >= 0 && !stale_ && result != nullptr
                            ? ui::editorPosition(result->text(), static_cast<std::uint64_t>(place))
                            : -1;
                    ui::navigateToText(*memo2_, cellText, position);
                });
            });
    QWidget::setTabOrder(panel1_->radioButton3(), table);
    // The popup menu: "Скопировать", then the window's commands.
    reportCommands_->setTable(table);
    accepted_->setTable(table);
    table->viewport()->setProperty(HintRouter::kShowsToolTips, true);
    player_->setTable(table);
    table->addMenuCommands(QList<QAction*>{documents_->checkAgainAction()} +
                           reportCommands_->actions() + player_->tableActions() +
                           QList<QAction*>{fixCommands_->fixAction(),
                                           checkCommands_->checksAction(),
                                           densityCommands_->densityAction()});
}

void TForm1::CheckBox3Click() {
    guarded([this] { memo2_->setWordWrap(panel1_->checkBox3()->isChecked()); });
}

void TForm1::RzNumericEdit1KeyPress() {
    panel1_->button2()->setFocus(Qt::OtherFocusReason);
}

void TForm1::ApplicationEvents1Hint(const QString& hint) {
    // While the results are stale that is what the editor's place in the
    // status bar says.
    const bool editorsHint = hint.isEmpty() || hint == memo2_->statusTip();
    statusBar_->setPanelText(0, stale_ && editorsHint ? kStaleHint : hint);
}

void TForm1::showCounts(const SignCounts& counts) {
    statusBar_->setPanelText(1, signsWithSpacesText(counts));
    statusBar_->setPanelText(2, signsWithoutSpacesText(counts));
}

void TForm1::guarded(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& error) {
        showErrorBox(isVisible() ? this : nullptr, QString::fromUtf8(error.what()));
    }
}

}  // namespace tavrik::app
