// Speed of the live character counts: one recount of a 10 MB transcript, and
// a burst of edits in an editor holding a large text, from the first change
// to the moment every counter thread has handed over and gone.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <memory>

#include "CharCounter.h"
#include "TextGenerator.h"

namespace {

constexpr std::size_t kMegabyte = 1024 * 1024;

QString transcript(std::size_t bytes) {
    const std::string text = tavrik::bench::makeTranscript(bytes);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void BM_CountSigns(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0)) * kMegabyte;
    QTextDocument document;
    document.setPlainText(transcript(bytes));
    tavrik::SignCounts counts;
    for (auto _ : state) {
        counts = tavrik::countSigns(document);
        benchmark::DoNotOptimize(counts);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["chars"] = static_cast<double>(counts.withSpaces);
}
BENCHMARK(BM_CountSigns)->Arg(10)->Unit(benchmark::kMillisecond);

// Typing: `edits` single-character changes in a row before the event loop
// runs again, then the loop until the counts are those of the final text.
void BM_BurstOfEdits(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0)) * kMegabyte;
    const auto edits = static_cast<int>(state.range(1));
    QPlainTextEdit editor;
    editor.setPlainText(transcript(bytes));
    tavrik::CharCounter counter(&editor);
    QObject::connect(&editor, &QPlainTextEdit::textChanged, &counter,
                     &tavrik::CharCounter::memo2Change);
    editor.moveCursor(QTextCursor::End);
    int bursts = 0;
    for (auto _ : state) {
        for (int i = 0; i < edits; ++i) {
            editor.insertPlainText(QStringLiteral("ж"));
        }
        while (counter.pendingThreads() > 0) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        ++bursts;
    }
    const auto chars = static_cast<double>(counter.counts().withSpaces);
    state.counters["chars"] = chars;
    if (bursts > 0 && counter.counts() != tavrik::countSigns(*editor.document())) {
        state.SkipWithError("the counts are not those of the final text");
    }
}
BENCHMARK(BM_BurstOfEdits)
    ->Args({1, 1})
    ->Args({1, 50})
    ->Args({10, 1})
    ->Args({10, 50})
    ->Unit(benchmark::kMillisecond);

// One keystroke in the middle of a 10 MB text, then the recount: a character
// typed and, the next time, taken back. "KeystrokeThenRecount" goes the whole
// way (change, counter thread, hand-over, count); "RecountAfterKeystroke"
// times only CountSigns() after the keystroke.
class KeystrokeInLargeText {
  public:
    explicit KeystrokeInLargeText(std::size_t bytes) {
        editor_.setPlainText(transcript(bytes));
        QTextCursor cursor(editor_.document());
        cursor.setPosition(editor_.document()->characterCount() / 2);
        editor_.setTextCursor(cursor);
    }
    void type() {
        if (typed_) {
            editor_.textCursor().deletePreviousChar();
        } else {
            editor_.insertPlainText(QStringLiteral("ж"));
        }
        typed_ = !typed_;
    }
    bool exact() const { return counter_.counts() == tavrik::countSigns(*editor_.document()); }
    QPlainTextEdit& editor() { return editor_; }
    tavrik::CharCounter& counter() { return counter_; }

  private:
    QPlainTextEdit editor_;
    tavrik::CharCounter counter_{&editor_};
    bool typed_ = false;
};

void BM_KeystrokeThenRecount(benchmark::State& state) {
    KeystrokeInLargeText text(static_cast<std::size_t>(state.range(0)) * kMegabyte);
    QObject::connect(&text.editor(), &QPlainTextEdit::textChanged, &text.counter(),
                     &tavrik::CharCounter::memo2Change);
    text.counter().CountSigns();
    for (auto _ : state) {
        text.type();
        while (text.counter().pendingThreads() > 0) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    if (!text.exact()) {
        state.SkipWithError("the counts are not those of the final text");
    }
}
BENCHMARK(BM_KeystrokeThenRecount)->Arg(10)->Unit(benchmark::kMicrosecond);

void BM_RecountAfterKeystroke(benchmark::State& state) {
    KeystrokeInLargeText text(static_cast<std::size_t>(state.range(0)) * kMegabyte);
    text.counter().CountSigns();
    for (auto _ : state) {
        state.PauseTiming();
        text.type();
        state.ResumeTiming();
        text.counter().CountSigns();
    }
    if (!text.exact()) {
        state.SkipWithError("the counts are not those of the final text");
    }
}
BENCHMARK(BM_RecountAfterKeystroke)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace
