// tavrik-check --fix end to end: the diff that patch applies, the kinds
// asked for, files corrected in place in their own encoding and breaks.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "ProgramRun.h"

namespace {

using Run = tavrik::test::ProgramRun;

// Hands input on to the started program. patch is given no file name for its diff, so this is how
// it receives the one that --fix printed.
Run run(const QString& program, const QStringList& arguments, const QString& directory,
        const QByteArray& input = {}) {
    return tavrik::test::runProgram(program, arguments, directory, input);
}

Run check(const QStringList& arguments, const QString& directory) {
    return run(QStringLiteral(TAVRIK_CHECK_PATH), arguments, directory);
}

// A failed QVERIFY or QCOMPARE leaves only this helper: the failure is recorded, but the calling
// test runs on. The file is closed when the QFile goes out of scope, so the bytes are on disk
// before a program is started on them.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Never fails by itself: a file that cannot be opened yields a marker text, which then shows up as
// the actual value in the caller's comparison.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Eleven lines, two changes far apart (two hunks) and one near the end
// without a final line break.
const QByteArray kText =
    "00:00:01 Первая  строка.\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9 \r\n10\r\n00:00:05 Конец  ";
const QByteArray kFixed =
    "00:00:01 Первая строка.\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n00:00:05 Конец";

}  // namespace

// Qt Test runs each private slot as a test and calls a slot ending in _data first, to fill the
// rows for the test of the same name. Each test works in a temporary directory of its own, removed
// at the end of its scope, so no test depends on files left by another.
class FixCommandTest : public QObject {
    Q_OBJECT
  private slots:
    // One diff for two files, one of them read through a decoding
    // (Windows-1251, lone LF and CR breaks): patch makes both corrected.
    void diffIsAppliedByPatch() {
        const QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("t.txt")), kText);
        // The lone CR sits within what patch takes for one line, "1\r2", as patch ends lines at
        // LF.
        const QByteArray cp1251 = "\xcf\xf0\xe8  \xe2\xe5\xf2 \n1\r2\n3\n4\n5\n6\n7\n\xe4\xe0 \n";
        writeFile(dir.filePath(QStringLiteral("w.txt")), cp1251);
        const Run fixed =
            check({QStringLiteral("--fix"), QStringLiteral("t.txt"), QStringLiteral("w.txt")},
                  dir.path());
        // Status 1 says there was something to correct, also when the files themselves are left
        // alone.
        QCOMPARE(fixed.exitCode, 1);
        QVERIFY(fixed.out.startsWith("--- a/t.txt\n+++ b/t.txt\n@@ -1,4 +1,4 @@\n"));
        // The marker is the last thing in the part for t.txt, whose final line has no break before
        // or after the change. The header of the next file has to start on a line of its own right
        // after it.
        QVERIFY(fixed.out.contains("\n\\ No newline at end of file\n--- a/w.txt\n+++ b/w.txt\n"));
        QCOMPARE(fixed.out.count("\n@@ "), 3);
        QCOMPARE(readFile(dir.filePath(QStringLiteral("t.txt"))), kText);  // only printed

        // -p1 strips the a/ and b/ in front of the names, so patch finds the files in the
        // directory it runs in.
        const Run patched =
            run(QStringLiteral("patch"), {QStringLiteral("-p1")}, dir.path(), fixed.out);
        QVERIFY2(patched.exitCode == 0, patched.out + patched.err);
        QCOMPARE(readFile(dir.filePath(QStringLiteral("t.txt"))), kFixed);
        // Still Windows-1251 with its lone CR: the diff has to carry the file's own bytes, not the
        // decoded text, or patch would not find the lines to replace.
        QCOMPARE(readFile(dir.filePath(QStringLiteral("w.txt"))),
                 QByteArray("\xcf\xf0\xe8 \xe2\xe5\xf2\n1\r2\n3\n4\n5\n6\n7\n\xe4\xe0\n"));
        // Nothing left to correct.
        const Run again =
            check({QStringLiteral("--fix"), QStringLiteral("t.txt"), QStringLiteral("w.txt")},
                  dir.path());
        QCOMPARE(again.exitCode, 0);
        QVERIFY(again.out.isEmpty());
    }

    void kindsAreChosen_data() {
        QTest::addColumn<QString>("fix");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("after");
        // One line with something for each kind named in the rows: a space before the comma, two
        // spaces in a row, a hyphen used as a dash, straight quotes, a one-digit hour and a space
        // before the break. What stays in the expected text is what was not asked for.
        const QByteArray text = "Да , нет  - \"так\" 0:01:02 \r\n";
        // Without a list only the surplus spaces go: the doubled one and the one before the break.
        // The comma, hyphen, quotes and timecode stay.
        QTest::newRow("default") << QStringLiteral("--fix") << 1
                                 << QByteArray("Да , нет - \"так\" 0:01:02\r\n");
        // A list replaces the default kinds instead of adding to them, so the doubled space and
        // the one before the break stay here.
        QTest::newRow("two others") << QStringLiteral("--fix=quotes,timecode-format") << 1
                                    << QByteArray("Да , нет  - «так» 00:01:02 \r\n");
        // The dash correction takes in the spaces before the hyphen: both give way to one no-break
        // space (C2 A0) followed by an em dash (E2 80 94). The space before the break stays.
        QTest::newRow("mark and dash")
            << QStringLiteral("--fix=space-before-mark,dash") << 1
            << QByteArray("Да, нет\xC2\xA0\xE2\x80\x94 \"так\" 0:01:02 \r\n");
        // One unknown name refuses the whole run: quotes is a valid kind, yet the quotes are not
        // corrected either.
        QTest::newRow("unknown kind") << QStringLiteral("--fix=quotes,spaces") << 2 << text;
    }
    void kindsAreChosen() {
        QFETCH(QString, fix);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, after);
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("k.txt"));
        // Must be the same bytes as text in the data function, since the row for the unknown kind
        // expects the file back unchanged.
        writeFile(path, "Да , нет  - \"так\" 0:01:02 \r\n");
        const Run fixed = check({fix, QStringLiteral("--in-place"), path}, dir.path());
        QCOMPARE(fixed.exitCode, exitCode);
        QCOMPARE(readFile(path), after);
    }

    // The typo comes from a check with the options given: the dots are the
    // timecodes only with --separator dot. Never made unless asked for.
    void typoFollowsTheCheckOptions() {
        // Read as timecodes, 10.02.03 breaks the order between 01.01.50 and 01.02.10. With the
        // digits of its first pair swapped it becomes 01.02.03, which fits between them.
        const QByteArray text = "01.01.50 a.\r\n10.02.03 b.\r\n01.02.10 c.\r\n01.02.40 d.\r\n";
        const QByteArray fixed = "01.01.50 a.\r\n01.02.03 b.\r\n01.02.10 c.\r\n01.02.40 d.\r\n";
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.txt"));
        writeFile(path, text);
        // The two runs that must change nothing come first, on the same file: plain --fix, which
        // leaves typos out, then --fix=typo without the separator. One comparison after them
        // covers both.
        QCOMPARE(check({QStringLiteral("--fix"), QStringLiteral("--in-place"), path}, dir.path())
                     .exitCode,
                 0);
        QCOMPARE(
            check({QStringLiteral("--fix=typo"), QStringLiteral("--in-place"), path}, dir.path())
                .exitCode,
            0);
        QCOMPARE(readFile(path), text);
        QCOMPARE(check({QStringLiteral("--fix=typo"), QStringLiteral("--separator"),
                        QStringLiteral("dot"), QStringLiteral("--in-place"), path},
                       dir.path())
                     .exitCode,
                 1);
        QCOMPARE(readFile(path), fixed);
    }

    // Each file keeps its encoding, byte-order mark and line breaks; lines
    // without a change keep their bytes, also bytes that were not readable.
    void inPlaceKeepsEncodingAndBreaks_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("windows-1251 crlf")
            << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2  \xec\xe8\xf0 \r\n\xe4\xe0\r\n")
            << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2 \xec\xe8\xf0\r\n\xe4\xe0\r\n");
        // The literal is split after the mark because a hex escape takes in as many hex digits as
        // follow: "\xBFa" would be read as one escape.
        QTest::newRow("utf-8 bom lf") << QByteArray(
                                             "\xEF\xBB\xBF"
                                             "a  b\nc \n")
                                      << QByteArray(
                                             "\xEF\xBB\xBF"
                                             "a b\nc\n");
        QTest::newRow("mixed breaks, bad byte elsewhere")
            << QByteArray("\xD0\xBF\xD1\x80\xD0\xB8 \xff\r\nx  y\rz \n")
            << QByteArray("\xD0\xBF\xD1\x80\xD0\xB8 \xff\r\nx y\rz\n");
        // The sizes are given because the text holds zero bytes, at which a plain C string would
        // end. Two bytes of mark and four characters make 10; one space less makes 8.
        QTest::newRow("utf-16le") << QByteArray(
                                         "\xFF\xFE"
                                         "a\0 \0 \0b\0",
                                         10)
                                  << QByteArray(
                                         "\xFF\xFE"
                                         "a\0 \0b\0",
                                         8);
    }
    void inPlaceKeepsEncodingAndBreaks() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.txt"));
        writeFile(path, before);
        // Reading is allowed to group and others, so a file replaced by a new one with rights for
        // its owner alone would be noticed below.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ReadGroup | QFileDevice::ReadOther);
        // Read back instead of reusing the value set, since Qt also reports flags for the current
        // user, which were not in the call.
        const QFileDevice::Permissions permissions = QFileInfo(path).permissions();
        const Run fixed =
            check({QStringLiteral("--fix"), QStringLiteral("--in-place"), path}, dir.path());
        QCOMPARE(fixed.exitCode, 1);
        QVERIFY(fixed.out.isEmpty());
        QCOMPARE(readFile(path), after);
        QCOMPARE(QFileInfo(path).permissions(), permissions);
        // Hidden files are counted too, so a helper file left beside the corrected one fails the
        // test even if its name starts with a dot.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    // Refusals leave every file as it was: a document, standard input, a
    // line whose bytes were replaced on reading, a missing file.
    void inPlaceRefusals() {
        const QTemporaryDir dir;
        const QString html = dir.filePath(QStringLiteral("d.html"));
        const QByteArray page = "<html><body><p>a \xC2\xA0 b</p></body></html>";
        writeFile(html, page);
        const QString bad = dir.filePath(QStringLiteral("b.txt"));
        // The invalid byte FF is in the same line as the doubled space, unlike in the in-place row
        // with a bad byte elsewhere. Writing this line back would lose the byte, so the file is
        // refused.
        const QByteArray damaged = "\xD0\xBF\xD1\x80\xD0\xB8\xff  x\r\n";
        writeFile(bad, damaged);
        const QString clean = dir.filePath(QStringLiteral("c.txt"));
        writeFile(clean, "Ничего.\r\n");
        // All four in one call: the errors must not stop the others from being reported, and
        // status 2 wins although c.txt has nothing wrong.
        const Run fixed = check({QStringLiteral("--fix"), QStringLiteral("--in-place"), html, bad,
                                 clean, dir.filePath(QStringLiteral("none.txt"))},
                                dir.path());
        QCOMPARE(fixed.exitCode, 2);
        QVERIFY(fixed.err.contains("d.html: a document is not rewritten in place"));
        QVERIFY(fixed.err.contains("b.txt: line 1"));
        QCOMPARE(readFile(html), page);
        QCOMPARE(readFile(bad), damaged);
        QCOMPARE(readFile(clean), QByteArray("Ничего.\r\n"));
        // Clean alone: nothing to do, status 0.
        QCOMPARE(check({QStringLiteral("--fix"), QStringLiteral("--in-place"), clean}, dir.path())
                     .exitCode,
                 0);
        QCOMPARE(check({QStringLiteral("--fix"), QStringLiteral("--in-place"), QStringLiteral("-")},
                       dir.path())
                     .exitCode,
                 2);
        // The usage errors.
        QCOMPARE(check({QStringLiteral("--in-place"), clean}, dir.path()).exitCode, 2);
        QCOMPARE(check({QStringLiteral("--fix"), QStringLiteral("--format"), QStringLiteral("json"),
                        clean},
                       dir.path())
                     .exitCode,
                 2);
    }
};

// The tests need no window system, so the main function sets up a QCoreApplication only.
QTEST_GUILESS_MAIN(FixCommandTest)
#include "FixCommandTest.moc"
