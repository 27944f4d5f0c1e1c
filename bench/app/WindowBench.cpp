// A check through the window, as the user starts it: a generated transcript
// (about one timecode per 100 bytes) in the editor, Button2Click, results mode
// reached and painted. The reset and the paste before each check are not timed.
// Sizes of 100 KB, 1 MB and 10 MB show how the time grows with the text.
//
// The second argument is how the text came in. 0: pasted as plain text, which
// takes the placeholder's explicit black. 1: with no colour of its own, as
// formatted text from another program may come. Either way the caret ends up
// at the end of the text with nothing selected, as after a paste.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include "AppFont.h"
#include "MessageBoxes.h"
#include "ResultsModel.h"
#include "ResultsTable.h"
#include "SourceEditor.h"
#include "TForm1.h"
#include "TextGenerator.h"

namespace {

void BM_CheckThroughWindow(benchmark::State& state) {
    static const bool fontInstalled = (tavrik::app::installApplicationFont(), true);
    (void)fontInstalled;
    const std::string transcript =
        tavrik::bench::makeTranscript(static_cast<std::size_t>(state.range(0)));
    const QString text =
        QString::fromStdString(transcript).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    int boxes = 0;
    tavrik::app::setMessageBoxHook([&](tavrik::app::BoxKind, const QString&) { ++boxes; });
    QTemporaryDir dir;
    tavrik::app::TForm1 form(dir.filePath(QStringLiteral("Settings.ini")));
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

}  // namespace
