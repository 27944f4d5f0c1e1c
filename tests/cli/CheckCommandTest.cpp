// End-to-end runs of tavrik-check: files written by the test, the binary
// started with QProcess, its output and exit status read back.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "DocumentFixtures.h"
#include "ProgramRun.h"
#include "tavrik/engine.h"

namespace {

using Run = tavrik::test::ProgramRun;

// The base for the children's environment. A test that needs more variables takes a copy and adds
// to it, as fileTruncatedWhileRead() does, so the other runs are not touched.
QProcessEnvironment checkEnvironment() {
    return tavrik::test::programEnvironment();
}

// `input` becomes the child's standard input. The empty argument after `arguments` is the working
// directory, so tests that go through here pass full paths; runShell() is the one that sets a
// directory.
Run runCheck(const QStringList& arguments, const QByteArray& input = {},
             const QProcessEnvironment& environment = checkEnvironment()) {
    return tavrik::test::runProgram(QStringLiteral(TAVRIK_CHECK_PATH), arguments, {}, input,
                                    environment);
}

// tavrik-check started by the shell, for arguments that QProcess cannot pass
// (bytes that are not UTF-8): `script` runs with $0 the checker's path.
Run runShell(const QString& script, const QString& directory) {
    // With sh -c the first word after the script becomes $0, which is how the checker's path gets
    // in without being quoted into the script. The exit status is that of the script's last
    // command, so a script that does more after the check must keep the status itself.
    return tavrik::test::runProgram(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), script, QStringLiteral(TAVRIK_CHECK_PATH)}, directory);
}

// Reads one object a line. Anything else on standard output gives an empty list, so a caller must
// compare the size before it takes first() or [0].
QList<QJsonObject> jsonLines(const QByteArray& out) {
    QList<QJsonObject> objects;
    for (const QByteArray& line : out.split('\n')) {
        // The newline that ends the output leaves an empty piece after split(): "{}\n" gives "{}"
        // and "".
        if (line.isEmpty()) {
            continue;
        }
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject()) {
            qWarning("not a JSON object: %s (%s)", line.constData(),
                     qPrintable(error.errorString()));
            // The objects read before the bad line are dropped too, so output that is only partly
            // right cannot pass a size check.
            return {};
        }
        objects.append(doc.object());
    }
    return objects;
}

// Makes a table row as the JSON report holds it: five cells, all of them strings, the seconds too,
// so "10" and not 10.
QJsonArray row(std::initializer_list<const char*> cells) {
    QJsonArray array;
    for (const char* cell : cells) {
        array.append(QString::fromUtf8(cell));
    }
    return array;
}

// The typography fixture: a closing guillemet too few, a paragraph ending in
// "«", the second ending in an ellipsis. Written in UTF-8 with CR LF.
const QByteArray kTypography = "00:00:10 Шла Саша«\r\n00:00:20 Конец…\r\n";
// The same in Windows-1251.
const QByteArray kTypography1251 =
    "00:00:10 \xD8\xEB\xE0 \xD1\xE0\xF8\xE0\xAB\r\n00:00:20 \xCA\xEE\xED\xE5\xF6\x85\r\n";

// Nothing to find: 10 seconds between the timecodes, both paragraphs end in a full stop, and the
// brackets and guillemets come in pairs.
const QByteArray kClean = "00:00:10 Первый абзац.\r\n00:00:20 Второй (и последний) «абзац».\r\n";
// One finding and no other: 300 seconds are followed by 240, a difference of -60. Many tests use
// it to get exit status 1 and a single report line.
const QByteArray kBackward = "00:05:00 Раз.\r\n00:04:00 Два.\r\n";

}  // namespace

// Each test writes its files into one temporary folder, runs the checker on them and compares
// standard output, standard error and exit status. Throughout, 0 means nothing found, 1 means
// findings or a check that stopped, and 2 means that something could not be read, written or
// understood.
class CheckCommandTest : public QObject {
    Q_OBJECT

  private:
    // Shared by all the tests and removed with the object. Rows of one test write the same names
    // again, which replaces the earlier bytes, so no row may count on a file left by another.
    QTemporaryDir dir_;

