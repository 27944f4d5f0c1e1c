// "Исправить…" through the window on a generated 10 MB transcript after its
// check. BM_FixPreview: the proposals of every kind listed and the preview
// shown and painted (target: 300 ms). BM_FixApply: every proposal applied
// to the editor as one step and the window repainted (target: 1 s); the
// check that follows is not counted. Second argument: the transcript as it
// is (0), or with a double space after every full stop (1), for a preview of
// well over 100 000 proposals.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTreeView>

#include "AppFont.h"
#include "EditorText.h"
#include "FixCommands.h"
#include "FixDialog.h"
#include "FixModel.h"
#include "MessageBoxes.h"
#include "SourceEditor.h"
#include "TForm1.h"
#include "TextGenerator.h"

namespace {

struct FixWindow {
    static QString settingsIn(const QTemporaryDir& dir) {
        static const bool fontInstalled = (tavrik::app::installApplicationFont(), true);
        (void)fontInstalled;
        return dir.filePath(QStringLiteral("Settings.ini"));
    }
    QTemporaryDir dir;
    tavrik::app::TForm1 form{settingsIn(dir)};

    explicit FixWindow(const benchmark::State& state) {
        QString text = QString::fromStdString(
                           tavrik::bench::makeTranscript(static_cast<std::size_t>(state.range(0))))
                           .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (state.range(1) != 0) {
            text.replace(QStringLiteral(". "), QStringLiteral(".  "));
        }
        tavrik::app::setMessageBoxHook([](tavrik::app::BoxKind, const QString&) {});
        form.show();
        form.editor()->setPlainText(text);
        QCoreApplication::processEvents();
        form.Button2Click();
        if (form.checkRunning()) {
            QEventLoop loop;
            QObject::connect(&form, &tavrik::app::TForm1::checkFinished, &loop, &QEventLoop::quit);
            loop.exec();
        }
        QCoreApplication::processEvents();
    }
    ~FixWindow() { tavrik::app::setMessageBoxHook({}); }
    FixWindow(const FixWindow&) = delete;
    FixWindow& operator=(const FixWindow&) = delete;
};

void BM_FixPreview(benchmark::State& state) {
    FixWindow window(state);
    tavrik::app::FixCommands& commands = *window.form.fixCommands();
    std::size_t proposals = 0;
    for (auto _ : state) {
        commands.fixAction()->trigger();
        tavrik::app::FixDialog* dialog = commands.preview();
        if (dialog == nullptr) {
            state.SkipWithError("no preview");
            break;
        }
        QCoreApplication::processEvents();
        dialog->repaint();
        state.PauseTiming();
        proposals = dialog->model()->fixCount();
        dialog->reject();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["proposals"] = static_cast<double>(proposals);
}

void BM_FixApply(benchmark::State& state) {
    FixWindow window(state);
    tavrik::app::FixCommands& commands = *window.form.fixCommands();
    const std::string text = tavrik::ui::editorCheckText(*window.form.editor()->document());
    tavrik::FixOptions options;
    options.kinds = tavrik::allFixKinds();
    const auto fixes = tavrik::proposeFixes(text, options);
    for (auto _ : state) {
        if (!commands.apply(text, fixes)) {
            state.SkipWithError("the text changed");
            break;
        }
        window.form.repaint();
        state.PauseTiming();
        window.form.editor()->undo();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["proposals"] = static_cast<double>(fixes.size());
}

}  // namespace

BENCHMARK(BM_FixPreview)
    ->Args({100 << 10, 0})
    ->Args({10 << 20, 0})
    ->Args({10 << 20, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_FixApply)
    ->Args({10 << 20, 0})
    ->Args({10 << 20, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
