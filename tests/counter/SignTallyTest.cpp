// The counts kept change by change must always equal a full count of the
// document, whatever the change: typing, splitting and joining paragraphs,
// deleting, formatting, undo and redo, edits with undo off, a new text.
#include <QDeadlineTimer>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <functional>
#include <memory>

#include "CharCounter.h"
#include "SignTally.h"

using tavrik::CharCounter;
using tavrik::SignCounts;
using tavrik::SignTally;

namespace {

// Gives both counts as one short word for a failure message: 30 with spaces and 27 without read
// "30/27".
QString describe(const SignCounts& counts) {
    return QStringLiteral("%1/%2").arg(counts.withSpaces).arg(counts.withoutSpaces);
}

QTextCharFormat boldFormat() {
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    return format;
}

// Random edits of a document, each one change as the user could make it.
class RandomEdits {
  public:
    // The seed fixes the whole series: the same seed on the same starting text makes the same
    // edits in the same order, so a step named in a failure can be reached again.
    explicit RandomEdits(quint32 seed) : random_(seed) {}

    // Makes one random change of `document` and names it.
    QString apply(QTextDocument& document) {
        QTextCursor cursor(&document);
        const int size = document.characterCount() - 1;  // without the last separator
        // Both positions lie in 0..size, the end of the text included. An empty document has a
        // characterCount of 1, so size is 0 and pick(1) can only give 0.
        const int a = pick(size + 1);
        const int b = pick(size + 1);
        const int choice = pick(100);
        // choice is 0..99, so the gap between two bounds is a share in percent: 35 for inserting,
        // 20 for deleting, 7 for splitting, down to 1 each for a new text and a clear. Moving one
        // bound changes the shares on both sides of it.
        if (choice < 35) {
            cursor.setPosition(a);
            if (pick(4) == 0) {
                cursor.setPosition(b, QTextCursor::KeepAnchor);  // typing over a selection
            }
            cursor.insertText(randomText());
            return QStringLiteral("insert at %1").arg(a);
        }
        if (choice < 55) {
            cursor.setPosition(a);
            // Selects up to 11 characters from a, cut at the end of the text: with size 10 and a
            // at 8, a draw of 5 stops at 10. A draw of 0 selects nothing, and the removal then
            // changes nothing.
            cursor.setPosition(qMin(size, a + pick(12)), QTextCursor::KeepAnchor);
            if (pick(10) == 0) {
                // KeepAnchor leaves the anchor at a and moves only the other end, so this replaces
                // the short selection. b may lie before a; the deleted stretch then ends at a.
                cursor.setPosition(b, QTextCursor::KeepAnchor);  // a long stretch
            }
            cursor.removeSelectedText();
            return QStringLiteral("delete from %1").arg(a);
        }
        if (choice < 62) {
            cursor.setPosition(a);
            cursor.insertBlock();
            return QStringLiteral("split at %1").arg(a);
        }
        // A format changes no characters, so the counts must stay as they are, though it splits
        // and joins the fragments the text is held in. An end of the stretch may fall inside a
        // surrogate pair.
        if (choice < 72) {
            cursor.setPosition(a);
            cursor.setPosition(b, QTextCursor::KeepAnchor);
            QTextCharFormat format;
            switch (pick(3)) {
                case 0:
                    format = boldFormat();
                    break;
                case 1:
                    format.setFontItalic(pick(2) == 0);
                    break;
                default:
                    format.setForeground(pick(2) == 0 ? Qt::red : Qt::black);
            }
            cursor.mergeCharFormat(format);
            return QStringLiteral("format %1..%2").arg(a).arg(b);
        }
        if (choice < 75) {
            cursor.setPosition(a);
            QTextBlockFormat format;
            format.setAlignment(pick(2) == 0 ? Qt::AlignRight : Qt::AlignLeft);
            cursor.mergeBlockFormat(format);
            return QStringLiteral("paragraph format at %1").arg(a);
        }
        if (choice < 86) {
            // With nothing to undo this changes nothing; the callers compare the counts all the
            // same.
            document.undo();
            return QStringLiteral("undo");
        }
        if (choice < 90) {
            document.redo();
            return QStringLiteral("redo");
        }
        if (choice < 96) {
            // An edit the undo stack never sees: block revisions stay as
            // they were, the counts must not.
            document.setUndoRedoEnabled(false);
            // Turning undo off has also emptied the undo stack, so a later undo can reach only the
            // edits made after this one. The selection is 0 to 2 characters long, which makes this
            // an insertion or a small replacement.
            cursor.setPosition(a);
            cursor.setPosition(qMin(size, a + pick(3)), QTextCursor::KeepAnchor);
            cursor.insertText(randomText());
            document.setUndoRedoEnabled(true);
            return QStringLiteral("insert with undo off at %1").arg(a);
        }
        if (choice < 98) {
            cursor.setPosition(a);
            cursor.setPosition(b, QTextCursor::KeepAnchor);
            // The edit block makes the three insertions one undo step, so a later undo takes them
            // back together. The first one also replaces the selection.
            cursor.beginEditBlock();
            cursor.insertText(randomText());
            cursor.insertBlock();
            cursor.insertText(randomText());
            cursor.endEditBlock();
            // The selection may run either way, so the smaller position is where the change
            // begins.
            return QStringLiteral("edit block at %1").arg(qMin(a, b));
        }
        if (choice < 99) {
            // setPlainText resets the undo history as well, so an undo drawn next finds nothing to
            // take back.
            document.setPlainText(randomText() + randomText());
            return QStringLiteral("new text");
        }
        document.clear();
        return QStringLiteral("clear");
    }