    // The size is compared because write() may take fewer bytes than it was given. qFatal ends the
    // run, since QVERIFY cannot be used in a function that returns a value. The file is closed on
    // return, before a child can open it.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            qFatal("cannot write %s", qPrintable(path));
        }
        return path;
    }

  private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void outcomes_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("exitCode");

        QTest::newRow("clean") << QStringList{} << kClean << "ok" << QString() << 0;
        // The outcome "ok" says that the check ran to its end, not that the text is clean. The
        // findings show in the exit status.
        QTest::newRow("backward") << QStringList{} << kBackward << "ok" << QString() << 1;
        // The message is passed with its size, as a view's data() need not end in a zero byte.
        QTest::newRow("placeholder")
            << QStringList{} << QByteArray("Вставьте сюда текст документа.") << "no-timecodes"
            << QString::fromUtf8(tavrik::kNoTimecodesMessage.data(),
                                 tavrik::kNoTimecodesMessage.size())
            << 1;
        // A lone 12:34 in the middle of a sentence ends the check in the same way as a text
        // without any timecode.
        QTest::newRow("one timecode")
            << QStringList{} << QByteArray("Только 12:34 здесь.\r\n") << "no-timecodes"
            << QString::fromUtf8(tavrik::kNoTimecodesMessage.data(),
                                 tavrik::kNoTimecodesMessage.size())
            << 1;
        // Frames count from 0 and the default rate is 25, so 24 is the last number allowed and 25
        // is the first to stop the check.
        QTest::newRow("frame number")
            << QStringList{"--frames"} << QByteArray("10:00:00:25 А.\r\n10:00:05:00 Б.\r\n")
            << "frame-number" << QStringLiteral("Номер кадра не может быть более 24 [10:00:00:25]")
            << 1;
        // 78 cannot be a number of seconds, so the check stops here. The row gives the start of
        // the message, which is all that outcomes() compares.
        QTest::newRow("time error")
            << QStringList{} << QByteArray("Код 12:34:56:78.\r\n") << "time-error"
            << QStringLiteral("'00:56:78' is not a valid time") << 1;
    }

    // Each way a check ends, in JSON, text and summary form.
    void outcomes() {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, text);
        QFETCH(QString, outcome);
        QFETCH(QString, message);
        QFETCH(int, exitCode);
        const QString path = write(QStringLiteral("outcome.txt"), text);

        const Run json = runCheck(options + QStringList{"--format", "json", path});
        QCOMPARE(json.exitCode, exitCode);
        // A check that stops is a report like the others: it goes to standard output with status
        // 1, and standard error stays empty.
        QVERIFY(json.err.isEmpty());
        const auto objects = jsonLines(json.out);
        QCOMPARE(objects.size(), 1);
        const QJsonObject object = objects.first();
        // keys() comes sorted by name, so this list is alphabetical and says nothing of the order
        // in the output. The comparison is exact: a key added to the report must be added here as
        // well.
        QCOMPARE(object.keys(), QStringList({"counters", "encoding", "file", "findings", "message",
                                             "outcome", "rows", "scan", "timecodes", "warnings"}));
        QCOMPARE(object["encoding"].toString(), QStringLiteral("utf-8"));
        QCOMPARE(object["warnings"].toArray(), QJsonArray());
        QCOMPARE(object["file"].toString(), path);
        QCOMPARE(object["outcome"].toString(), outcome);
        if (outcome == QLatin1String("ok")) {
            // The key must be there with the value null. A missing key would read as undefined,
            // for which isNull() is false.
            QVERIFY(object["message"].isNull());
            QVERIFY(object["scan"].isObject());
        } else {
            // The window's message; an error box may add a full stop.
            QVERIFY2(object["message"].toString().startsWith(message),
                     qPrintable(object["message"].toString()));
            // A stopped check has no scan counts at all, while its two counters are still written
            // as 0. The fallback of -1 tells a written 0 from a missing counter.
            QVERIFY(object["scan"].isNull());
            QCOMPARE(object["counters"].toObject()["backward"].toInt(-1), 0);
            QCOMPARE(object["counters"].toObject()["long"].toInt(-1), 0);
        }

        const Run plain = runCheck(options + QStringList{path});
        QCOMPARE(plain.exitCode, exitCode);
        QVERIFY(plain.out.startsWith(("== " + path + " ==\n").toUtf8()));
        if (!message.isEmpty()) {
            QVERIFY2(QString::fromUtf8(plain.out).contains(message), plain.out.constData());
        }

        const Run summary = runCheck(options + QStringList{"--format", "summary", path});
        QCOMPARE(summary.exitCode, exitCode);
        const QList<QByteArray> fields = summary.out.trimmed().split('\t');
        // The file, the outcome, the two timecode counters and the seven scan counts: 2 + 2 + 7 =
        // 11.
        QCOMPARE(fields.size(), 11);
        QCOMPARE(QString::fromUtf8(fields[0]), path);
        QCOMPARE(QString::fromUtf8(fields[1]), outcome);
        QVERIFY(fields[2].startsWith("backward="));
        QCOMPARE(fields[10].startsWith("closeBracket="), true);
        // Where no scan was made the field has a hyphen in place of the number, so "not counted"
        // cannot be taken for 0.
        QCOMPARE(fields[10].endsWith('-'), outcome != QLatin1String("ok"));
    }

    // What the engine found comes out whole: rows in table order, with CR LF,
    // guillemets and Cyrillic intact, counters and scan counts.
    void jsonHoldsTheFindings() {
        const QString path = write(QStringLiteral("typography.txt"), kTypography);
        const Run run = runCheck({"--format", "json", path});
        QCOMPARE(run.exitCode, 1);
        const auto objects = jsonLines(run.out);
        QCOMPARE(objects.size(), 1);
        const QJsonObject object = objects.first();
        QCOMPARE(object["outcome"].toString(), QStringLiteral("ok"));
        QCOMPARE(object["timecodes"].toArray(), QJsonArray({"00:00:10", "00:00:20"}));
        // The first row is in the table though neither counter counts it: 20 - 10 = 10 is not
        // below 0 and not above 60. So the number of rows is not the number of findings. The last
        // snippet has three characters before the guillemet and six after it, and runs over the
        // line break.
        const QJsonArray expectedRows = {
            row({"00:00:10", "00:00:20", "10", "20", "10"}),
            row({" Саша«", "Нет знака", "", "", ""}),
            row({"аша«\r\n00:0", "Кавычка", "", "", ""}),
        };
        QCOMPARE(object["rows"].toArray(), expectedRows);
        QCOMPARE(object["counters"].toObject(), QJsonObject({{"backward", 0}, {"long", 0}}));
        // noEndMark is 1 and not 2, because the ellipsis that closes the second paragraph is taken
        // as an end mark.
        const QJsonObject scan{{"spaceBeforeBreak", 0}, {"doubleSpace", 0}, {"noEndMark", 1},
                               {"openQuote", 1},        {"closeQuote", 0},  {"openBracket", 0},
                               {"closeBracket", 0}};
        QCOMPARE(object["scan"].toObject(), scan);
    }

    // The JSON rows are the engine's cells, one for one, on a text with many
    // kinds of rows and characters that need escaping.
    void jsonMatchesTheEngine() {
        // Quotes, a backslash, a tab and the control character \x01 all need escaping in JSON. The
        // timecodes are 290, -60 and 3360 seconds apart, so there are steps both ways for the
        // counters.
        const QByteArray text =
            "00:00:10 Цитата  \"a\\b\t\"\r\n00:05:00 (скобка ((\r\n00:04:00 »x» "
            "\x01\r\n01:00:00 конец\r\n";
        // The name on disk is q"uo\te.txt. A backslash left unescaped in the report would turn
        // into a tab together with the t after it.
        const QString path = write(QStringLiteral("q\"uo\\te.txt"), text);
        const Run run = runCheck({"--format", "json", "--threshold", "100", path});
        QCOMPARE(run.exitCode, 1);
        const auto objects = jsonLines(run.out);
        QCOMPARE(objects.size(), 1);
        const QJsonObject object = objects.first();
        QCOMPARE(object["file"].toString(), path);

        tavrik::CheckOptions options;
        // Must be the value given to --threshold above, or the two tables are made by different
        // rules.
        options.threshold = 100;
        const tavrik::CheckResult result =
            tavrik::runCheck(std::string_view(text.constData(), text.size()), options);
        QVERIFY(result.completed());
        // Guards the loop below, which would compare nothing and pass if the engine found no rows.
        QVERIFY(result.rowCount() > 2);
        const QJsonArray rows = object["rows"].toArray();
        QCOMPARE(rows.size(), qsizetype(result.rowCount()));
        for (std::size_t r = 0; r < result.rowCount(); ++r) {
            for (int c = 0; c < tavrik::kColumnCount; ++c) {
                // All the columns are compared, the empty ones too, so a cell that is dropped or
                // moved is noticed.
                QCOMPARE(rows[qsizetype(r)].toArray()[c].toString(),
                         QString::fromStdString(result.cell(r, c)));
            }
        }
        QCOMPARE(object["counters"].toObject()["backward"].toInt(), int(result.backwardCount));
        QCOMPARE(object["counters"].toObject()["long"].toInt(), int(result.longCount));
        QCOMPARE(object["scan"].toObject()["doubleSpace"].toInt(), int(result.scan.doubleSpace));
        QCOMPARE(object["scan"].toObject()["openBracket"].toInt(), int(result.scan.openBracket));
    }

    void encodingsAndLineBreaks_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("options");

        // Copies are changed here, as the constants serve other tests. The replacement also works
        // on the Windows-1251 bytes, since CR and LF are the same there.
        QByteArray lf = kTypography;
        lf.replace("\r\n", "\n");
        QByteArray cr = kTypography;
        cr.replace("\r\n", "\r");
        QByteArray lf1251 = kTypography1251;
        lf1251.replace("\r\n", "\n");
        QByteArray cr1251 = kTypography1251;
        cr1251.replace("\r\n", "\r");

        QTest::newRow("utf-8 CR LF") << kTypography << QStringList{};
        QTest::newRow("utf-8 LF") << lf << QStringList{};
        QTest::newRow("utf-8 CR") << cr << QStringList{};
        QTest::newRow("utf-8 BOM") << "\xEF\xBB\xBF" + kTypography << QStringList{};
        QTest::newRow("utf-8 explicit") << lf << QStringList{"--encoding", "utf-8"};
        QTest::newRow("1251 CR LF") << kTypography1251 << QStringList{};
        QTest::newRow("1251 LF") << lf1251 << QStringList{};
        QTest::newRow("1251 CR") << cr1251 << QStringList{};
        QTest::newRow("1251 explicit") << cr1251 << QStringList{"--encoding", "windows-1251"};

        const QString text = QString::fromUtf8(kTypography);
        // utf16() gives the units in the machine's own byte order, so these bytes are
        // little-endian on a little-endian machine. The length is given because every ASCII
        // character has a zero byte, at which a plain C string would end.
        const QByteArray le(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        QByteArray be = le;
        // Swaps the two bytes of each unit to get the big-endian form. The mark is put in front
        // afterwards, in its own order for each form.
        for (qsizetype i = 0; i + 1 < be.size(); i += 2) {
            std::swap(be[i], be[i + 1]);
        }
        QTest::newRow("utf-16 LE BOM") << "\xFF\xFE" + le << QStringList{};
        QTest::newRow("utf-16 BE BOM") << "\xFE\xFF" + be << QStringList{};
        // Without a mark the order cannot be told from the file; --encoding utf-16 is expected to
        // read it as little-endian.
        QTest::newRow("utf-16 explicit, no BOM") << le << QStringList{"--encoding", "utf-16"};
    }

    // Every encoding and line-break style gives the report of the UTF-8 CR LF
    // original.
    void encodingsAndLineBreaks() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, options);
        const QString reference = write(QStringLiteral("reference.txt"), kTypography);
        const QString variant = write(QStringLiteral("variant.txt"), bytes);
        // The report to match comes from the checker itself, not from a fixed text, so this test
        // is about reading the file and jsonHoldsTheFindings() about what is found in it.
        const Run expected = runCheck({"--format", "json", reference});
        const Run actual = runCheck(options + QStringList{"--format", "json", variant});
        QCOMPARE(actual.exitCode, expected.exitCode);
        auto objects = jsonLines(actual.out);
        auto expectedObjects = jsonLines(expected.out);
        QCOMPARE(objects.size(), 1);
        QCOMPARE(expectedObjects.size(), 1);
        // Windows-1251 found by the automatic choice is said; nothing else is.
        const bool guessed = QTest::currentDataTag() == QByteArray("1251 CR LF") ||
                             QTest::currentDataTag() == QByteArray("1251 LF") ||
                             QTest::currentDataTag() == QByteArray("1251 CR");
        QCOMPARE(actual.err.isEmpty(), !guessed);
        QCOMPARE(objects[0]["warnings"].toArray().size(), guessed ? 1 : 0);
        // These three may differ by design. All the rest must be equal, the snippet cells
        // included, so a file with bare LF or CR also shows CR LF in them.
        for (const char* key : {"file", "encoding", "warnings"}) {
            objects[0].remove(key);
            expectedObjects[0].remove(key);
        }
        QCOMPARE(objects[0], expectedObjects[0]);
    }

    // A few bytes that are not UTF-8 in a UTF-8 text: read as UTF-8 with
    // U+FFFD, said on standard error and in JSON, and the exit status stays
    // what the findings make it.
    void strayBytesWarn_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("place");
        QTest::addColumn<int>("exitCode");

        // A Windows-1251 dash in a word of the clean text.
        QByteArray dash = kClean;
        // The byte goes in before the first "абзац". Eight characters of timecode, a space, six
        // letters and a space come before it, which makes column 17. In bytes it would be 23, as a
        // Cyrillic letter takes two: columns count characters.
        dash.insert(dash.indexOf("абзац"), '\x97');
        QTest::newRow("dash") << dash << "utf-8"
                              << "line 1, column 17" << 0;
        // A text cut in the middle of a character.
        QTest::newRow("cut") << kClean + "\xD0"
                             << "utf-8"
                             << "line 3, column 1" << 0;
        // With a byte-order mark the mark is not read as text.
        QTest::newRow("BOM") << "\xEF\xBB\xBF" + dash << "utf-8"
                             << "line 1, column 17" << 0;
        // The text after "00:00:10 " holds the first byte above ASCII, so column 10. Status 1
        // comes from the text's own findings and not from the warning, as the rows with status 0
        // show.
        QTest::newRow("windows-1251") << kTypography1251 << "windows-1251"
                                      << "line 1, column 10" << 1;
    }

    void strayBytesWarn() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, encoding);
        QFETCH(QString, place);
        QFETCH(int, exitCode);
        const QString path = write(QStringLiteral("stray.txt"), bytes);
        const Run run = runCheck({"--format", "json", path});
        QCOMPARE(run.exitCode, exitCode);
        const QString err = QString::fromUtf8(run.err);
        QVERIFY2(err.startsWith("tavrik-check: warning: " + path + ": "), run.err.constData());
        QVERIFY2(err.contains(encoding) && err.contains(place), run.err.constData());
        // One warning a file, however many bytes are wrong: the Windows-1251 row has many.
        QCOMPARE(err.count('\n'), 1);
        const auto objects = jsonLines(run.out);
        QCOMPARE(objects.size(), 1);
        QCOMPARE(objects[0]["encoding"].toString(), encoding);
        // "tavrik-check: " has 14 characters and "warning: " has 9, so mid(23) leaves the part
        // that starts with the path. JSON holds the same sentence without the program's name and
        // the line end.
        QCOMPARE(objects[0]["warnings"].toArray(), QJsonArray({err.mid(23).trimmed()}));
        // The guillemets of the text are read as such, not as "В«" pairs.
        const QJsonObject scan = objects[0]["scan"].toObject();
        QCOMPARE(scan["openQuote"].toInt(), 1);
        // The UTF-8 rows come from the clean text with its one pair; the Windows-1251 text opens a
        // guillemet and does not close it.
        QCOMPARE(scan["closeQuote"].toInt(), encoding == QLatin1String("utf-8") ? 1 : 0);
    }

    // A file that shrinks while it is read is an error (exit status 2) with
    // a message, not a crash; the other files are still checked.
    void fileTruncatedWhileRead() {
        QByteArray big;
        while (big.size() < 300000) {
            big += kBackward;
        }
        const QString path = write(QStringLiteral("shrinking.txt"), big);
        const QString clean = write(QStringLiteral("clean.txt"), kClean);
        QProcessEnvironment environment = checkEnvironment();
        // The loader takes read() from a preloaded library before the system's. The variable names
        // the one file to cut, so the second file on the command line is read as it is.
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TAVRIK_TRUNCATE_LIBRARY));
        environment.insert(QStringLiteral("TAVRIK_TRUNCATE_ON_READ"), path);
        // The sanitizer runtime wants to come first; the helper only wraps read().
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) +
                               QStringLiteral(":verify_asan_link_order=0"));
        const Run run = runCheck({"--format", "summary", path, clean}, {}, environment);
        // The file that failed decides the status, though the other one is clean. It gets a
        // message in place of a report line, which leaves one line on standard output.
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(QString::fromUtf8(run.err),
                 "tavrik-check: " + path + ": the file changed while it was read\n");
        QCOMPARE(run.out.count('\n'), 1);
        QVERIFY(run.out.startsWith(clean.toUtf8() + "\tok\t"));
        QCOMPARE(QFileInfo(path).size(), 0);  // the helper did truncate it
    }

    // A document gives exactly the rows and counts of the same text saved as
    // UTF-8 .txt; an old Word file is refused with a message.
    void documentsReadAsTheirText() {
        // A double space, a space before the break, a tab, a no-break space and an unclosed
        // bracket: things that are easily lost or changed when text is taken out of a document.
        // The last paragraph has no line break after it.
        const QString text = QString::fromUtf8(kTypography).chopped(2) +
                             QStringLiteral("\r\n00:00:05  Назад \r\n\t(скобка\u00A0«x»");
        const QString txt = write(QStringLiteral("interview.txt"), text.toUtf8());
        const Run expected = runCheck({"--format", "json", txt});
        QCOMPARE(expected.exitCode, 1);
        auto reference = jsonLines(expected.out);
        QCOMPARE(reference.size(), 1);
        // Makes sure there is a table to compare; two reports without rows would be equal as well.
        QVERIFY(reference[0]["rows"].toArray().size() > 3);
        // The file name alone is set aside. The encoding stays in the comparison, so a document
        // must report "utf-8" and no warnings, just as the .txt does.
        reference[0].remove("file");
        const std::string docx = tavrik::test::docxOfText(text);
        const std::string odt = tavrik::test::odtOfText(text);
        // The third case has the bytes of a .docx under a .txt name: what a file is must be seen
        // from its contents and not from its extension.
        for (const auto& [name, bytes] :
             {std::pair{QStringLiteral("interview.docx"), QByteArray::fromStdString(docx)},
              std::pair{QStringLiteral("interview.odt"), QByteArray::fromStdString(odt)},
              std::pair{QStringLiteral("docx-named.txt"), QByteArray::fromStdString(docx)}}) {
            const Run run = runCheck({"--format", "json", write(name, bytes)});
            QCOMPARE(run.exitCode, expected.exitCode);
            QVERIFY2(run.err.isEmpty(), run.err.constData());
            auto objects = jsonLines(run.out);
            QCOMPARE(objects.size(), 1);
            objects[0].remove("file");
            QCOMPARE(objects[0], reference[0]);
        }

        const QString doc = write(QStringLiteral("old.doc"), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1...");
        const Run refused = runCheck({"--format", "summary", doc});
        QCOMPARE(refused.exitCode, 2);
        QVERIFY2(refused.err.contains(doc.toUtf8() + ": .doc documents cannot be read; save the "
                                                     "document as .docx or .odt"),
                 refused.err.constData());
    }

    // A name that is not UTF-8 opens the file it names and comes back in the
    // same bytes; JSON, which holds only UTF-8, shows U+FFFD for them.
    void nameThatIsNotUtf8() {
        const QByteArray name = "name\xFF\xFE.txt";
        // The path is put together from bytes and opened with the system's own calls, because a
        // QString cannot be relied on to carry \xFF and \xFE through unchanged.
        const QByteArray path = QFile::encodeName(dir_.path()) + "/" + name;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, kBackward.constData(), size_t(kBackward.size())),
                 ssize_t(kBackward.size()));
        ::close(fd);
        // Both locales, since the way a program turns its arguments into text can depend on
        // LC_ALL. The name must come through the same in either.
        for (const char* locale : {"C.UTF-8", "C"}) {
            // printf makes the bytes from octal, 377 being \xFF and 376 being \xFE. exec puts the
            // checker in the shell's place, so its exit status comes back directly. The name has
            // no folder in it and is found through the directory that runShell() sets.
            const QString script = QStringLiteral(
                "LC_ALL=%1 exec \"$0\" --format %2 "
                "\"$(printf 'name\\377\\376.txt')\"");
            const Run summary = runShell(script.arg(locale, "summary"), dir_.path());
            QCOMPARE(summary.exitCode, 1);
            QVERIFY2(summary.out.startsWith(name + "\tok\tbackward=1\t"), summary.out.constData());
            const Run json = runShell(script.arg(locale, "json"), dir_.path());
            QCOMPARE(json.exitCode, 1);
            const auto objects = jsonLines(json.out);
            QCOMPARE(objects.size(), 1);
            // Two bad bytes give two replacement characters, one for each.
            QCOMPARE(objects[0]["file"].toString(), QStringLiteral("name\uFFFD\uFFFD.txt"));
            // The message for a file that is not there must name it in its own bytes too, not with
            // U+FFFD.
            const Run missing = runShell(
                QStringLiteral("LC_ALL=%1 exec \"$0\" \"$(printf 'gone\\377.txt')\"").arg(locale),
                dir_.path());
            QCOMPARE(missing.exitCode, 2);
            QCOMPARE(missing.err,
                     QByteArray("tavrik-check: gone\xFF.txt: No such file or directory\n"));
        }
        ::unlink(path.constData());  // QTemporaryDir cannot name it to remove it
    }

    // The same bytes are read with a warning when the encoding is chosen automatically. Asked for
    // by name, UTF-8 is a demand, and a file that does not meet it is refused with status 2.
    void explicitUtf8RefusesOtherBytes() {
        const QString path = write(QStringLiteral("ansi.txt"), kTypography1251);
        const QString clean = write(QStringLiteral("clean.txt"), kClean);
        const Run run = runCheck({"--encoding", "utf-8", "--format", "summary", path, clean});
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(path.toUtf8()), run.err.constData());
        QVERIFY(run.err.contains("UTF-8"));
        QVERIFY(run.out.startsWith(clean.toUtf8() + "\tok\t"));  // the other file is checked
    }

    void textFormat() {
        const QString path = write(QStringLiteral("text.txt"),
                                   "00:05:00 Раз.\r\n00:04:00 Два \r\n00:07:00 Три.\r\n");
        const Run run = runCheck({path});
        QCOMPARE(run.exitCode, 1);
        const QStringList lines = QString::fromUtf8(run.out).split('\n');
        // 300 to 240 is -60, which is backward; 240 to 420 is 180, which is over 60 and so long.
        // "Два " counts once, as a space at a paragraph's end, and not also as a paragraph without
        // an end mark. The last two empty strings are the blank line after the rows and what
        // split() leaves after the final newline.
        const QStringList expected = {
            "== " + path + " ==",
            "Ошибочных тайм-кодов:                                               1",
            "Интервалов более 60 секунд                                          1",
            "Лишних пробелов в конце абзацев:                                    1",
            "Лишних двойных пробелов:                                            0",
            "Разница в открывающих и закрывающих кавычках:                       0",
            "Разница в открывающих и закрывающих скобках:                        0",
            "Абзацев не заканчивающихся на логические (\".\", \"!\", \"?\", \"…\", \")\"): 0",
            "",
            "00:05:00\t00:04:00\t300\t240\t-60\tbackward",
            "00:04:00\t00:07:00\t240\t420\t180\tlong",
            "",
            "",
        };
        QCOMPARE(lines, expected);
    }

    void textFormatShowsLineBreaksInCells() {
        const QString path = write(QStringLiteral("snippet.txt"), kTypography);
        const Run run = runCheck({path});
        // The CR LF in the cell is written as the four characters \r\n, so that a row stays one
        // line. Its three empty cells keep their tabs, but no kind is added at the end as it is
        // for the backward and long rows.
        QVERIFY2(run.out.contains("\nаша«\\r\\n00:0\tКавычка\t\t\t\n"), run.out.constData());
    }

    void thresholdAndSeparators_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("counts");

        // The timecodes are 10 seconds apart, and an interval is long when it is greater than the
        // threshold: 9 gives one, 10 gives none.
        const QByteArray colon = "00:00:10 А.\r\n00:00:20 Б.\r\n";
        QTest::newRow("default 60") << QStringList{} << colon << "backward=0\tlong=0";
        QTest::newRow("threshold 9")
            << QStringList{"--threshold", "9"} << colon << "backward=0\tlong=1";
        QTest::newRow("threshold 10")
            << QStringList{"--threshold=10"} << colon << "backward=0\tlong=0";
        // The value starts with a hyphen and must still be taken as the value of --threshold and
        // not as an option.
        QTest::newRow("negative, separate")
            << QStringList{"--threshold", "-5"} << colon << "backward=0\tlong=1";
        // The smallest value accepted; "largest" below is the other end of the range.
        // usageErrors_data() has the numbers one step outside both.
        QTest::newRow("negative, joined")
            << QStringList{"--threshold=-2147483648"} << colon << "backward=0\tlong=1";
        QTest::newRow("largest") << QStringList{"--threshold", "2147483647"} << colon
                                 << "backward=0\tlong=0";
        // 10 seconds and some frames lie between the two, more than 9. Frame 24 in the second
        // timecode is the last that the default rate allows.
        QTest::newRow("dot frames")
            << QStringList{"--separator", "dot", "--frames", "--threshold", "9"}
            << QByteArray("00.00.10.05 А.\r\n00.00.20.24 Б.\r\n") << "backward=0\tlong=1";
        QTest::newRow("hyphen backward")
            << QStringList{"--separator", "hyphen"} << QByteArray("00-00-20 А.\r\n00-00-10 Б.\r\n")
            << "backward=1\tlong=0";
        // Timecodes with colons are not timecodes when dots are asked for, so there is nothing to
        // count. This is no usage error, and the summary line is still written.
        QTest::newRow("wrong separator")
            << QStringList{"--separator", "dot"} << colon << "backward=0\tlong=0";
    }

    void thresholdAndSeparators() {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, text);
        QFETCH(QString, counts);
        const QString path = write(QStringLiteral("options.txt"), text);
        const Run run = runCheck(options + QStringList{"--format", "summary", path});
        // Some rows find something and some do not, so both 0 and 1 are right here. Status 2 would
        // mean that the option was refused.
        QVERIFY2(run.exitCode == 0 || run.exitCode == 1, run.err.constData());
        QVERIFY2(QString::fromUtf8(run.out).contains(counts), run.out.constData());
    }

    // A hyphen as the file name reads standard input, and the report gives the hyphen as the name.
    void standardInput() {
        const Run run = runCheck({"--format", "json", "-"}, kBackward);
        QCOMPARE(run.exitCode, 1);
        const auto objects = jsonLines(run.out);
        QCOMPARE(objects.size(), 1);
        QCOMPARE(objects[0]["file"].toString(), QStringLiteral("-"));
        QCOMPARE(objects[0]["counters"].toObject()["backward"].toInt(), 1);
    }

    void exitStatus_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("reports");

        QTest::newRow("all clean") << QStringList{"clean", "clean"} << 0 << 2;
        QTest::newRow("one finding") << QStringList{"clean", "backward", "clean"} << 1 << 3;
        QTest::newRow("a stop") << QStringList{"clean", "none"} << 1 << 2;
        // Three files but two reports: the one that cannot be opened has its message on standard
        // error. Its status 2 stands whatever the files after it give.
        QTest::newRow("missing among clean") << QStringList{"clean", "missing", "clean"} << 2 << 2;
        // Status 2 outranks the 1 that the backward file would give.
        QTest::newRow("directory among findings")
            << QStringList{"backward", "directory", "clean"} << 2 << 2;
        // An empty file can be read, so it has its report line and status 1, unlike a missing one.
        QTest::newRow("empty file") << QStringList{"empty"} << 1 << 1;
        // An empty argument counts as a file that cannot be opened; it is not skipped.
        QTest::newRow("empty name") << QStringList{"clean", "noname"} << 2 << 1;
    }

    // Unreadable files are named on standard error; the others are still
    // checked and reported.
    void exitStatus() {
        QFETCH(QStringList, files);
        QFETCH(int, exitCode);
        QFETCH(int, reports);
        // The files are all written for every row, and the row picks from them by key. "missing"
        // is a path at which nothing is made.
        const QMap<QString, QString> paths = {
            {"clean", write(QStringLiteral("c.txt"), kClean)},
            {"backward", write(QStringLiteral("b.txt"), kBackward)},
            {"none", write(QStringLiteral("n.txt"), "Нет тайм-кодов.\r\n")},
            {"empty", write(QStringLiteral("e.txt"), QByteArray())},
            {"missing", dir_.filePath(QStringLiteral("missing.txt"))},
            {"directory", dir_.path()},
            {"noname", QString()},
        };
        QStringList arguments{"--format", "summary"};
        for (const QString& file : files) {
            // The map gives an empty string for a key it does not have, so a key misspelt in a row
            // would act like "noname" and not fail by itself.
            arguments.append(paths[file]);
        }
        const Run run = runCheck(arguments);
        QCOMPARE(run.exitCode, exitCode);
        // A summary is one line a file, so the newlines count the files that were reported.
        QCOMPARE(run.out.count('\n'), reports);
        for (const QString& bad : {QStringLiteral("missing"), QStringLiteral("directory")}) {
            if (files.contains(bad)) {
                QVERIFY2(run.err.contains(paths[bad].toUtf8() + ": "), run.err.constData());
            }
        }
        if (exitCode != 2) {
            QVERIFY(run.err.isEmpty());
        }
    }

    // The hint is a piece of text that the message must hold, mostly the option or the value at
    // fault. No row needs x.txt to exist, as the arguments are refused before a file matters.
    void usageErrors_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("hint");

        QTest::newRow("no file") << QStringList{} << "FILE";
        QTest::newRow("no file after options") << QStringList{"--frames"} << "FILE";
        QTest::newRow("unknown option") << QStringList{"--colour", "x.txt"} << "colour";
        // An option Qt's applications take for themselves is not eaten with
        // the file after it.
        QTest::newRow("Qt's own option")
            << QStringList{"--qmljsdebugger", "x.txt"} << "qmljsdebugger";
        QTest::newRow("bad separator") << QStringList{"--separator", "comma", "x.txt"} << "comma";
        QTest::newRow("bad format") << QStringList{"--format=xml", "x.txt"} << "xml";
        QTest::newRow("bad encoding") << QStringList{"--encoding", "latin-1", "x.txt"} << "latin-1";
        QTest::newRow("threshold not a number")
            << QStringList{"--threshold", "6o", "x.txt"} << "6o";
        QTest::newRow("threshold fraction") << QStringList{"--threshold", "1.5", "x.txt"} << "1.5";
        // One more than the largest threshold that thresholdAndSeparators_data() has accepted; the
        // next row is one less than the smallest.
        QTest::newRow("threshold too large")
            << QStringList{"--threshold", "2147483648", "x.txt"} << "2147483648";
        QTest::newRow("threshold too small")
            << QStringList{"--threshold=-2147483649", "x.txt"} << "-2147483649";
        QTest::newRow("threshold empty") << QStringList{"--threshold=", "x.txt"} << "threshold";
        QTest::newRow("missing value") << QStringList{"--separator"} << "separator";
        QTest::newRow("xlsx to a terminal")
            << QStringList{"--format", "xlsx", "x.txt"} << "--output";
        // A hyphen names standard output here as well, so giving --output is not enough for a
        // workbook: it must name a file.
        QTest::newRow("xlsx to standard output")
            << QStringList{"--format=xlsx", "--output=-", "x.txt"} << "--output";
        QTest::newRow("empty output name") << QStringList{"--output=", "x.txt"} << "--output";
        QTest::newRow("pdf to a terminal") << QStringList{"--format", "pdf", "x.txt"} << "--output";
        QTest::newRow("csv separator of two characters")
            << QStringList{"--csv-separator", ";;", "x.txt"} << "csv-separator";
        QTest::newRow("csv separator a letter")
            << QStringList{"--csv-separator=a", "x.txt"} << "csv-separator";
        QTest::newRow("csv separator a quote")
            << QStringList{"--csv-separator=\"", "x.txt"} << "csv-separator";
        QTest::newRow("csv separator not ASCII")
            << QStringList{"--csv-separator=§", "x.txt"} << "csv-separator";
        // A word list has no use without the spelling check, so the pair is refused instead of the
        // list being ignored.
        QTest::newRow("words without spelling")
            << QStringList{"--words", "w.dic", "x.txt"} << "--spelling";
        // One unknown name refuses the whole list, though "typo" before it is known.
        QTest::newRow("unknown check") << QStringList{"--checks", "typo,rhyme", "x.txt"} << "rhyme";
        QTest::newRow("empty check") << QStringList{"--checks=", "x.txt"} << "checks";
        QTest::newRow("max-cps not a number")
            << QStringList{"--max-cps", "a", "x.txt"} << "max-cps";
        QTest::newRow("min-cps negative") << QStringList{"--min-cps=-1", "x.txt"} << "min-cps";
        QTest::newRow("frame rate not offered") << QStringList{"--fps", "29", "x.txt"} << "fps";
    }

    void usageErrors() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, hint);
        const Run run = runCheck(arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.out.isEmpty());
        QVERIFY2(QString::fromUtf8(run.err).contains(hint), run.err.constData());
        // A file that cannot be opened also ends with status 2. The pointer to --help and the hint
        // are what show that the arguments were the cause.
        QVERIFY(run.err.contains("--help"));
    }

    // Two files in one run: the lines of each, in text order, with places.
    void linesFormat() {
        const QString backward = write("lines-backward.txt", kBackward);
        const QString clean = write("lines-clean.txt", kClean);
        const QString none = write("lines-none.txt", "нет тайм-кодов");
        const Run run = runCheck({"--format", "lines", backward, clean, none});
        QCOMPARE(run.exitCode, 1);
        // The whole output is compared, so the clean file must give no line at all. The place 2:1
        // is that of the second timecode, the one that goes back. The stop concerns the file as a
        // whole and has no line or column.
        QCOMPARE(QString::fromUtf8(run.out),
                 backward +
                     QStringLiteral(":2:1: backward: Ошибочный тайм-код: 00:05:00 → 00:04:00, "
                                    "разница -60\n") +
                     none + QStringLiteral(": no-timecodes: ") +
                     QString::fromUtf8(tavrik::kNoTimecodesMessage.data(),
                                       tavrik::kNoTimecodesMessage.size()) +
                     QLatin1Char('\n'));
    }

    // --csv-separator puts its character between the cells and quotes a
    // cell that holds it; the codes and the headings stay as they are.
    void csvSeparator_data() {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QByteArray>("expected");
        // csvSeparator() puts the real path in place of NAME. In the semicolon row the name is in
        // quotes because the file is called "sep;x.txt"; with a comma or a tab it needs none. The
        // cell with -60 has an apostrophe before the minus and is quoted in all three.
        const QByteArray name = "NAME";
        QTest::newRow("default comma")
            << QString()
            << "file,line,column,kind,cell0,cell1,cell2,cell3,cell4\r\n" + name +
                   ",2,1,backward,00:05:00,00:04:00,300,240,\"'-60\"\r\n";
        QTest::newRow("semicolon")
            << QStringLiteral(";")
            << "file;line;column;kind;cell0;cell1;cell2;cell3;cell4\r\n\"" + name +
                   "\";2;1;backward;00:05:00;00:04:00;300;240;\"'-60\"\r\n";
        // The word "tab" is taken as the tab character, though any other value must be a single
        // character.
        QTest::newRow("tab") << QStringLiteral("tab")
                             << "file\tline\tcolumn\tkind\tcell0\tcell1\tcell2\tcell3\tcell4\r\n" +
                                    name +
                                    "\t2\t1\tbackward\t00:05:00\t00:04:00\t300\t240\t\"'-60\"\r\n";
    }
    void csvSeparator() {
        QFETCH(QString, separator);
        QFETCH(QByteArray, expected);
        const QString input = write("sep;x.txt", kBackward);
        QStringList arguments{"--format", "csv"};
        // The row with an empty separator leaves the option out altogether, which tests the
        // default and not an empty value.
        if (!separator.isEmpty()) {
            arguments << QStringLiteral("--csv-separator") << separator;
        }
        const Run run = runCheck(arguments << input);
        QCOMPARE(run.exitCode, 1);
        // The output starts with a UTF-8 byte-order mark, and its rows end in CR LF.
        QCOMPARE(run.out, "\xEF\xBB\xBF" + QByteArray(expected).replace("NAME", input.toUtf8()));
    }

    // --length: the timecodes past the recording's end are findings of their
    // own, in text order among the check's; without it nothing changes.
    void recordingLength() {
        const QString input =
            write("length.txt", "00:00:10 Начало.\r\n00:00:40 Конец.\r\n00:00:20 Снова.\r\n");
        // 40 seconds is past the end at 30. The step from 40 back to 20 is a finding too, so
        // status 1 does not prove the option; the line looked for below does.
        const Run run = runCheck({"--length", "00:00:30", "--format", "lines", input});
        QCOMPARE(run.exitCode, 1);
        const QByteArray expected = input.toUtf8() +
                                    ":2:1: past-end: Тайм-код 00:00:40 позже конца записи "
                                    "(00:00:30)\n";
        QVERIFY2(run.out.contains(expected), run.out);
        // The hour may have a single digit. Nothing lies past this end, yet the counter is written
        // as 0, because the option was given.
        const Run longer = runCheck({"--length", "1:00:00", "--format", "json", input});
        QVERIFY2(
            !longer.out.contains("\"kind\":\"past-end\"") && longer.out.contains("\"past-end\":0,"),
            longer.out);
        QCOMPARE(runCheck({"--format", "lines", input}).out,
                 runCheck({"--length", "2:00:00", "--format", "lines", input}).out);
        // 61 minutes is no time, and the run is refused instead of using some nearby length.
        QCOMPARE(runCheck({"--length", "00:61:00", input}).exitCode, 2);
    }

    // --checks: the typo, density and other-form findings in text order
    // among the check's own, in every format; without it nothing changes.
    void furtherChecks() {
        // 10:02:03 stands where 01:02:03 would fit between 01:01:50 and 01:02:10. It makes a long
        // step before it and a backward one after it. The fourth line has a time written with
        // dots, and the fifth has 200 letters in the 10 seconds up to the next timecode.
        const QString input = write("checks.txt",
                                    "00:01:00 Начало.\r\n01:01:50 Раз.\r\n10:02:03 Два.\r\n"
                                    "01:02:10 Три и 00.05.06.\r\n01:02:40 " +
                                        QByteArray(200, 'a') + ".\r\n01:02:50 Конец.\r\n");
        const QByteArray name = input.toUtf8();
        const Run plain = runCheck({"--format", "lines", input});
        const Run run = runCheck({"--checks", "all", "--format", "lines", input});
        QCOMPARE(run.exitCode, 1);
        // Column 16: eight characters of timecode, a space, "Три", a space, "и" and a space are
        // the 15 before it.
        const QByteArray otherForm =
            name + ":4:16: other-form: тайм-код в другой форме: 00.05.06 (разделитель «.»)\n";
        // 202 characters in 10 seconds are 20.2 a second, written with a decimal comma. The limit
        // of 10 in the message comes from --max-cps in the run that is compared with it.
        const QByteArray dense =
            name + ":5:1: density: 202 симв. за 10 с: 20,2 в секунду, больше 10\n";
        // The first paragraph has a few letters for 3650 seconds, from 00:01:00 to 01:01:50, so
        // density also reports too little text and not just too much.
        QVERIFY2(run.out.startsWith(name + ":1:1: density:"), run.out);
        // At the same place the guess about the typing error comes before the long interval that
        // it explains.
        QVERIFY2(run.out.contains(name + ":3:1: typo: возможно, 01:02:03\n" + name + ":3:1: long"),
                 run.out);
        QVERIFY2(run.out.contains(otherForm), run.out);
        QCOMPARE(run.out.count(": typo:"), 1);  // the backward and the long row share it
        // The check's own lines are all there, in their order.
        QByteArray own;
        for (const QByteArray& line : run.out.split('\n')) {
            if (!line.isEmpty() && !line.contains(": typo:") && !line.contains(": density:") &&
                !line.contains(": other-form:")) {
                own += line + '\n';
            }
        }
        // With the lines of the further checks taken out, what is left must be the plain report
        // byte for byte: they are added among the others and neither change nor move them.
        QCOMPARE(own, plain.out);

        // One kind alone, the limits from the command line.
        const Run dense10 = runCheck({"--checks", "density", "--max-cps", "10", "--min-cps", "0",
                                      "--format", "lines", input});
        QVERIFY2(dense10.out.contains(dense), dense10.out);
        QVERIFY(!dense10.out.contains(": typo:") && !dense10.out.contains(": other-form:"));

        // Asks for one kind, to see that its finding and its counter come alone.
        const Run json = runCheck({"--checks", "typo", "--format", "json", input});
        const QList<QJsonObject> objects = jsonLines(json.out);
        QCOMPARE(objects.size(), 1);
        QJsonObject typo;
        for (const QJsonValue finding : objects[0]["findings"].toArray()) {
            if (finding["kind"] == QStringLiteral("typo")) {
                typo = finding.toObject();
            }
        }
        QCOMPARE(typo["line"].toInt(), 3);
        QCOMPARE(typo["message"].toString(), QStringLiteral("возможно, 01:02:03"));
        QCOMPARE(objects[0]["typo"].toInt(), 1);  // counted; the kinds not asked for are not
        QVERIFY(!objects[0].contains(QStringLiteral("density")));
        QVERIFY(runCheck({"--checks", "other-form", "--format", "csv", input})
                    .out.contains(",4,16,other-form,"));
        QVERIFY(runCheck({"--checks", "typo", "--format", "html", input})
                    .out.contains("возможно, 01:02:03"));

        // Without --checks every format is as it was; a clean text with
        // only an other-form finding is no longer clean.
        for (const char* format : {"json", "csv", "text", "summary"}) {
            // A density limit without --checks changes nothing and is no error, unlike --words
            // without --spelling.
            const Run before = runCheck({"--format", format, input});
            const Run after = runCheck({"--format", format, "--max-cps", "3", input});
            QCOMPARE(after.out, before.out);
        }
        // 0:00:30 has a one-digit hour, so the check itself passes over it and the text counts as
        // clean. The other-form check reports it, which turns status 0 into 1.
        const QString clean = write("checks-clean.txt", QByteArray(kClean) + "0:00:30 ещё.\r\n");
        QCOMPARE(runCheck({"--format", "summary", clean}).exitCode, 0);
        QCOMPARE(runCheck({"--checks", "other-form", "--format", "summary", clean}).exitCode, 1);
    }

    // --fps: frame numbers must be below the rate; 25 is the default.
    void frameRate_data() {
        // The last frame is one below the rate: 24 frames a second are numbered 0 to 23.
        QTest::addColumn<QStringList>("rate");
        QTest::addColumn<int>("lastFrame");
        QTest::newRow("default") << QStringList{} << 24;
        QTest::newRow("24") << QStringList{"--fps", "24"} << 23;
        QTest::newRow("30") << QStringList{"--fps", "30"} << 29;
        QTest::newRow("60") << QStringList{"--fps=60"} << 59;
    }
    void frameRate() {
        QFETCH(QStringList, rate);
        QFETCH(int, lastFrame);
        // The frame under test is in the second timecode; the first has frame 0, which is right at
        // any rate.
        const auto text = [](int frame) {
            return "00:00:01:00 Раз.\r\n00:00:02:" + QByteArray::number(frame) + " Два.\r\n";
        };
        const QString good = write("fps-good.txt", text(lastFrame));
        const QString bad = write("fps-bad.txt", text(lastFrame + 1));
        // The two files lie on either side of the limit. At rate 30, frame 29 passes with status 0
        // and frame 30 stops the check with a message that names 29.
        QCOMPARE(runCheck(QStringList{"--frames", "--format", "summary"} << rate << good).exitCode,
                 0);
        const Run stopped = runCheck(QStringList{"--frames", "--format", "lines"} << rate << bad);
        QCOMPARE(stopped.exitCode, 1);
        QVERIFY2(stopped.out.contains("Номер кадра не может быть более " +
                                      QByteArray::number(lastFrame)),
                 stopped.out);
    }

    // --spelling: the misspelt words among the findings, in text order, with
    // their word and suggestions in JSON; a personal list takes words.
    void spelling() {
        // The expected words depend on the system's Russian dictionary, so without it the test is
        // skipped and not failed.
        if (!QFile::exists(QStringLiteral("/usr/share/hunspell/ru_RU.dic"))) {
            QSKIP("hunspell-ru is not installed");
        }
        // Two things to find, both on the second line: the timecode goes back and "малако" is
        // misspelt. "ТАСС" is there to show that an abbreviation in capitals is not reported.
        const QString path = write("spelling.txt",
                                   "00:00:10 Мама мыла раму.\r\n"
                                   "00:00:05 Корова малако, ТАСС.\r\n");
        const Run lines = runCheck({"--spelling", "--format", "lines", path});
        QCOMPARE(lines.exitCode, 1);
        const QStringList found = QString::fromUtf8(lines.out).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(found.size(), 2);
        QVERIFY2(found[0].startsWith(path + QStringLiteral(":2:1: backward: ")), lines.out);
        QVERIFY2(
            found[1].startsWith(path + QStringLiteral(":2:17: spelling: Возможна ошибка: «малако» "
                                                      "(варианты: ")),
            lines.out);

        const Run json = runCheck({"--spelling", "--format", "json", path});
        const QJsonArray findings =
            QJsonDocument::fromJson(json.out).object()["findings"].toArray();
        QCOMPARE(findings.size(), 2);
        QCOMPARE(findings[0].toObject()["kind"].toString(), QStringLiteral("backward"));
        // Counted beside the check's own counters.
        QVERIFY2(json.out.contains("\"counters\":{\"backward\":1,\"long\":0},\"spelling\":1,"),
                 json.out);
        const QJsonObject word = findings[1].toObject();
        QCOMPARE(word["kind"].toString(), QStringLiteral("spelling"));
        QCOMPARE(word["word"].toString(), QStringLiteral("малако"));
        QCOMPARE(word["line"].toInt(), 2);
        QCOMPARE(word["column"].toInt(), 17);
        // Counted from 0 in characters and not bytes: the first line has 24 and its break 2, which
        // is 26, and 16 more stand before the word on its own line. The column counts from 1,
        // hence 17.
        QCOMPARE(word["offset"].toInt(), 42);
        // The word is no row of the engine's table, so there is no row number to give.
        QVERIFY(word["row"].isNull());
        QVERIFY(word["message"].toString().startsWith(QStringLiteral("Возможна ошибка: «малако»")));
        const QJsonArray suggestions = word["suggestions"].toArray();
        QVERIFY(!suggestions.isEmpty() && suggestions.size() <= 5);
        QVERIFY(word["message"].toString().contains(suggestions[0].toString()));

        // The formats for people list it by its Russian name.
        const Run csv = runCheck({"--spelling", "--format", "csv", path});
        QVERIFY2(csv.out.contains(",spelling,\"Возможна ошибка: «малако» (варианты: "), csv.out);
        const Run html = runCheck({"--spelling", "--format", "html", path});
        QVERIFY2(html.out.contains("Орфография") && html.out.contains("малако"), html.out);

        // Without --spelling nothing of it.
        QVERIFY(!runCheck({"--format", "json", path}).out.contains("\"spelling\""));
        QVERIFY(!runCheck({"--format", "lines", path}).out.contains(": spelling:"));

        // A clean text with the word in the personal list is clean.
        const QString clean = write("spelling-clean.txt",
                                    "00:00:10 Корова малако.\r\n"
                                    "00:00:20 Конец.\r\n");
        QCOMPARE(runCheck({"--spelling", "--format", "summary", clean}).exitCode, 1);
        // The entry has a mark before it, a capital letter and CR LF after it. The word in the
        // text is in small letters and must still be accepted, so none of the three may count as
        // part of the word.
        const QString words2 = write("words.dic", "\xEF\xBB\xBFМалако\r\n");
        QCOMPARE(runCheck({"--spelling", "--words", words2, "--format", "summary", clean}).exitCode,
                 0);
        // A list that cannot be read ends the run with status 2; checking without it would report
        // words that the user had accepted.
        const Run missing = runCheck(
            {"--spelling", "--words", dir_.filePath("none.dic"), "--format", "lines", clean});
        QCOMPARE(missing.exitCode, 2);
        QVERIFY(missing.err.contains("none.dic"));
    }

    // --output writes the report to the file whole (one HTML page for the
    // run), nothing to standard output; a file that cannot be written leaves
    // the old one as it was.
    void outputFile() {
        // The text holds a tag, to see that each format writes it as text and not as markup.
        const QString input = write("output-in.txt", kBackward + QByteArray("<script>\r\n"));
        const QString target = dir_.filePath("report.html");
        // The same file given twice is reported twice: two sections, but in a single page with one
        // heading of its own.
        const Run run = runCheck({"--format", "html", "--output", target, input, input});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.out.isEmpty());
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray page = file.readAll();
        QVERIFY(page.startsWith("<!DOCTYPE html>"));
        QVERIFY(page.endsWith("</html>\n"));
        QCOMPARE(page.count("<!DOCTYPE"), 1);
        QCOMPARE(page.count("<section class=\"file\">"), 2);
        // No raw tag may be anywhere in the page, so the page must do without scripts of its own
        // for this to hold.
        QVERIFY(!page.contains("<script"));
        QVERIFY(page.contains("&lt;script"));
        file.close();

        const QString workbook = dir_.filePath("report.xlsx");
        const Run xlsx = runCheck({"--format", "xlsx", "-o", workbook, input});
        QCOMPARE(xlsx.exitCode, 1);
        QVERIFY(xlsx.out.isEmpty());
        QFile book(workbook);
        QVERIFY(book.open(QIODevice::ReadOnly));
        // An .xlsx is a ZIP archive, and these four bytes start one. The contents are not looked
        // at here.
        QVERIFY(book.read(4) == QByteArray("PK\x03\x04"));

        // The PDF of two files: a document whose text poppler reads back.
        const QString document = dir_.filePath("report.pdf");
        const Run pdf = runCheck({"--format", "pdf", "-o", document, input, input});
        QCOMPARE(pdf.exitCode, 1);
        QVERIFY(pdf.out.isEmpty());
        QFile pages(document);
        QVERIFY(pages.open(QIODevice::ReadOnly));
        QVERIFY(pages.read(5) == QByteArray("%PDF-"));
        QProcess text;
        // The hyphen sends the text to standard output. pdftotext must be installed: if it cannot
        // start, waitForFinished() is false and the test fails, it is not skipped.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                                 document, QStringLiteral("-")});
        QVERIFY(text.waitForFinished());
        const QString read = QString::fromUtf8(text.readAllStandardOutput());
        // Once for each of the two files. The tag is looked for in its plain form, since a PDF
        // needs no &lt; for it.
        QCOMPARE(read.count(QStringLiteral("Ошибочный тайм-код")), 2);
        QVERIFY(read.contains(QStringLiteral("<script>")));

        // A file that cannot be read still ends the run with status 2, and
        // a folder that does not exist takes no report.
        const Run missing =
            runCheck({"--format", "csv", "--output", dir_.filePath("no/such/dir.csv"), input});
        QCOMPARE(missing.exitCode, 2);
        QVERIFY(missing.err.contains("dir.csv"));
    }

    // Hostile inputs: each ends, with its exit status and a message that
    // says what happened ($0 is the checker; each runs in its own folder).
    void hostileInputs_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");

        // 2M is 2 × 1024 × 1024 = 2097152 bytes. A pipeline ends with the status of its last
        // command, here the checker; `yes` stops by itself once nobody reads from it.
        QTest::newRow("endless stream")
            << "yes | \"$0\" --max-size 2M -" << 2
            << "-: the stream goes on past 2097152 bytes, the most that is read from one "
               "(--max-size)";
        // On Linux, character device 1, 5 gives zero bytes without end. Making it needs rights
        // that a user may not have; status 77 tells hostileInputs() to skip the row.
        QTest::newRow("endless device")
            << "mknod zero c 1 5 2>/dev/null || exit 77; \"$0\" --max-size 1M zero" << 2
            << "zero: the stream goes on past 1048576 bytes";
        // The writer runs in the background because opening a FIFO waits for the other end. In the
        // foreground the script would hang before the checker was started.
        QTest::newRow("FIFO")
            << "mkfifo f && { printf '00:00:10 А.\\r\\n00:00:20 Б.\\r\\n' > f & } && "
               "\"$0\" --format summary f"
            << 0 << "";
        // Files in /proc give their size as 0 and still have text in them, so the size cannot tell
        // how much to read. Status 1 says that the file was read and reported.
        QTest::newRow("file in /proc") << "\"$0\" --format summary /proc/self/status" << 1 << "";
        QTest::newRow("file named like an option")
            << "printf x > ./-dash.txt; \"$0\" -dash.txt" << 2
            << "unknown option '-dash.txt'; to check a file of that name, put -- before it: "
               "tavrik-check -- -dash.txt";
        // After -- the same name is a file. Status 1 comes from its text, which has no timecodes.
        QTest::newRow("file named like an option, after --")
            << "printf x > ./-dash.txt; \"$0\" --format summary -- -dash.txt" << 1 << "";
        QTest::newRow("no size") << "\"$0\" --max-size 0 -" << 2 << "--max-size";
    }

    void hostileInputs() {
        QFETCH(QString, script);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        // A folder for each row, named after it, so that files such as "f" and "zero" do not meet.
        // mkpath is used because a tag may hold a slash: "file in /proc" makes two folders, one
        // inside the other.
        const QString folder =
            dir_.filePath(QStringLiteral("hostile-%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        const Run run = runShell(script, folder);
        if (run.exitCode == 77) {
            QSKIP("cannot make a device node here");
        }
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
        // contains() is true for an empty string, so the rows without a message need this second
        // check that nothing was said.
        if (message.isEmpty()) {
            QVERIFY2(run.err.isEmpty(), run.err.constData());
        }
    }

    // A full disk under --output, in every format: exit status 2 with the
    // system's reason naming the file, and the old file as it was. The
    // disk is a small tmpfs mounted in a namespace of the test's own.
    void outputToAFullDisk_data() {
        QTest::addColumn<QString>("format");
        for (const char* format : {"text", "json", "summary", "lines", "csv", "html", "xlsx"}) {
            QTest::newRow(format) << QString::fromLatin1(format);
        }
    }

    void outputToAFullDisk() {
        QFETCH(QString, format);
        const QString mount = dir_.filePath("full-" + format);
        QVERIFY(QDir().mkpath(mount));
        // Tries the same mount first, to tell a system that does not allow it from a checker that
        // fails. unshare -r gives root rights inside a namespace, and -m keeps the mount in it, so
        // it is gone when the command ends.
        if (runShell(QStringLiteral("unshare -rm sh -c 'mount -t tmpfs -o size=64k none \"$1\"' "
                                    "sh '%1'")
                         .arg(mount),
                     dir_.path())
                .exitCode != 0) {
            QSKIP("cannot mount a tmpfs in a namespace of our own here");
        }
        const QString input = write("full-in.txt", kBackward.repeated(200));
        // The order matters: "old" is written while there is room, then the disk is filled, then
        // the checker runs. Its status is kept in rc because cat and ls come after it. They must
        // run in here, as the mount ends with the shell. The outer $0 is handed on as the inner
        // $0, and the paths stand in single quotes, so they must not hold one. A failed mount
        // gives 99, which no checker status equals.
        const Run run = runShell(
            QStringLiteral("checker=\"$0\"; unshare -rm sh -c '"
                           "mount -t tmpfs -o size=64k none \"$1\" || exit 99; "
                           "printf old > \"$1/out\"; cat /dev/zero > \"$1/fill\" 2>/dev/null; "
                           "\"$0\" --format \"$2\" -o \"$1/out\" \"$3\"; rc=$?; "
                           "cat \"$1/out\"; ls -a \"$1\" >&2; exit $rc' "
                           "\"$checker\" '%1' '%2' '%3'")
                .arg(mount, format, input),
            dir_.path());
        QCOMPARE(run.exitCode, 2);
        // The output is that of cat, so the old file is whole and the checker itself wrote nothing
        // to standard output.
        QCOMPARE(run.out, QByteArray("old"));
        QVERIFY2(run.err.contains(QFile::encodeName(mount) + "/out: No space left on device"),
                 run.err.constData());
        // The names from ls -a went to standard error for this check, hidden ones included.
        QVERIFY2(!run.err.contains(".part"), run.err.constData());  // no temporary file left
    }

    // --output on special files the test makes: a link is written through,
    // a FIFO and a character device are written into, none is replaced.
    void outputToSpecialFiles() {
        const QString input = write("special-in.txt", kBackward);
        // What goes to standard output is the measure: through --output the same bytes must
        // arrive, whatever kind of file takes them.
        const QByteArray expected = runCheck({"--format", "json", input}).out;
        QVERIFY(!expected.isEmpty());

        const QString target = write("special-target.json", "old");
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        const QString link = dir_.filePath("special-link.json");
        // The link holds the bare file name, which is looked up from the link's own folder.
        // Writing through it must follow a relative target and not just a full path.
        QVERIFY(QFile::link(QFileInfo(target).fileName(), link));
        QCOMPARE(runCheck({"--format", "json", "-o", link, input}).exitCode, 1);
        QVERIFY(QFileInfo(link).isSymLink());
        QFile written(target);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), expected);
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &status), 0);
        // The mask 07777 takes off the bits for the file type. The mode was narrowed to 0600
        // above, and a new file with default rights would show here.
        QCOMPARE(status.st_mode & 07777, 0600u);  // the replaced file's mode

        const QByteArray fifo = QFile::encodeName(dir_.filePath("special-fifo"));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        // The reading end is opened first and without waiting; otherwise the checker would wait
        // for a reader while the test waited for the checker. Nothing is read until the checker
        // has ended, so the report has to fit into the pipe's buffer.
        const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        QCOMPARE(runCheck({"--format", "json", "-o", QString::fromUtf8(fifo), input}).exitCode, 1);
        // The 16 bytes to spare would show anything written after the report, as read() would then
        // return more than expected.
        QByteArray got(expected.size() + 16, '\0');
        QCOMPARE(::read(reader, got.data(), got.size()), expected.size());
        got.truncate(expected.size());
        QCOMPARE(got, expected);
        ::close(reader);
        QVERIFY(!QFileInfo(QString::fromUtf8(fifo)).isFile());

        const QByteArray null = QFile::encodeName(dir_.filePath("special-null"));
        // On Linux, character device 1, 3 takes whatever is written and drops it. Making one needs
        // rights that a user may not have; the link and the FIFO have been tested by then.
        if (::mknod(null.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
            QSKIP("cannot make a device node here");
        }
        QCOMPARE(runCheck({"--format", "json", "-o", QString::fromUtf8(null), input}).exitCode, 1);
        // Still a device. A checker that wrote a new file and renamed it over the name would have
        // left a regular file here.
        QVERIFY(!QFileInfo(QString::fromUtf8(null)).isFile());
        // Looks for hidden temporary files that a run may have left beside its output.
        QVERIFY(QDir(dir_.path()).entryList({".tavrik-*"}, QDir::Hidden | QDir::Files).isEmpty());
    }

    void helpAndVersion() {
        const Run help = runCheck({"--help"});
        QCOMPARE(help.exitCode, 0);
        // The usage line names the program as it was started.
        QVERIFY2(help.out.startsWith("Usage: " TAVRIK_CHECK_PATH " [options] FILE...\n"),
                 help.out.constData());
        // Names each option or word that the help must hold. The word is also the message on
        // failure, so a missing one is named.
        for (const char* option :
             {"--separator", "--frames", "--threshold", "--format", "--encoding", "--output",
              "--csv-separator", "lines", "csv", "html", "xlsx", "pdf", "Exit status"}) {
            QVERIFY2(help.out.contains(option), option);
        }
        const Run version = runCheck({"--version"});
        QCOMPARE(version.exitCode, 0);
        // The number after the name is not compared, so a release does not change this test.
        QVERIFY(version.out.startsWith("tavrik-check "));
    }
};

// The tests need no display, only an event loop and processes. The .moc is included because the
// Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(CheckCommandTest)
#include "CheckCommandTest.moc"
