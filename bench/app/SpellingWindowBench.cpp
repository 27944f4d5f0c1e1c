// The spelling underline in the window on the 10 MB transcript, with the
// system's dictionaries, a few misspelt words in every screen.
//
// BM_TypingWithSpelling: a word typed key by key into the middle of the
// text, a key every 40 ms, then a second for the pause and the worker;
// "stall_ms" is the longest gap between two turns of the event loop (target:
// 16 ms).
// BM_ScrollWithUnderlines: a page down and the view painted at once, each
// iteration one screen (target: 16 ms a screen); "underlines" is how many
// the last screen showed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "AppFont.h"
#include "SourceEditor.h"
#include "SpellingUnderliner.h"
#include "TForm1.h"
#include "TextGenerator.h"

namespace {

// The transcript with a misspelt word in every tenth line.
QString transcriptWithTypos(std::size_t bytes) {
    QStringList lines =
        QString::fromStdString(tavrik::bench::makeTranscript(bytes)).split(QStringLiteral("\r\n"));
    for (qsizetype i = 0; i < lines.size(); i += 10) {
        lines[i] += QStringLiteral(" малако");
    }
    return lines.join(QLatin1Char('\n'));
}

struct SpellingWindow {
    static QString settingsIn(const QTemporaryDir& dir) {
        static const bool fontInstalled = (tavrik::app::installApplicationFont(), true);
        (void)fontInstalled;
        return dir.filePath(QStringLiteral("Settings.ini"));
    }
    QTemporaryDir dir;
    tavrik::app::TForm1 form{settingsIn(dir)};

    // Shows `text`, waits for the dictionaries and the first underlines.
    bool open(const QString& text) {
        form.show();
        form.editor()->setPlainText(text);
        tavrik::app::SpellingUnderliner* spelling = form.spelling();
        if (spelling->speller() == nullptr) {
            QEventLoop waiting;
            QObject::connect(spelling, &tavrik::app::SpellingUnderliner::ready, &waiting,
                             &QEventLoop::quit);
            QTimer::singleShot(30000, &waiting, &QEventLoop::quit);
            waiting.exec();
            if (spelling->speller() == nullptr) {
                return false;
            }
        }
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
        return !spelling->underlines().isEmpty();
    }
};

void BM_TypingWithSpelling(benchmark::State& state) {
    SpellingWindow window;
    if (!window.open(transcriptWithTypos(static_cast<std::size_t>(state.range(0))))) {
        state.SkipWithError("no dictionaries or no underlines");
        return;
    }
    tavrik::app::SourceEditor* editor = window.form.editor();
    QTextCursor middle(editor->document());
    middle.setPosition(editor->document()->characterCount() / 2);
    middle.movePosition(QTextCursor::EndOfBlock);
    editor->setTextCursor(middle);
    editor->centerCursor();
    editor->setFocus();

    double stall = 0;
    const QString word = QStringLiteral(" праверка");
    for (auto _ : state) {
        QElapsedTimer clock;
        std::vector<qint64> turns;
        QEventLoop loop;
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&] { turns.push_back(clock.nsecsElapsed()); });
        for (qsizetype i = 0; i < word.size(); ++i) {
            QTimer::singleShot(static_cast<int>(40 * i), editor, [editor, letter = word.at(i)] {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(letter));
                QApplication::sendEvent(editor, &press);
            });
        }
        QTimer::singleShot(static_cast<int>(40 * word.size() + 1000), &loop, &QEventLoop::quit);
        clock.start();
        ticker.start();
        loop.exec();
        ticker.stop();
        for (std::size_t i = 1; i < turns.size(); ++i) {
            stall = std::max(stall, static_cast<double>(turns[i] - turns[i - 1]) / 1e6);
        }
    }
    state.counters["stall_ms"] = stall;
    state.counters["underlines"] = static_cast<double>(window.form.spelling()->underlines().size());
}
BENCHMARK(BM_TypingWithSpelling)->Arg(10 << 20)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ScrollWithUnderlines(benchmark::State& state) {
    SpellingWindow window;
    if (!window.open(transcriptWithTypos(static_cast<std::size_t>(state.range(0))))) {
        state.SkipWithError("no dictionaries or no underlines");
        return;
    }
    tavrik::app::SourceEditor* editor = window.form.editor();
    QScrollBar* bar = editor->verticalScrollBar();
    const int page = std::max(1, bar->pageStep());
    int value = bar->maximum() / 3;
    for (auto _ : state) {
        value = value + page > bar->maximum() ? 0 : value + page;
        bar->setValue(value);
        editor->viewport()->repaint();
    }
    state.counters["underlines"] = static_cast<double>(window.form.spelling()->underlines().size());
}
BENCHMARK(BM_ScrollWithUnderlines)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
