// Live character counts of the editor's text.
//
// A change of the editor starts a TMyThread unless one is already waiting for
// its hand-over; the thread hands CountSigns to the window's thread and waits
// until it has run there. CountSigns counts the editor's text of that moment,
// so after a burst of changes the counts are those of the final text, a burst
// is counted once, and at most one thread waits whatever the number of
// changes (each thread has an event dispatcher and its file descriptors).
// The counts themselves are kept change by change (SignTally), so a count on
// a large text costs what the changes touched, not a walk over the text.
//
// Wiring in the window:
//   connect(memo2, &QPlainTextEdit::textChanged, counter, &CharCounter::memo2Change);
//   connect(counter, &CharCounter::countsChanged, [..](SignCounts c) {
//       panel1->setText(signsWithSpacesText(c));
//       panel2->setText(signsWithoutSpacesText(c));
//   });
#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QThread>
#include <cstdint>

class QTextDocument;
class QPlainTextEdit;

namespace tavrik {

struct SignCounts {
    std::int64_t withSpaces = 0;     // code points other than 9, 10, 13
    std::int64_t withoutSpaces = 0;  // code points other than 9, 10, 13, 32
    friend bool operator==(const SignCounts&, const SignCounts&) = default;
};

// Counts a document without copying its whole text. A line break counts in
// neither figure; a no-break space counts in both.
SignCounts countSigns(const QTextDocument& document);

// The status panel texts: "Знаков с пробелами: N" and "Знаков без пробелов: N".
QString signsWithSpacesText(const SignCounts& counts);
QString signsWithoutSpacesText(const SignCounts& counts);

class CharCounter;
class SignTally;

// The short-lived counter thread: idle priority, frees itself when done.
// The object lives on the window's thread; only run() runs on the new one.
class TMyThread : public QThread {
    Q_OBJECT
  public:
    explicit TMyThread(CharCounter* counter);

  protected:
    void run() override;  // Execute: Synchronize(CountSigns)

  private:
    friend class CharCounter;
    // Runs on the window's thread, handed over by run().
    void countOnWindowThread();

    // Read and cleared on the window's thread only.
    QPointer<CharCounter> counter_;
};

class CharCounter : public QObject {
    Q_OBJECT
  public:
    explicit CharCounter(QPlainTextEdit* editor, QObject* parent = nullptr);
    // Lets every counter thread still waiting end before the counter goes.
    ~CharCounter() override;

    // memo2Change: starts a TMyThread, unless one is still waiting.
    void memo2Change();
    // Runs on the window's thread: counts the editor's current text and emits
    // countsChanged (skipped when nothing changed since the last count).
    void CountSigns();

    // The counts of the last count.
    SignCounts counts() const { return counts_; }
    // Counter threads started and not yet freed.
    qsizetype pendingThreads() const { return threads_.size(); }

  signals:
    void countsChanged(tavrik::SignCounts counts);

  private:
    friend class TMyThread;
    // The thread's hand-over has begun: it is no longer the waiting one.
    void handOverReached(TMyThread* thread);

    QPointer<QPlainTextEdit> editor_;
    QSet<TMyThread*> threads_;      // started and not yet freed
    TMyThread* waiting_ = nullptr;  // started, its hand-over not yet run
    SignTally* tally_;              // child: follows the editor's document
    SignCounts counts_;
    // memo2Change bumps the change serial; CountSigns skips when it has
    // already counted that serial for the same document.
    std::uint64_t changeSerial_ = 0;
    std::uint64_t countedSerial_ = 0;
    const QTextDocument* countedDocument_ = nullptr;
    int countedRevision_ = 0;
    bool counted_ = false;
};

}  // namespace tavrik
