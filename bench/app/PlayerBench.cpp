// The recording's player, as the user meets it, on a 1-hour compressed
// recording that the benchmark makes with sox (Ogg Vorbis, 16 kHz mono):
//
// BM_OpenRecording: "Открыть запись…" to a playable recording (the backend
//   knows its length), two recordings opened in turn.
// BM_PlayFromTimecode: Ctrl+Enter on a timecode in the text to the first
//   position reported at that time.
// BM_PlayingStall: the longest gap between two turns of the text window's
//   event loop while the recording plays ("stall_ms", two seconds of play).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <cstdlib>

#include "MessageBoxes.h"
#include "PlayerCommands.h"
#include "PlayerWindow.h"
#include "SourceEditor.h"
#include "TForm1.h"

namespace {

using tavrik::app::PlayerWindow;

// A recording of `seconds`, made once for the whole run.
QString makeRecording(const QString& name, int seconds) {
    static QTemporaryDir dir;
    const QString file = dir.filePath(name);
    const int code = QProcess::execute(
        QStringLiteral("sox"),
        {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"),
         QStringLiteral("1"), file, QStringLiteral("synth"), QString::number(seconds),
         QStringLiteral("pinknoise"), QStringLiteral("vol"), QStringLiteral("0.1")});
    if (code != 0 || !QFile::exists(file)) {
        qFatal("sox could not make the recording");
    }
    return file;
}

const QString& recording() {
    static const QString path = makeRecording(QStringLiteral("hour.ogg"), 3600);
    return path;
}

// Another hour, a second shorter: opening it after the first is a new
// recording to the backend.
const QString& otherRecording() {
    static const QString path = makeRecording(QStringLiteral("other.ogg"), 3599);
    return path;
}

// Runs the event loop until `done` holds (checked on every turn).
template <typename Done>
void waitUntil(Done done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (clock.elapsed() > 20000) {
            qFatal("the player did not answer");
        }
    }
}

struct Window {
    QTemporaryDir dir;
    tavrik::app::TForm1 form{dir.filePath(QStringLiteral("Settings.ini"))};
    Window() {
        tavrik::app::setMessageBoxHook(
            [](tavrik::app::BoxKind, const QString& text) { qFatal("%s", qPrintable(text)); });
        form.show();
    }
    tavrik::app::PlayerCommands& player() { return *form.playerCommands(); }
    void open() {
        player().openRecording(recording());
        waitUntil([&] { return player().player()->duration() > 0; });
    }
};

void BM_OpenRecording(benchmark::State& state) {
    recording();
    otherRecording();
    Window window;
    std::size_t turn = 0;
    for (auto _ : state) {
        // The two recordings in turn, each to its own length.
        const bool other = turn++ % 2 == 1;
        window.player().openRecording(other ? otherRecording() : recording());
        const qint64 length = other ? 3599000 : 3600000;
        waitUntil([&] { return std::llabs(window.player().player()->duration() - length) < 500; });
    }
}
BENCHMARK(BM_OpenRecording)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlayFromTimecode(benchmark::State& state) {
    Window window;
    window.open();
    auto& editor = *window.form.editor();
    editor.setPlainText(QStringLiteral("00:12:00 начало.\n00:37:12 середина.\n00:55:40 конец."));
    editor.setReadOnly(false);
    const qint64 moments[] = {37 * 60 + 12, 12 * 60, 55 * 60 + 40};
    const int lines[] = {1, 0, 2};
    std::size_t turn = 0;
    for (auto _ : state) {
        const std::size_t i = turn++ % 3;
        state.PauseTiming();
        QTextCursor cursor(editor.document()->findBlockByNumber(lines[i]));
        editor.setTextCursor(cursor);
        state.ResumeTiming();
        PlayerWindow& player = *window.player().player();
        qint64 reported = -1;
        const auto connection = QObject::connect(&player, &PlayerWindow::positionChanged,
                                                 [&](qint64 at) { reported = at; });
        window.player().playAtCaret();
        waitUntil([&] { return reported >= 0; });
        QObject::disconnect(connection);
        if (std::llabs(reported - moments[i] * 1000) > 1000) {
            state.SkipWithError("the position reported is not the timecode's");
        }
        state.PauseTiming();
        player.togglePlay();
        waitUntil([&] { return !player.isPlaying(); });
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlayFromTimecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlayingStall(benchmark::State& state) {
    Window window;
    window.open();
    qint64 worst = 0;
    for (auto _ : state) {
        PlayerWindow& player = *window.player().player();
        player.playFrom(60'000);
        waitUntil([&] { return player.isPlaying(); });
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        while (clock.elapsed() < 2000) {
            QApplication::processEvents(QEventLoop::AllEvents);
            const qint64 now = clock.elapsed();
            worst = std::max(worst, now - last);
            last = now;
        }
        player.togglePlay();
        waitUntil([&] { return !player.isPlaying(); });
    }
    state.counters["stall_ms"] = static_cast<double>(worst);
}
BENCHMARK(BM_PlayingStall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
