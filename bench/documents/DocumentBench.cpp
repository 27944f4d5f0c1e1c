// Opening a .docx to a painted window against pasting the same text, the two
// ways a transcript reaches the editor. The .docx is a generated transcript
// (about one timecode per 100 bytes) with every timecode bold, written by our
// own writer; the paste puts the same plain text on the clipboard and pastes
// it over the whole text. Both are timed from the command to the painted
// window with the character counts updated; the reset before each is not.
// Saving the text as .docx is timed as well.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include "AppFont.h"
#include "DocumentCommands.h"
#include "DocumentWriter.h"
#include "MessageBoxes.h"
#include "SourceEditor.h"
#include "TForm1.h"
#include "TextGenerator.h"

namespace {

using tavrik::app::TForm1;

QString transcriptText(std::int64_t bytes) {
    return QString::fromStdString(tavrik::bench::makeTranscript(static_cast<std::size_t>(bytes)));
}

// The transcript as a document: plain text with bold timecodes.
void fillDocument(QTextDocument& document, const QString& text) {
    document.setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    const QRegularExpression timecode(QStringLiteral("\\d\\d:\\d\\d:\\d\\d"));
    const QString plain = document.toPlainText();
    QTextCursor cursor(&document);
    for (auto it = timecode.globalMatch(plain); it.hasNext();) {
        const auto match = it.next();
        cursor.setPosition(static_cast<int>(match.capturedStart()));
        cursor.setPosition(static_cast<int>(match.capturedEnd()), QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(bold);
    }
}

struct Window {
    QTemporaryDir dir;
    TForm1 form{dir.filePath(QStringLiteral("Settings.ini"))};
    int boxes = 0;

    Window() {
        static const bool fontInstalled = (tavrik::app::installApplicationFont(), true);
        (void)fontInstalled;
        tavrik::app::setMessageBoxHook([this](tavrik::app::BoxKind, const QString&) { ++boxes; });
        form.show();
        QCoreApplication::processEvents();
    }
    ~Window() { tavrik::app::setMessageBoxHook({}); }

    // The reset, the placeholder selected as the window starts: not timed.
    void reset() {
        form.resetToInputMode();
        form.documents()->forgetFile();
        QCoreApplication::processEvents();
    }
    // The counts and the paint after the text went in.
    void settle() {
        QCoreApplication::processEvents();
        form.repaint();
    }
};

void BM_OpenDocx(benchmark::State& state) {
    const QString text = transcriptText(state.range(0));
    QTemporaryDir files;
    const QString path = files.filePath(QStringLiteral("transcript.docx"));
    {
        QTextDocument document;
        fillDocument(document, text);
        tavrik::documents::saveDocument(document, path, tavrik::documents::SaveFormat::Docx);
    }
    Window window;
    for (auto _ : state) {
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
        const bool opened = window.form.documents()->openFile(path);
        window.settle();
        if (!opened || window.boxes != 0) {
            state.SkipWithError("the document did not open");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_PasteText(benchmark::State& state) {
    const QString text = transcriptText(state.range(0));
    Window window;
    for (auto _ : state) {
        state.PauseTiming();
        window.reset();
        auto* mime = new QMimeData;
        mime->setText(text);
        QGuiApplication::clipboard()->setMimeData(mime);
        state.ResumeTiming();
        window.form.editor()->paste();
        window.settle();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_SaveDocx(benchmark::State& state) {
    QTextDocument document;
    fillDocument(document, transcriptText(state.range(0)));
    QTemporaryDir files;
    const QString path = files.filePath(QStringLiteral("saved.docx"));
    for (auto _ : state) {
        tavrik::documents::saveDocument(document, path, tavrik::documents::SaveFormat::Docx);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(BM_OpenDocx)
    ->Arg(100 << 10)
    ->Arg(1 << 20)
    ->Arg(10 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_PasteText)
    ->Arg(100 << 10)
    ->Arg(1 << 20)
    ->Arg(10 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_SaveDocx)->Arg(100 << 10)->Arg(10 << 20)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