  private:
    // Gives 0..bound-1. A bound of 0 or less gives 0 and draws nothing from the generator.
    int pick(int bound) { return bound <= 0 ? 0 : int(random_.bounded(bound)); }

    QString randomText() {
        static const QString pieces[] = {
            QStringLiteral("а"),      QStringLiteral("b"),      QStringLiteral("слово"),
            QStringLiteral(" "),      QStringLiteral("  "),     QStringLiteral("\t"),
            QStringLiteral("\n"),     QStringLiteral("\r\n"),   QStringLiteral("\u00A0"),
            QStringLiteral("\u2028"), QStringLiteral("\u2029"), QStringLiteral("\U0001F600"),
            QStringLiteral("«"),      QStringLiteral("…"),      QStringLiteral("00:01:02"),
        };
        QString text;
        // One to six pieces, repeats allowed. Some hold a line break or a paragraph separator, so
        // a plain insert may split paragraphs too.
        for (int n = 1 + pick(6); n > 0; --n) {
            text += pieces[pick(int(std::size(pieces)))];
        }
        return text;
    }

    // Its state moves on with each draw, so one object has to make all the edits of a series.
    QRandomGenerator random_;
};

// Runs the event loop until every counter thread has handed over and gone:
// waits for the threads' events, never for a fixed time.
bool settle(const CharCounter& counter) {
    const QDeadlineTimer deadline(30000);
    while (counter.pendingThreads() > 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // A loop that only calls processEvents does not deliver deferred deletions, so objects
        // released with deleteLater would stay alive without this call.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return counter.pendingThreads() == 0;
}

// Four paragraphs, the third empty, with tabs, a surrogate pair, a no-break space, a line
// separator and a double space among them. singleChanges addresses this text by position, so a
// character added or removed here shifts its cases.
QString startText() {
    return QStringLiteral(
        "00:00:01 Первая\tреплика.\n"
        "00:00:05 «Вторая» — \U0001F600 и\u00A0ещё.\n"
        "\n"
        "Строка\u2028с переводом  строки.");
}

}  // namespace

class SignTallyTest : public QObject {
    Q_OBJECT

