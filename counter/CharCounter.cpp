#include "CharCounter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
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

void addCounts(const QString& text, SignCounts& counts) {
    const QChar* data = text.constData();
    const qsizetype size = text.size();
    std::int64_t spaces = 0;
    std::int64_t others = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i].unicode();
        if (c > u' ' && c < 0x2028) {
            ++others;  // the common case: a letter, digit or mark
        } else if (c == u' ') {
            ++spaces;
        } else if (QChar::isLowSurrogate(c) && i > 0 && data[i - 1].isHighSurrogate()) {
            // the second half of a code point already counted
        } else if (!isUncounted(c)) {
            ++others;
        }
    }
    counts.withSpaces += spaces + others;
    counts.withoutSpaces += others;
}

}  // namespace

SignCounts countSigns(const QTextDocument& document) {
    // Fragment by fragment: the text between blocks (the paragraph breaks) is
    // not in any fragment, and no copy of the whole text is ever made.
    SignCounts counts;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid()) {
                addCounts(fragment.text(), counts);
            }
        }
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
        counter_->CountSigns();
    }
}

CharCounter::CharCounter(QTextEdit* editor, QObject* parent) : QObject(parent), editor_(editor) {}

CharCounter::~CharCounter() {
    // A thread still waiting for its hand-over would wait forever once the
    // window's event loop has stopped. Cut each thread off from this counter,
    // run its hand-over here (it now does nothing) until the thread has
    // ended, and free it: no thread outlives the counter.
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
    auto* thread = new TMyThread(this);
    threads_.insert(thread);
    connect(thread, &QObject::destroyed, this, [this, thread] { threads_.remove(thread); });
    thread->start(QThread::IdlePriority);
    // A started thread cannot end before this thread has run its hand-over,
    // so a thread that is not running now was never created (Qt has warned).
    // The counts are refreshed at the next change.
    if (!thread->isRunning()) {
        delete thread;
    }
}

void CharCounter::CountSigns() {
    if (!editor_) {
        return;
    }
    const QTextDocument* document = editor_->document();
    if (counted_ && document == countedDocument_ && changeSerial_ == countedSerial_ &&
        document->revision() == countedRevision_) {
        return;
    }
    counted_ = true;
    countedDocument_ = document;
    countedSerial_ = changeSerial_;
    countedRevision_ = document->revision();
    counts_ = countSigns(*document);
    emit countsChanged(counts_);
}

}  // namespace tavrik
