// Live character counts of the editor's text.
//
// Every change of the editor starts a TMyThread; the thread hands CountSigns
// to the window's thread and waits until it has run there. CountSigns counts
// the editor's text of that moment, so after a burst of changes the counts are
// those of the final text, and a burst is counted once, not once per change.
#pragma once

#include <QObject>
#include <QPointer>
#include <QThread>
#include <cstdint>

class QTextDocument;
class QTextEdit;

namespace tavrik {

struct SignCounts {
    std::int64_t withSpaces = 0;     // code points other than 9, 10, 13
    std::int64_t withoutSpaces = 0;  // code points other than 9, 10, 13, 32
    friend bool operator==(const SignCounts&, const SignCounts&) = default;
};

// Counts a document without copying its whole text. A line break counts in
// neither figure; a no-break space counts in both.
SignCounts countSigns(const QTextDocument& document);

class CharCounter;

// The short-lived counter thread: idle priority, frees itself when done.
class TMyThread : public QThread {
    Q_OBJECT
public:
    explicit TMyThread(CharCounter* counter);

protected:
    void run() override;  // Execute: Synchronize(CountSigns)

private:
    QPointer<CharCounter> counter_;
};

class CharCounter : public QObject {
    Q_OBJECT
public:
    explicit CharCounter(QTextEdit* editor, QObject* parent = nullptr);
    ~CharCounter() override;

    // memo2Change: starts a TMyThread.
    void memo2Change();
    // Runs on the window's thread: counts the editor's current text and emits
    // countsChanged (skipped when nothing changed since the last count).
    void CountSigns();

signals:
    void countsChanged(tavrik::SignCounts counts);

private:
    QPointer<QTextEdit> editor_;
};

}  // namespace tavrik
