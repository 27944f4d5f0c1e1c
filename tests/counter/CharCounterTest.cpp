// The character counts of the status bar and the threads that hand them over.
#include <QDir>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <memory>

#include "CharCounter.h"

using tavrik::CharCounter;
using tavrik::SignCounts;

namespace {

const QString kPlaceholder = QStringLiteral("Вставьте сюда текст документа.");

SignCounts countText(const QString& text) {
    QTextDocument document;
    document.setPlainText(text);
    return tavrik::countSigns(document);
}

// An editor whose changes reach the counter the way the window wires them.
struct Fixture {
    Fixture() {
        QObject::connect(editor.get(), &QPlainTextEdit::textChanged, counter.get(),
                         &CharCounter::memo2Change);
    }
    std::unique_ptr<QPlainTextEdit> editor = std::make_unique<QPlainTextEdit>();
    std::unique_ptr<CharCounter> counter = std::make_unique<CharCounter>(editor.get());
};

}  // namespace

class CharCounterTest : public QObject {
    Q_OBJECT

  private slots:
    void countsCharacters_data();
    void countsCharacters();
    void countsEveryFragmentOfFormattedText();
    void panelTexts();
    void changeIsCountedOnTheWindowThreadLater();
    void burstEndsWithTheFinalCounts();
    void laterChangesAreCountedAgain();
    void counterGoesWhileThreadsWait();
    void manyEditsInOneTurnKeepThreadsBounded();
    void editorGoesBeforeTheCount();
};

void CharCounterTest::countsCharacters_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("withSpaces");
    QTest::addColumn<qint64>("withoutSpaces");

    QTest::newRow("placeholder") << kPlaceholder << qint64(30) << qint64(27);
    QTest::newRow("empty") << QString() << qint64(0) << qint64(0);
    QTest::newRow("tab and CR LF") << QStringLiteral("a b\r\nc\td") << qint64(5) << qint64(4);
    QTest::newRow("LF and lone CR") << QStringLiteral("a\nb\rc") << qint64(3) << qint64(3);
    QTest::newRow("only breaks") << QStringLiteral("\r\n\n\n\r\n") << qint64(0) << qint64(0);
    QTest::newRow("only spaces") << QStringLiteral("   ") << qint64(3) << qint64(0);
    QTest::newRow("no-break space") << QStringLiteral("a\u00A0b") << qint64(3) << qint64(3);
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << qint64(2) << qint64(2);
    QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b") << qint64(2) << qint64(2);
    QTest::newRow("surrogate pair") << QStringLiteral("\U0001F600 x") << qint64(3) << qint64(2);
    QTest::newRow("control character") << QStringLiteral("\x01") << qint64(1) << qint64(1);
    QTest::newRow("ellipsis and guillemets")
        << QStringLiteral("«Да…» (нет)") << qint64(11) << qint64(10);
}

void CharCounterTest::countsCharacters() {
    QFETCH(QString, text);
    QFETCH(qint64, withSpaces);
    QFETCH(qint64, withoutSpaces);
    const SignCounts counts = countText(text);
    QCOMPARE(counts.withSpaces, withSpaces);
    QCOMPARE(counts.withoutSpaces, withoutSpaces);
}

void CharCounterTest::countsEveryFragmentOfFormattedText() {
    // Several formats make several fragments per block; none may be missed.
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    cursor.insertText(QStringLiteral("ab "), bold);
    cursor.insertText(QStringLiteral("cd"), italic);
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("e f"), bold);
    cursor.insertText(QStringLiteral("\u00A0g"));
    QCOMPARE(tavrik::countSigns(document), (SignCounts{10, 8}));
}

void CharCounterTest::panelTexts() {
    const SignCounts counts{30, 27};
    QCOMPARE(tavrik::signsWithSpacesText(counts), QStringLiteral("Знаков с пробелами: 30"));
    QCOMPARE(tavrik::signsWithoutSpacesText(counts), QStringLiteral("Знаков без пробелов: 27"));
    QCOMPARE(tavrik::signsWithSpacesText({}), QStringLiteral("Знаков с пробелами: 0"));
}

void CharCounterTest::changeIsCountedOnTheWindowThreadLater() {
    Fixture f;
    QSignalSpy spy(f.counter.get(), &CharCounter::countsChanged);
    f.editor->setPlainText(kPlaceholder);
    // Not inside the change itself: the count comes through the event loop.
    QCOMPARE(spy.count(), 0);
    QVERIFY(spy.wait());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<SignCounts>(), (SignCounts{30, 27}));
    QCOMPARE(f.counter->counts(), (SignCounts{30, 27}));
    QTRY_COMPARE(f.counter->pendingThreads(), 0);
}

