// A check through the window, as the user starts it: a generated transcript
// (about one timecode per 100 bytes) in the editor, Button2Click, results mode
// reached and painted. The reset and the paste before each check are not timed.
// Sizes of 100 KB, 1 MB and 10 MB show how the time grows with the text.
//
// BM_CheckStall: the same check seen from the event loop, which must keep
// running while the engine works on its thread. "stall_engine_ms" is the
// longest gap between two turns of the loop from the click until the result
// arrives, "stall_ms" the longest over the whole check (handing the result to
// the table and the summary, the jump, and half a second of what the results
// mode leaves to the loop, such as laying out the narrowed editor, included),
// "total_ms" the click to results mode. Second argument: word wrap off (0) or on (1).
//
// The second argument is how the text came in. 0: pasted as plain text, which
// takes the placeholder's explicit black. 1: with no colour of its own, as
// formatted text from another program may come. Either way the caret ends up
// at the end of the text with nothing selected, as after a paste.
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "AppFont.h"
#include "CommandPanel.h"
#include "MessageBoxes.h"
#include "ResultsModel.h"
#include "ResultsTable.h"
#include "SourceEditor.h"
#include "StatusBar.h"
#include "TForm1.h"
#include "TextGenerator.h"

namespace {

// Runs the event loop until the form's check has ended.
void waitForCheck(tavrik::app::TForm1& form) {
    if (!form.checkRunning()) {
        return;
    }
    QEventLoop loop;
    QObject::connect(&form, &tavrik::app::TForm1::checkFinished, &loop, &QEventLoop::quit);
    loop.exec();
}

// Lays the whole document out now, so that what is timed afterwards does not
// pay for the layout a paste leaves to the idle loop.
void settleLayout(tavrik::app::TForm1& form) {
    // Each full layout may show or hide a scroll bar, which with word wrap
    // on narrows the text and starts the layout afresh: go round until the
    // text keeps its height.
    QTextDocument* document = form.editor()->document();
    qreal height = -1;
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::processEvents();
        document->documentLayout()->blockBoundingRect(document->lastBlock());
        const qreal now = document->documentLayout()->documentSize().height();
        if (now == height) {
            break;
        }
        height = now;
    }
    QCoreApplication::processEvents();
}

// Puts `text` (and, when given, its HTML) on the clipboard for a paste.
void putOnClipboard(const QString& text, const QString& html = {}) {
    auto* mime = new QMimeData;
    mime->setText(text);
    if (!html.isEmpty()) {
        mime->setHtml(html);
    }
    QGuiApplication::clipboard()->setMimeData(mime);
}

// The window as the program opens it, on settings of its own in a temporary
// folder; the caller shows it.
struct BenchWindow {
    static QString settingsIn(const QTemporaryDir& dir) {
        static const bool fontInstalled = (tavrik::app::installApplicationFont(), true);
        (void)fontInstalled;
        return dir.filePath(QStringLiteral("Settings.ini"));
    }
    QTemporaryDir dir;
    tavrik::app::TForm1 form{settingsIn(dir)};
};

