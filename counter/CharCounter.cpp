#include "CharCounter.h"

#include "SignTally.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <utility>

namespace tavrik {

namespace {

// Characters that count in neither figure: tab, the line breaks, and the
// document's own paragraph, line and frame markers.
bool isUncounted(char16_t c) {
    switch (c) {
        case u'\t':
        case u'\n':
        case u'\r':
        case 0x2028:  // line separator (Shift+Enter)
        case 0x2029:  // paragraph separator
        case 0xFDD0:  // beginning of a frame
        case 0xFDD1:  // end of a frame
            return true;
        default:
            return false;
    }
}

// Adds the code points of `text`; `previous` is the unit before it in the
// same block, so a pair split over two fragments still counts once.
void addCounts(const QString& text, char16_t& previous, SignCounts& counts) {
    const QChar* data = text.constData();
    const qsizetype size = text.size();
    std::int64_t spaces = 0;
    std::int64_t others = 0;
    char16_t before = previous;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i].unicode();
        if (c > u' ' && c < 0x2028) {
            ++others;  // the common case: a letter, digit or mark
        } else if (c == u' ') {
            ++spaces;
        } else if (QChar::isLowSurrogate(c) && QChar::isHighSurrogate(before)) {
            // the second half of a code point already counted
        } else if (!isUncounted(c)) {
            ++others;
        }
        before = c;
    }
    previous = before;
    counts.withSpaces += spaces + others;
    counts.withoutSpaces += others;
}

}  // namespace

SignCounts countBlockSigns(const QTextBlock& block) {
    // Fragment by fragment: the paragraph separator after the block is not in
    // any fragment, and no copy of the whole text is made.
    SignCounts counts;
    char16_t previous = 0;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.isValid()) {
            addCounts(fragment.text(), previous, counts);
        }
    }
    return counts;
}

SignCounts countSigns(const QTextDocument& document) {
    SignCounts counts;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const SignCounts inBlock = countBlockSigns(block);
        counts.withSpaces += inBlock.withSpaces;
        counts.withoutSpaces += inBlock.withoutSpaces;
    }
    return counts;
}

QString signsWithSpacesText(const SignCounts& counts) {
    return QStringLiteral("Знаков с пробелами: ") + QString::number(counts.withSpaces);
}

QString signsWithoutSpacesText(const SignCounts& counts) {
    return QStringLiteral("Знаков без пробелов: ") + QString::number(counts.withoutSpaces);
}

TMyThread::TMyThread(CharCounter* counter) : counter_(counter) {
    // FreeOnTerminate: the object goes once its body has ended.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void TMyThread::run() {
    // Synchronize: this object lives on the window's thread, so the call runs
    // there, and this thread waits until it has.
    QMetaObject::invokeMethod(this, &TMyThread::countOnWindowThread, Qt::BlockingQueuedConnection);
}

void TMyThread::countOnWindowThread() {
    if (counter_) {
        counter_->handOverReached(this);
        counter_->CountSigns();
    }
}

CharCounter::CharCounter(QPlainTextEdit* editor, QObject* parent)
    : QObject(parent), editor_(editor), tally_(new SignTally(this)) {}

CharCounter::~CharCounter() {
    // A thread still waiting for its hand-over would wait forever once the
    // window's event loop has stopped. Cut each thread off from this counter,
    // run its hand-over here (it now does nothing) until the thread has
    // ended, and free it: no thread outlives the counter.
    waiting_ = nullptr;
    const QSet<TMyThread*> pending = std::exchange(threads_, {});
    for (TMyThread* thread : pending) {
        thread->counter_ = nullptr;
        disconnect(thread, nullptr, this, nullptr);
    }
    for (TMyThread* thread : pending) {
        // The thread may not have asked yet; look again until it has ended.
        while (!thread->wait(QDeadlineTimer(5))) {
            QCoreApplication::sendPostedEvents(thread, QEvent::MetaCall);
        }
        delete thread;
    }
}

void CharCounter::memo2Change() {
    ++changeSerial_;
    if (waiting_ != nullptr) {
        // A thread still waits for its hand-over, and its count reads the
        // text as it is then: this change is counted with it. However many
        // changes come in one turn of the event loop (a recolouring of a
        // large document makes thousands), one thread carries them all.
        return;
    }
    auto* thread = new TMyThread(this);
    threads_.insert(thread);
    connect(thread, &QObject::destroyed, this, [this, thread] {
        threads_.remove(thread);
        if (waiting_ == thread) {
            waiting_ = nullptr;
        }
    });
    waiting_ = thread;
    thread->start(QThread::IdlePriority);
    // A started thread cannot end before this thread has run its hand-over,
    // so a thread that is not running now was never created (Qt has warned).
    // The counts are refreshed at the next change.
    if (!thread->isRunning()) {
        delete thread;
    }
}

void CharCounter::handOverReached(TMyThread* thread) {
    // From here on the count runs: a later change needs a thread of its own.
    if (waiting_ == thread) {
        waiting_ = nullptr;
    }
}

void CharCounter::CountSigns() {
    if (!editor_) {
        return;
    }
    QTextDocument* document = editor_->document();
    if (tally_->document() != document) {
        tally_->follow(document);  // the one full count, then change by change
    }
    if (counted_ && document == countedDocument_ && changeSerial_ == countedSerial_ &&
        document->revision() == countedRevision_) {
        return;
    }
    counted_ = true;
    countedDocument_ = document;
    countedSerial_ = changeSerial_;
    countedRevision_ = document->revision();
    counts_ = tally_->counts();
    emit countsChanged(counts_);
}

}  // namespace tavrik
