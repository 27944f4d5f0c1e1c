// The unified diff of a text and its changes: where hunks start, end and
// join, how changed lines group, and the marks at the text's end.
#include <QTest>

#include <string>
#include <vector>

#include "Output.h"
#include "UnifiedDiff.h"

namespace {

// Offsets and lengths count bytes of the old text; length 0 inserts, and an empty replacement
// deletes.
tavrik::Fix change(std::size_t offset, std::size_t length, const char* replacement) {
    tavrik::Fix fix;
    fix.offset = offset;
    fix.length = length;
    fix.replacement = replacement;
    return fix;
}

// "0\n1\n...\n9\n": line k starts at 2k.
const QByteArray kTen = "0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n";

}  // namespace

// Lets a list of changes be stored as a test column and fetched again by QFETCH.
Q_DECLARE_METATYPE(std::vector<tavrik::Fix>)

class UnifiedDiffTest : public QObject {
    Q_OBJECT
  private slots:
    void diff_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<std::vector<tavrik::Fix>>("changes");
        QTest::addColumn<int>("context");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray head = "--- a/t\n+++ b/t\n";

        QTest::newRow("context cut at both ends")
            << QByteArray("a\nb\nc\n") << std::vector{change(2, 1, "B")} << 3
            << head + "@@ -1,3 +1,3 @@\n a\n-b\n+B\n c\n";
        // Offsets 2 and 8 are the lines "1" and "4". With one line of context they cover 0-2 and
        // 3-5, which touch, so one hunk holds both.
        QTest::newRow("one line apart from the next context: one hunk")
            << kTen << std::vector{change(2, 1, "x"), change(8, 1, "y")} << 1
            << head + "@@ -1,6 +1,6 @@\n 0\n-1\n+x\n 2\n 3\n-4\n+y\n 5\n";
        // Offset 10 is line "5", whose context starts at "4". Line "3" belongs to neither side,
        // and that is enough to split.
        QTest::newRow("two lines apart: two hunks")
            << kTen << std::vector{change(2, 1, "x"), change(10, 1, "y")} << 1
            << head + "@@ -1,3 +1,3 @@\n 0\n-1\n+x\n 2\n@@ -5,3 +5,3 @@\n 4\n-5\n+y\n 6\n";
        QTest::newRow("a later hunk's context starts lines back")
            << kTen << std::vector{change(0, 1, "x"), change(16, 1, "y")} << 2
            << head + "@@ -1,3 +1,3 @@\n-0\n+x\n 1\n 2\n@@ -7,4 +7,4 @@\n 6\n 7\n-8\n+y\n 9\n";
        // Offsets 4 and 5 are both in line "2": it becomes "a", then "!" is inserted behind it.
        // Lines "2" and "3" form one group, while "5" gets its own hunk since "4" is unchanged and
        // there is no context.
        QTest::newRow("adjacent lines: all that go, then all that come")
            << kTen
            << std::vector{change(4, 1, "a"), change(5, 0, "!"), change(6, 1, "b"),
                           change(10, 1, "c")}
            << 0 << head + "@@ -3,2 +3,2 @@\n-2\n-3\n+a!\n+b\n@@ -6,1 +6,1 @@\n-5\n+c\n";
        // Replacing "1" by "1" must not open a hunk, so lines are compared after their changes are
        // applied.
        QTest::newRow("a line its changes leave as it was")
            << kTen << std::vector{change(2, 1, "1"), change(12, 1, "z")} << 0
            << head + "@@ -7,1 +7,1 @@\n-6\n+z\n";
        QTest::newRow("nothing changed: nothing written")
            << kTen << std::vector{change(2, 0, ""), change(4, 1, "2")} << 3 << QByteArray();
        // The marker stands twice because both the old and the new last line lack a break.
        QTest::newRow("last line without a break")
            << QByteArray("a\nb  ") << std::vector{change(3, 2, "")} << 3
            << head +
                   "@@ -1,2 +1,2 @@\n a\n-b  \n\\ No newline at end of file\n+b\n"
                   "\\ No newline at end of file\n";
        // Lines end at LF, so the CR stays in the line's text and is written out with it.
        QTest::newRow("CR LF breaks") << QByteArray("a \r\nb\r\n") << std::vector{change(1, 1, "")}
                                      << 3 << head + "@@ -1,2 +1,2 @@\n-a \r\n+a\r\n b\r\n";
    }
    void diff() {
        QFETCH(QByteArray, text);
        QFETCH(std::vector<tavrik::Fix>, changes);
        QFETCH(int, context);
        QFETCH(QByteArray, expected);
        std::string written;
        {
            // The block destroys out before written is compared, so anything it would write only
            // at its end is included.
            tavrik::reports::Output out(written);
            tavrik::cli::writeUnifiedDiff(out, "t", text.toStdString(), changes, context);
        }
        QCOMPARE(QByteArray::fromStdString(written), expected);
    }
};

QTEST_GUILESS_MAIN(UnifiedDiffTest)
#include "UnifiedDiffTest.moc"