void BM_CheckThroughWindow(benchmark::State& state) {
    const std::string transcript =
        tavrik::bench::makeTranscript(static_cast<std::size_t>(state.range(0)));
    const QString text =
        QString::fromStdString(transcript).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    int boxes = 0;
    tavrik::app::setMessageBoxHook([&](tavrik::app::BoxKind, const QString&) { ++boxes; });
    BenchWindow window;
    tavrik::app::TForm1& form = window.form;
    form.show();
    QCoreApplication::processEvents();

    qint64 rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        form.Button3Click();
        if (state.range(1) == 0) {
            form.editor()->setPlainText(text);
        } else {
            form.editor()->document()->setPlainText(text);
        }
        // As after a paste: the caret at the end, nothing selected.
        form.editor()->moveCursor(QTextCursor::End);
        QCoreApplication::processEvents();  // the character counts of the paste
        state.ResumeTiming();

        form.Button2Click();
        waitForCheck(form);
        form.repaint();

        state.PauseTiming();
        if (!form.inResultsMode() || boxes != 0) {
            state.SkipWithError("the check did not reach results mode");
            break;
        }
        rows = form.resultsTable()->model()->rowCount();
        state.ResumeTiming();
    }
    tavrik::app::setMessageBoxHook({});
    state.counters["rows"] = static_cast<double>(rows);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CheckThroughWindow)
    ->Args({100 << 10, 0})
    ->Args({1 << 20, 0})
    ->Args({10 << 20, 0})
    ->Args({1 << 20, 1})
    ->Args({10 << 20, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_CheckStall(benchmark::State& state) {
    const std::string transcript =
        tavrik::bench::makeTranscript(static_cast<std::size_t>(state.range(0)));
    const QString text =
        QString::fromStdString(transcript).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    int boxes = 0;
    tavrik::app::setMessageBoxHook([&](tavrik::app::BoxKind, const QString&) { ++boxes; });
    BenchWindow window;
    tavrik::app::TForm1& form = window.form;
    form.commandPanel()->checkBox3()->setChecked(state.range(1) != 0);
    form.show();
    QCoreApplication::processEvents();

    double engineStall = 0;
    double stall = 0;
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        form.Button3Click();
        form.editor()->setPlainText(text);
        form.editor()->moveCursor(QTextCursor::End);
        settleLayout(form);
        state.ResumeTiming();

        // A turn of the loop is a timeout of the zero timer; the gaps between
        // them are the stalls.
        QElapsedTimer clock;
        std::vector<qint64> turns;
        qint64 clicked = 0;
        qint64 finished = -1;
        QEventLoop loop;
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            turns.push_back(clock.nsecsElapsed());
            // Half a second more: what the results mode leaves to the loop.
            if (finished >= 0 && turns.back() > finished + 500'000'000) {
                loop.quit();
            }
        });
        QObject::connect(&form, &tavrik::app::TForm1::checkFinished, &loop,
                         [&] { finished = clock.nsecsElapsed(); });
        clock.start();
        ticker.start();
        QTimer::singleShot(0, &form, [&] {
            clicked = clock.nsecsElapsed();
            form.Button2Click();
        });
        loop.exec();
        ticker.stop();
        QObject::disconnect(&form, &tavrik::app::TForm1::checkFinished, &loop, nullptr);

        state.PauseTiming();
        if (!form.inResultsMode() || boxes != 0) {
            state.SkipWithError("the check did not reach results mode");
            break;
        }
        for (std::size_t i = 1; i < turns.size(); ++i) {
            if (turns[i] < clicked) {
                continue;
            }
            const double gap = static_cast<double>(turns[i] - turns[i - 1]) / 1e6;
            stall = std::max(stall, gap);
            const bool handOver = turns[i - 1] < finished && turns[i] > finished;
            if (!handOver) {
                engineStall = std::max(engineStall, gap);
            }
        }
        total = std::max(total, static_cast<double>(finished - clicked) / 1e6);
        state.ResumeTiming();
    }
    tavrik::app::setMessageBoxHook({});
    state.counters["stall_engine_ms"] = engineStall;
    state.counters["stall_ms"] = stall;
    state.counters["total_ms"] = total;
}
BENCHMARK(BM_CheckStall)
    ->Args({1 << 20, 0})
    ->Args({10 << 20, 0})
    ->Args({10 << 20, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// A paste as the user makes it: the transcript on the clipboard (plain text,
// or HTML with its plain form), Ctrl+V over the selected placeholder through
// the editor's own paste, the character counts of the pasted text shown, the
// window painted. Second argument: 0 plain text, 1 HTML.
void BM_Paste(benchmark::State& state) {
    const std::string transcript =
        tavrik::bench::makeTranscript(static_cast<std::size_t>(state.range(0)));
    const QString text = QString::fromStdString(transcript);
    QString html;
    if (state.range(1) == 1) {
        QTextDocument document;
        document.setPlainText(text);
        html = document.toHtml();
    }

    BenchWindow window;
    tavrik::app::TForm1& form = window.form;
    form.show();
    QCoreApplication::processEvents();
    const QString expected = QStringLiteral("Знаков с пробелами: ");

    for (auto _ : state) {
        state.PauseTiming();
        form.Button3Click();
        putOnClipboard(text, html);
        QCoreApplication::processEvents();
        const QString before = form.statusBar()->panelText(1);
        state.ResumeTiming();

        form.editor()->paste();
        // The counts arrive through the counter thread's hand-over.
        while (form.statusBar()->panelText(1) == before) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        form.repaint();

        state.PauseTiming();
        if (form.editor()->document()->characterCount() < state.range(0) / 4) {
            state.SkipWithError("the paste did not arrive");
            break;
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Paste)
    ->Args({1 << 20, 0})
    ->Args({10 << 20, 0})
    ->Args({1 << 20, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// "Перенос строк" switched on and off again over a 10 MB text: the time until
// the window has painted the switched text, and the longest stall of the
// event loop in the half second after.
void BM_WrapToggle(benchmark::State& state) {
    const QString text = QString::fromStdString(
        tavrik::bench::makeTranscript(static_cast<std::size_t>(state.range(0))));
    BenchWindow window;
    tavrik::app::TForm1& form = window.form;
    form.show();
    putOnClipboard(text);
    form.editor()->paste();
    settleLayout(form);
    QCheckBox* wrap = form.commandPanel()->checkBox3();
    double stall = 0;
    for (auto _ : state) {
        wrap->toggle();
        form.repaint();
        state.PauseTiming();
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        QEventLoop loop;
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            stall = std::max(stall, static_cast<double>(now - last) / 1e6);
            last = now;
            if (now > 500'000'000) {
                loop.quit();
            }
        });
        ticker.start();
        loop.exec();
        settleLayout(form);
        state.ResumeTiming();
    }
    state.counters["stall_after_ms"] = stall;
}
BENCHMARK(BM_WrapToggle)->Arg(10 << 20)->Unit(benchmark::kMillisecond)->Iterations(4);

void pressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(widget, &release);
}

// Ctrl+A then Delete over a pasted transcript, as the user empties the
// editor: the keys to the editor, the counts of the empty text shown, the
// window painted. The paste before each round is not timed.
void BM_EraseAll(benchmark::State& state) {
    const QString text = QString::fromStdString(
        tavrik::bench::makeTranscript(static_cast<std::size_t>(state.range(0))));
    BenchWindow window;
    tavrik::app::TForm1& form = window.form;
    form.show();
    QCoreApplication::processEvents();
    auto* editor = form.editor();
    const QString emptied = QStringLiteral("Знаков с пробелами: 0");
    for (auto _ : state) {
        state.PauseTiming();
        form.Button3Click();
        putOnClipboard(text);
        editor->paste();
        settleLayout(form);
        state.ResumeTiming();

        pressKey(editor, Qt::Key_A, Qt::ControlModifier);
        pressKey(editor, Qt::Key_Delete, Qt::NoModifier);
        while (form.statusBar()->panelText(1) != emptied) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        form.repaint();

        state.PauseTiming();
        if (!editor->document()->isEmpty()) {
            state.SkipWithError("the text was not erased");
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EraseAll)->Arg(10 << 20)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