  private slots:
    void singleChanges();
    void followsEveryRandomChange_data();
    void followsEveryRandomChange();
    void counterFollowsRandomBursts_data();
    void counterFollowsRandomBursts();
    void counterFollowsANewDocument();
    void leavingTakesTheBlockDataAway();
};

void SignTallyTest::singleChanges() {
    struct Case {
        const char* name;
        std::function<void(QTextDocument&)> change;
    };
    // Gives a cursor at `from`, or one with from..to selected. The default of -1 means no
    // selection.
    const auto at = [](QTextDocument& d, int from, int to = -1) {
        QTextCursor cursor(&d);
        cursor.setPosition(from);
        if (to >= 0) {
            cursor.setPosition(to, QTextCursor::KeepAnchor);
        }
        return cursor;
    };
    // startText: block 0 is 0..24, its separator at 25; block 1 starts at 26.
    const Case cases[] = {
        {"type a letter", [&](QTextDocument& d) { at(d, 3).insertText(QStringLiteral("x")); }},
        {"type a space", [&](QTextDocument& d) { at(d, 3).insertText(QStringLiteral(" ")); }},
        {"type over a tab",
         [&](QTextDocument& d) { at(d, 15, 16).insertText(QStringLiteral("y")); }},
        {"split a paragraph", [&](QTextDocument& d) { at(d, 9).insertBlock(); }},
        {"split at a paragraph start", [&](QTextDocument& d) { at(d, 26).insertBlock(); }},
        {"split with pasted lines",
         [&](QTextDocument& d) { at(d, 9).insertText(QStringLiteral("a\nb c\r\n\td")); }},
        {"join two paragraphs", [&](QTextDocument& d) { at(d, 25, 26).removeSelectedText(); }},
        {"join three paragraphs", [&](QTextDocument& d) { at(d, 20, 60).removeSelectedText(); }},
        {"delete a word", [&](QTextDocument& d) { at(d, 9, 15).removeSelectedText(); }},
        {"delete an empty paragraph",
         [&](QTextDocument& d) {
             QTextCursor cursor = at(d, 0);
             // Two blocks on from the start is the empty third paragraph. Deleting the character
             // before it removes the separator that ends the second.
             cursor.movePosition(QTextCursor::NextBlock, QTextCursor::MoveAnchor, 2);
             cursor.deletePreviousChar();
         }},
        {"delete everything",
         [&](QTextDocument& d) { at(d, 0, d.characterCount() - 1).removeSelectedText(); }},
        {"delete half a surrogate pair",
         [&](QTextDocument& d) { at(d, 46, 47).removeSelectedText(); }},
        {"format a stretch", [&](QTextDocument& d) { at(d, 2, 40).mergeCharFormat(boldFormat()); }},
        {"format splits a surrogate pair",
         [&](QTextDocument& d) { at(d, 45, 46).mergeCharFormat(boldFormat()); }},
        {"paragraph format",
         [&](QTextDocument& d) {
             QTextBlockFormat format;
             format.setAlignment(Qt::AlignRight);
             at(d, 30).mergeBlockFormat(format);
         }},
        {"undo a join",
         [&](QTextDocument& d) {
             at(d, 25, 26).removeSelectedText();
             d.undo();
         }},
        {"undo and redo a deletion",
         [&](QTextDocument& d) {
             at(d, 5, 50).removeSelectedText();
             d.undo();
             d.redo();
         }},
        {"edit with undo off",
         [&](QTextDocument& d) {
             d.setUndoRedoEnabled(false);
             at(d, 3, 4).insertText(QStringLiteral("  "));
             d.setUndoRedoEnabled(true);
         }},
        {"new text", [&](QTextDocument& d) { d.setPlainText(QStringLiteral("a b\nc")); }},
        {"clear", [&](QTextDocument& d) { d.clear(); }},
    };
    // Each case gets a fresh document and tally, so no change builds on another. The tally follows
    // before the change and its first counts are checked, so a later difference comes from the
    // change itself.
    for (const Case& c : cases) {
        QTextDocument document;
        document.setPlainText(startText());
        SignTally tally;
        tally.follow(&document);
        QCOMPARE(tally.counts(), tavrik::countSigns(document));
        c.change(document);
        const SignCounts full = tavrik::countSigns(document);
        QVERIFY2(
            tally.counts() == full,
            qPrintable(QStringLiteral("%1: kept %2, full %3")
                           .arg(QLatin1String(c.name), describe(tally.counts()), describe(full))));
    }
    // The pair split by a format is still one character.
    QTextDocument document;
    document.setPlainText(QStringLiteral("\U0001F600"));
    // Bold on the first of the two code units puts the halves of the pair into separate fragments.
    // A count that took each fragment alone would not see them as one character.
    at(document, 0, 1).mergeCharFormat(boldFormat());
    QCOMPARE(tavrik::countSigns(document), (SignCounts{1, 1}));
}

void SignTallyTest::followsEveryRandomChange_data() {
    QTest::addColumn<quint32>("seed");
    // Fixed seeds keep the runs repeatable, and each is a row of its own, so a failure names its
    // seed.
    for (quint32 seed : {1u, 7u, 2024u, 31337u}) {
        QTest::addRow("seed %u", seed) << seed;
    }
}

void SignTallyTest::followsEveryRandomChange() {
    QFETCH(quint32, seed);
    QTextDocument document;
    document.setPlainText(startText());
    SignTally tally;
    tally.follow(&document);
    RandomEdits edits(seed);
    // The counts are compared after each step, not once at the end: an error is caught at the
    // change that made it, before a later new text or clear could hide it.
    for (int step = 0; step < 400; ++step) {
        const QString change = edits.apply(document);
        const SignCounts full = tavrik::countSigns(document);
        QVERIFY2(tally.counts() == full,
                 qPrintable(QStringLiteral("step %1, %2: kept %3, full %4")
                                .arg(step)
                                .arg(change, describe(tally.counts()), describe(full))));
    }
}

void SignTallyTest::counterFollowsRandomBursts_data() {
    followsEveryRandomChange_data();
}

void SignTallyTest::counterFollowsRandomBursts() {
    // The window's way: every change of the editor starts a counter thread,
    // a burst of changes ends with the counts of the final text.
    QFETCH(quint32, seed);
    QPlainTextEdit editor;
    CharCounter counter(&editor);
    connect(&editor, &QPlainTextEdit::textChanged, &counter, &CharCounter::memo2Change);
    editor.setPlainText(startText());
    RandomEdits edits(seed);
    // A generator of its own: drawing a burst's size does not move the series of edits on.
    QRandomGenerator burstSizes(seed);
    int step = 0;
    for (int burst = 0; burst < 60; ++burst) {
        QStringList changes;
        // A burst is 1 to 8 edits with no turn of the event loop between them, so the counter has
        // to cope with changes that pile up before it can count.
        for (int n = 1 + int(burstSizes.bounded(8)); n > 0; --n, ++step) {
            changes << edits.apply(*editor.document());
        }
        // The counts may be read only after the threads have handed over; before that they can
        // still be those of the previous burst.
        QVERIFY(settle(counter));
        const SignCounts full = tavrik::countSigns(*editor.document());
        QVERIFY2(counter.counts() == full,
                 qPrintable(QStringLiteral("burst %1 (%2): counted %3, full %4")
                                .arg(burst)
                                .arg(changes.join(QStringLiteral(", ")), describe(counter.counts()),
                                     describe(full))));
    }
    // Sixty bursts of 1 to 8 edits give between 60 and 480 steps. This stops the test from passing
    // on a series too short to mean much.
    QVERIFY(step >= 200);
}

void SignTallyTest::counterFollowsANewDocument() {
    QPlainTextEdit editor;
    CharCounter counter(&editor);
    connect(&editor, &QPlainTextEdit::textChanged, &counter, &CharCounter::memo2Change);
    editor.setPlainText(QStringLiteral("abc"));
    QTRY_COMPARE(counter.counts(), (SignCounts{3, 3}));

    auto* other = new QTextDocument(&editor);
    // QPlainTextEdit accepts only a document with a QPlainTextDocumentLayout, so the layout has to
    // be set before setDocument.
    other->setDocumentLayout(new QPlainTextDocumentLayout(other));
    other->setPlainText(QStringLiteral("a b c d"));
    editor.setDocument(other);
    // Called directly, and the result is read at once with no turn of the event loop. "a b c d"
    // has 4 letters and 3 spaces, hence 7 and 4.
    counter.CountSigns();
    QCOMPARE(counter.counts(), (SignCounts{7, 4}));
    editor.moveCursor(QTextCursor::End);
    // The line break is not counted and the letter is, so both figures rise by one. This shows
    // that edits of the new document reach the counter.
    editor.insertPlainText(QStringLiteral("\ne"));
    QTRY_COMPARE(counter.pendingThreads(), 0);
    QCOMPARE(counter.counts(), (SignCounts{8, 5}));
}

void SignTallyTest::leavingTakesTheBlockDataAway() {
    // A tally that goes, or moves on, leaves no figures in the blocks: a new
    // tally on the same document counts from scratch, not from stale data.
    QTextDocument document;
    document.setPlainText(QStringLiteral("a\nb b\n"));
    {
        SignTally first;
        first.follow(&document);
        // Makes sure the tally did put data into the blocks; without that, finding none after its
        // end would prove nothing.
        QVERIFY(document.begin().userData() != nullptr);
    }
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QCOMPARE(block.userData(), nullptr);
    }
    SignTally second;
    second.follow(&document);
    QTextDocument other;
    // Following another document has to clear the blocks of the one left behind, just as the
    // tally's end does.
    second.follow(&other);
    QCOMPARE(document.begin().userData(), nullptr);
    QTextCursor(&document).insertText(QStringLiteral("zzz"));
    // The edit was made in the document no longer followed, so the counts stay those of the empty
    // one.
    QCOMPARE(second.counts(), (SignCounts{}));
    second.follow(&document);
    // "a" and "b b" give 4 and 3, and the "zzz" inserted meanwhile adds 3 to each. Figures left
    // from the first visit would lack it.
    QCOMPARE(second.counts(), (SignCounts{7, 6}));
}

// The class is declared in this .cpp, so its moc output has to be included after it.
QTEST_MAIN(SignTallyTest)
#include "SignTallyTest.moc"
