// "Плотность…" through the window on a generated transcript after its check:
// the series taken from the result, laid out and the view painted (target
// for 10 MB: 200 ms). Second argument: the limits as they come (0), or so
// tight that every interval is marked (1), for a view all red bands.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include "AppFont.h"
#include "CheckCommands.h"
#include "DensityCommands.h"
#include "DensityView.h"
#include "MessageBoxes.h"
#include "SourceEditor.h"
#include "TForm1.h"
#include "TextGenerator.h"

namespace {

QString settingsIn(const QTemporaryDir& dir) {
    static const bool fontInstalled = (tavrik::app::installApplicationFont(), true);
    (void)fontInstalled;
    return dir.filePath(QStringLiteral("Settings.ini"));
}

void BM_DensityView(benchmark::State& state) {
    QTemporaryDir dir;
    tavrik::app::TForm1 form{settingsIn(dir)};
    tavrik::app::setMessageBoxHook([](tavrik::app::BoxKind, const QString&) {});
    form.show();
    form.editor()->setPlainText(
        QString::fromStdString(
            tavrik::bench::makeTranscript(static_cast<std::size_t>(state.range(0))))
            .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QCoreApplication::processEvents();
    if (state.range(1) != 0) {
        tavrik::ExtraOptions checks = form.checkCommands()->checks();
        checks.limits.maxCps = 0.5;
        form.checkCommands()->setChoices(checks, form.checkCommands()->frameRate());
    }
    form.Button2Click();
    if (form.checkRunning()) {
        QEventLoop loop;
        QObject::connect(&form, &tavrik::app::TForm1::checkFinished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QCoreApplication::processEvents();
    tavrik::app::DensityCommands& commands = *form.densityCommands();
    std::size_t points = 0;
    for (auto _ : state) {
        commands.densityAction()->trigger();
        tavrik::app::DensityView* view = commands.view();
        if (view == nullptr) {
            state.SkipWithError("no view");
            break;
        }
        view->repaint();
        state.PauseTiming();
        points = view->series().size();
        view->hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["intervals"] = static_cast<double>(points);
    tavrik::app::setMessageBoxHook({});
}

}  // namespace

BENCHMARK(BM_DensityView)
    ->Args({100 << 10, 0})
    ->Args({10 << 20, 0})
    ->Args({10 << 20, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