void CharCounterTest::burstEndsWithTheFinalCounts() {
    Fixture f;
    QSignalSpy spy(f.counter.get(), &CharCounter::countsChanged);
    f.editor->setPlainText(kPlaceholder);
    f.editor->selectAll();
    for (int i = 0; i < 40; ++i) {
        f.editor->insertPlainText(QStringLiteral("ab "));
    }
    f.editor->insertPlainText(QStringLiteral("\r\nконец"));
    const SignCounts expected{40 * 3 + 5, 40 * 2 + 5};

    QTRY_COMPARE(f.counter->pendingThreads(), 0);
    QCOMPARE(f.counter->counts(), expected);
    // Every change started a thread, but the burst was counted once.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<SignCounts>(), expected);
}

void CharCounterTest::laterChangesAreCountedAgain() {
    Fixture f;
    QSignalSpy spy(f.counter.get(), &CharCounter::countsChanged);
    f.editor->setPlainText(QStringLiteral("abc"));
    QTRY_COMPARE(f.counter->counts(), (SignCounts{3, 3}));
    f.editor->moveCursor(QTextCursor::End);
    f.editor->insertPlainText(QStringLiteral(" d"));
    QTRY_COMPARE(f.counter->counts(), (SignCounts{5, 4}));
    f.editor->clear();
    QTRY_COMPARE(f.counter->counts(), (SignCounts{0, 0}));
    QTRY_COMPARE(f.counter->pendingThreads(), 0);
    QCOMPARE(spy.count(), 3);
}

void CharCounterTest::counterGoesWhileThreadsWait() {
    // At program end the event loop has stopped and threads still wait for
    // their hand-over: the counter's end must release them, not hang.
    Fixture f;
    for (int i = 0; i < 20; ++i) {
        f.editor->insertPlainText(QStringLiteral("x"));
    }
    QCOMPARE(f.counter->pendingThreads(), 1);  // one thread carries the burst
    QSignalSpy spy(f.counter.get(), &CharCounter::countsChanged);
    f.counter.reset();
    QCOMPARE(spy.count(), 0);
    // Nothing is left queued that could reach the freed counter: the
    // released threads end without counting.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(spy.count(), 0);
}

namespace {

// The threads of this process, as the system counts them (Linux).
int systemThreadCount() {
    return static_cast<int>(QDir(QStringLiteral("/proc/self/task"))
                                .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                                .size());
}

}  // namespace

void CharCounterTest::manyEditsInOneTurnKeepThreadsBounded() {
    // A recolouring of a large document is thousands of edits in one turn;
    // a thread each, with its own event dispatcher, ran out of descriptors.
    Fixture f;
    // A hundred lines of a hundred letters (short lines: quick to lay out).
    QStringList lines(100, QString(100, QLatin1Char('a')));
    f.editor->setPlainText(lines.join(QLatin1Char('\n')));
    QTRY_COMPARE(f.counter->pendingThreads(), 0);
    const int before = systemThreadCount();
    QTextCursor cursor(f.editor->document());
    int mostPending = 0;
    int mostThreads = 0;
    for (int i = 0; i < 10'000; ++i) {
        const int at = i / 100 * 101 + i % 100;
        cursor.setPosition(at);
        cursor.setPosition(at + 1, QTextCursor::KeepAnchor);
        cursor.insertText(i % 2 == 0 ? QStringLiteral("b") : QStringLiteral(" "));
        mostPending = std::max(mostPending, static_cast<int>(f.counter->pendingThreads()));
        if (i % 1000 == 0) {
            mostThreads = std::max(mostThreads, systemThreadCount());
        }
    }
    QCOMPARE(mostPending, 1);
    QVERIFY2(mostThreads <= before + 1,
             qPrintable(QStringLiteral("%1 threads, %2 before").arg(mostThreads).arg(before)));
    // The one count reads the text as it is when it runs: exact.
    QTRY_COMPARE(f.counter->pendingThreads(), 0);
    QCOMPARE(f.counter->counts(), tavrik::countSigns(*f.editor->document()));
    QCOMPARE(f.counter->counts(), (SignCounts{10'000, 5'000}));
}

void CharCounterTest::editorGoesBeforeTheCount() {
    Fixture f;
    QSignalSpy spy(f.counter.get(), &CharCounter::countsChanged);
    f.editor->setPlainText(kPlaceholder);
    f.editor.reset();
    QTRY_COMPARE(f.counter->pendingThreads(), 0);
    QCOMPARE(spy.count(), 0);
}

QTEST_MAIN(CharCounterTest)
#include "CharCounterTest.moc"
