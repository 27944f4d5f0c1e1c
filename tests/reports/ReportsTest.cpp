// The report formats on one small fixture, each read back by an independent
// reader: lines by pattern, CSV by Python's csv module, JSON by Qt, HTML as
// XML (so that an unescaped "<script>" in the transcript would show), XLSX
// unzipped with libzip and its sheets read as XML.
#include <zip.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <span>
#include <string>
#include <vector>

#include "Escape.h"
#include "Output.h"
#include "ReportWords.h"
#include "Reports.h"
#include "tavrik/engine.h"

using tavrik::CheckResult;
using tavrik::Finding;
using tavrik::reports::Format;

namespace {

// Every kind of finding but the stops, a transcript "<script>", a snippet
// with a comma and quotes, and one that reaches back over a line break.
const std::string kFixture =
    "00:00:10 Шла  Саша «к <script>alert(1)</script>\r\n"
    "00:00:05 Назад \"x,(y\" конец \r\n"
    "ок\r\n"
    "00:02:20 Дальше.\r\n";
// The comma, the double quotes and the Cyrillic letters each test a writer: CSV must quote and
// double, and every format must give the name back whole. There is no colon in it, which keeps the
// expected lines easy to read.
const std::string kName = "отчёт, \"1\".txt";

// Writes the whole report of one file into a string: beginning, body and end, in that order. The
// result and the extras are handed on by reference or as a view, so both must live until the call
// returns.
std::string render(Format format, const CheckResult& result,
                   std::span<const tavrik::reports::ExtraFinding> extras = {},
                   const tavrik::reports::CsvStyle& csv = {}) {
    std::string bytes;
    {
        // The inner block ends this object's life before the string is returned, so whatever its
        // destructor still does to `bytes` is done by then.
        tavrik::reports::Output out(bytes);
        tavrik::reports::FileReport report{kName, result};
        report.date = "17.12.2026 10:00";
        report.extras = extras;
        // The style goes to the beginning and to the body alike: the heading row and the rows
        // under it must use one separator, since pythonCsvRows reads them all with a single
        // delimiter.
        tavrik::reports::beginReport(out, format, csv);
        tavrik::reports::writeReport(out, format, report, csv);
        tavrik::reports::endReport(out, format);
    }
    return bytes;
}

// The Russian name comes from the same function the reports' words offer, so a comparison with it
// shows that the right kind was chosen, not that the wording is right. The wording is pinned by
// literals in the tests.
QString kindTitle(const Finding& finding) {
    return QString::fromStdString(
        std::string(tavrik::reports::words::findingKindTitle(finding.kind)));
}

// Decodes as UTF-8, and stray bytes turn into U+FFFD on the way. A test that looks for raw bytes
// must therefore search the std::string, as namesThatAreNotUtf8 does.
QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// The rows Python's csv module reads from `bytes` (as utf-8-sig).
QJsonArray pythonCsvRows(const std::string& bytes, char delimiter = ',') {
    // The script fails on a missing byte-order mark, and strict=True makes malformed quoting an
    // error instead of a guess. The empty newline argument keeps CR LF inside a quoted cell as
    // written. json.dump escapes non-ASCII letters by default, so the encoding of Python's
    // standard output plays no part.
    QProcess python;
    python.start(QStringLiteral(TAVRIK_PYTHON),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, io, json, sys\n"
                                 "data = sys.stdin.buffer.read()\n"
                                 "assert data.startswith(b'\\xef\\xbb\\xbf')\n"
                                 "text = io.TextIOWrapper(io.BytesIO(data), encoding='utf-8-sig', "
                                 "newline='')\n"
                                 "json.dump(list(csv.reader(text, strict=True, "
                                 "delimiter=sys.argv[1])), sys.stdout)\n"),
                  QString(QLatin1Char(delimiter))});
    // An empty array stands for every failure here. The callers compare the number of rows first,
    // so a failure shows there before a row is indexed.
    if (!python.waitForStarted()) {
        return {};
    }
    // The script reads its input to the end, so the write channel has to be closed after the
    // write. Without that Python would go on waiting for more and the process would not finish by
    // itself.
    python.write(bytes.data(), static_cast<qint64>(bytes.size()));
    python.closeWriteChannel();
    python.waitForFinished();
    // A failed assertion or a csv error ends Python with a non-zero code. Its traceback goes to
    // the test's log, since the empty result alone would not tell the cause.
    if (python.exitCode() != 0) {
        qWarning("%s", python.readAllStandardError().constData());
        return {};
    }
    // The outer array holds the rows, the heading first, and each row is an array of strings.
    // Numbers arrive as text too, hence the toString before toULongLong in the tests.
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// The text of one member of a zip file; empty when it is missing.
QByteArray zipMember(const QString& path, const char* member) {
    int error = 0;
    // libzip takes the path as plain bytes, so the name is converted to the local encoding first.
    zip_t* archive = zip_open(path.toLocal8Bit().constData(), ZIP_RDONLY, &error);
    if (archive == nullptr) {
        return {};
    }
    QByteArray content;
    zip_stat_t stat;
    // The lookup gives the uncompressed size the buffer needs. It fails for a member that is not
    // in the archive, and then `content` stays empty.
    if (zip_stat(archive, member, 0, &stat) == 0) {
        zip_file_t* file = zip_fopen(archive, member, 0);
        if (file != nullptr) {
            content.resize(static_cast<qsizetype>(stat.size));
            const zip_int64_t read = zip_fread(file, content.data(), stat.size);
            // The buffer is cut to what was really read, and to nothing on an error (a negative
            // count), so that no uninitialised bytes are taken for the member's text.
            content.resize(read < 0 ? 0 : static_cast<qsizetype>(read));
            zip_fclose(file);
        }
    }
    zip_close(archive);
    return content;
}

// The rows of a worksheet: each row's cell texts (inline strings and numbers)
// by column letter order.
QList<QStringList> sheetRows(const QByteArray& xml) {
    // One pass over the XML: a row element opens a new list, and each c element inside it is read
    // to its end and put in the place its reference names.
    QList<QStringList> rows;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement()) {
            continue;
        }
        if (reader.name() == QLatin1String("row")) {
            rows.append(QStringList());
        } else if (reader.name() == QLatin1String("c") && !rows.isEmpty()) {
            // Column from the reference: A..J here.
            const QString ref = reader.attributes().value(QLatin1String("r")).toString();
            // Only the first letter of the reference counts: "D7" gives 'D' - 'A' = 3. A sheet
            // with columns past Z would need the other letters as well, since "AA1" would also
            // come out as 0.
            const int column = ref.at(0).unicode() - 'A';
            // Cells left out of the XML become empty strings. With A1 and D1 alone the list grows
            // to four entries, the middle two empty, so an index in a test always means the same
            // column.
            while (rows.last().size() <= column) {
                rows.last().append(QString());
            }
            QString value;
            // Collects the text of each t or v element up to the cell's closing tag, so a string
            // split into several pieces is joined. The atEnd test ends the loop on broken XML,
            // where no closing tag would come.
            while (!(reader.isEndElement() && reader.name() == QLatin1String("c")) &&
                   !reader.atEnd()) {
                reader.readNext();
                if (reader.isStartElement() &&
                    (reader.name() == QLatin1String("t") || reader.name() == QLatin1String("v"))) {
                    value += reader.readElementText();
                }
            }
            rows.last()[column] = value;
        }
    }
    // On a parse error the rows gathered so far are dropped, so that half a sheet is not compared
    // as if it were the whole.
    if (reader.hasError()) {
        qWarning("sheet XML: %s", qPrintable(reader.errorString()));
        return {};
    }
    return rows;
}

}  // namespace

// Qt Test calls the private slots as tests, initTestCase before the others. A slot whose name ends
// in _data fills the table for the test of the same name, which then runs once for each row. The
// fixture's result is made once and only read afterwards, so the tests do not depend on each
// other.
class ReportsTest : public QObject {
    Q_OBJECT

  private:
    // The check of kFixture, shared by the tests. The text is a constant of the whole program and
    // so outlives the result.
    CheckResult result_;
    // The findings of result_ in text order. Tests compare report rows with this list by index, so
    // its order is part of what they check.
    std::vector<Finding> findings_;

  private slots:
    void initTestCase() {
        result_ = tavrik::runCheck(kFixture, {});
        findings_ = result_.findings();
        QVERIFY(result_.completed());
        // Several tests reach for a finding or a row by a fixed index, which holds only for these
        // eight. When this fails, Qt Test runs none of the tests below.
        QCOMPARE(findings_.size(), std::size_t{8});
    }

    void linesAreOnePerFindingInTextOrder() {
        // Each finding's line ends with a line feed, so the split leaves one empty string at the
        // end: eight findings give nine parts. A line break let through from a snippet would raise
        // the count.
        const QStringList lines = qs(render(Format::Lines, result_)).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), static_cast<qsizetype>(findings_.size() + 1));
        QCOMPARE(lines.last(), QString());
        // The first group is greedy, so a file name may hold colons of its own; the place and the
        // kind are found by the digits and the lower-case code after it. The message is all that
        // remains, colons included.
        const QRegularExpression pattern(QStringLiteral("^(.*):(\\d+):(\\d+): ([a-z-]+): (.+)$"));
        // Written out by hand, so that a wrong kind or order in the check itself shows up. The
        // loop below compares the report only with the result it was made from and would pass in
        // that case.
        const QStringList kinds = {"double-space", "open-quote",         "no-end-mark", "backward",
                                   "open-bracket", "space-before-break", "no-end-mark", "long"};
        for (std::size_t i = 0; i < findings_.size(); ++i) {
            const auto match = pattern.match(lines[static_cast<qsizetype>(i)]);
            QVERIFY2(match.hasMatch(), qPrintable(lines[static_cast<qsizetype>(i)]));
            QCOMPARE(match.captured(1), qs(kName));
            QCOMPARE(match.captured(2).toULongLong(), findings_[i].line);
            QCOMPARE(match.captured(3).toULongLong(), findings_[i].column);
            QCOMPARE(match.captured(4), qs(std::string(findingKindName(findings_[i].kind))));
            // A carriage return left in a message is written by the lines format as a backslash
            // and an r. The expected message gets the same change, as findingMessage returns the
            // character itself.
            QCOMPARE(match.captured(5), qs(result_.findingMessage(findings_[i]))
                                            .replace(QStringLiteral("\r"), QStringLiteral("\\r")));
        }
        QCOMPARE(QStringList(kinds), [&] {
            QStringList seen;
            for (const Finding& finding : findings_) {
                seen.append(qs(std::string(findingKindName(finding.kind))));
            }
            return seen;
        }());
        // Places that can be counted by hand: the double space after "Шла"
        // (column 13) and the backward timecode at the start of line 2.
        QVERIFY(lines[0].startsWith(qs(kName) + QStringLiteral(":1:13: double-space: ")));
        QVERIFY(lines[3].startsWith(qs(kName) + QStringLiteral(":2:1: backward: ")));
        QVERIFY(lines[3].contains(QStringLiteral("00:00:10 → 00:00:05")));
    }

    // A control character in the file name or in a snippet is written
    // escaped, so that each finding stays one line; the rest stays as it is.
    void linesEscapeControlCharacters() {
        // The second line has no end mark, and the finding is placed on its last letter: а is
        // column 1, the control character column 2, б column 3. The snippet reaches back over the
        // line break, shown as one arrow.
        const CheckResult result = tavrik::runCheck("00:00:01 00:00:02.\r\nа\x01б\r\n", {});
        std::string bytes;
        {
            tavrik::reports::Output out(bytes);
            // No beginReport or endReport around it: the whole output is compared, so it must
            // consist of this single finding's line.
            tavrik::reports::writeReport(out, Format::Lines, {"a\tb.txt", result});
        }
        QCOMPARE(qs(bytes), QStringLiteral("a\\tb.txt:2:3: no-end-mark: Нет знака: .↵а\\x01б\n"));
    }

    void stopsAreOneLineWithTheirPlace_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("frames");
        QTest::addColumn<QString>("expected");
        // This stop belongs to no place in the text, so the name is followed directly by the code
        // and the message, without line and column numbers.
        QTest::newRow("too few timecodes, no place")
            << QStringLiteral("нет тайм-кодов") << false
            << qs(kName) + QStringLiteral(": no-timecodes: ") +
                   qs(std::string(tavrik::kNoTimecodesMessage));
        QTest::newRow("frame number on line 2, column 3")
            << QStringLiteral("00:00:01:10 а\r\nб 00:00:02:30.") << true
            << qs(kName) + QStringLiteral(
                               ":2:3: frame-number: Номер кадра не может быть более 24 "
                               "[00:00:02:30]");
    }
    void stopsAreOneLineWithTheirPlace() {
        QFETCH(QString, text);
        QFETCH(bool, frames);
        QFETCH(QString, expected);
        tavrik::CheckOptions options;
        options.frameNumbers = frames;
        const CheckResult stopped = tavrik::runCheck(text.toStdString(), options);
        // Makes sure the text really stopped the check; the single line expected next is the form
        // of a stop, not of a finding.
        QVERIFY(!stopped.completed());
        QCOMPARE(qs(render(Format::Lines, stopped)), expected + QLatin1Char('\n'));
    }

    void csvReadsBackWithPythonsReader() {
        const std::string csv = render(Format::Csv, result_);
        // rfind with position 0 tests the prefix only, without searching the rest. The script
        // asserts the mark as well, but there its absence would show only as an empty result.
        QVERIFY(csv.rfind("\xEF\xBB\xBF", 0) == 0);
        const QJsonArray rows = pythonCsvRows(csv);
        QCOMPARE(rows.size(), static_cast<qsizetype>(findings_.size() + 1));
        QCOMPARE(rows[0].toArray().toVariantList(),
                 QVariantList({"file", "line", "column", "kind", "cell0", "cell1", "cell2", "cell3",
                               "cell4"}));
        // These flags prove that the comparison met the hard cases. If the fixture were changed to
        // hold no quote, line break or negative number, the test would fail instead of passing
        // with nothing tested.
        bool sawQuotedCell = false;
        bool sawLineBreak = false;
        bool sawNegative = false;
        for (std::size_t i = 0; i < findings_.size(); ++i) {
            const Finding& finding = findings_[i];
            const QJsonArray row = rows[static_cast<qsizetype>(i + 1)].toArray();
            QCOMPARE(row.size(), 9);
            QCOMPARE(row[0].toString(), qs(kName));
            QCOMPARE(row[1].toString().toULongLong(), finding.line);
            QCOMPARE(row[2].toString().toULongLong(), finding.column);
            QCOMPARE(row[3].toString(), qs(std::string(findingKindName(finding.kind))));
            for (int column = 0; column < tavrik::kColumnCount; ++column) {
                // A finding without a table row has five empty cells, so the CSV still has nine
                // fields in every line: four for the place and kind, five for the cells.
                QString expected = finding.row ? qs(result_.cell(*finding.row, column)) : QString();
                // The difference is 5 - 10 = -5. Its minus sign would start a formula in a
                // spreadsheet, so the file has a quote in front, while result_.cell gives the bare
                // number.
                if (expected == QStringLiteral("-5")) {  // the backward difference
                    expected = QStringLiteral("'-5");
                    sawNegative = true;
                }
                QCOMPARE(row[4 + column].toString(), expected);
                sawQuotedCell |= expected.contains(QLatin1Char('"'));
                sawLineBreak |= expected.contains(QStringLiteral("\r\n"));
            }
        }
        QVERIFY(sawQuotedCell);  // the fixture exercises the quoting
        QVERIFY(sawLineBreak);
        QVERIFY(sawNegative);
    }

    // A cell that a spreadsheet program would run as a formula is read back
    // with a quote in front; other cells exactly as they are.
    void csvCellsThatLookLikeFormulasGetAQuote_data() {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("equals") << "=HYPERLINK(\"http://x\",\"y\")"
                                << "'=HYPERLINK(\"http://x\",\"y\")";
        QTest::newRow("plus") << "+7-1"
                              << "'+7-1";
        QTest::newRow("minus") << "-5"
                               << "'-5";
        QTest::newRow("at") << "@SUM(A1)"
                            << "'@SUM(A1)";
        QTest::newRow("tab") << "\t=1"
                             << "'\t=1";
        QTest::newRow("carriage return") << "\r=1"
                                         << "'\r=1";
        // Only the first character decides: the equals sign and the minus inside this cell change
        // nothing.
        QTest::newRow("inside") << "a=b-c"
                                << "a=b-c";
        QTest::newRow("timecode") << "00:00:05"
                                  << "00:00:05";
        // A cell that already begins with a quote gets no second one.
        QTest::newRow("quote") << "'x"
                               << "'x";
        QTest::newRow("empty") << ""
                               << "";
    }
    void csvCellsThatLookLikeFormulasGetAQuote() {
        QFETCH(QString, cell);
        QFETCH(QString, readBack);
        // The field is written without beginReport, so the byte-order mark that pythonCsvRows
        // insists on is put in by hand.
        std::string bytes = "\xEF\xBB\xBF";
        {
            tavrik::reports::Output out(bytes);
            tavrik::reports::detail::writeCsvField(out, cell.toStdString());
            // The writer leaves the separator to its caller. The second field shows that the first
            // one ended where it should: a quote left open would swallow the x.
            out << ",x\r\n";
        }
        const QJsonArray rows = pythonCsvRows(bytes);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].toArray().toVariantList(), QVariantList({readBack, "x"}));
    }

    // A cell is quoted exactly when it holds what would split it: the
    // separator in use, a quote, CR or LF.
    void csvFieldsAreQuotedWhenTheyWouldSplit_data() {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<char>("separator");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << "a b" << ',' << "a b";
        QTest::newRow("a quote alone") << "a\"b" << ',' << "\"a\"\"b\"";
        QTest::newRow("comma") << "a,b" << ',' << "\"a,b\"";
        // The same cell as in the row above, now left bare: a comma splits nothing when semicolons
        // separate the fields.
        QTest::newRow("comma beside semicolons") << "a,b" << ';' << "a,b";
        QTest::newRow("semicolon") << "a;b" << ';' << "\"a;b\"";
        QTest::newRow("semicolon beside commas") << "a;b" << ',' << "a;b";
        QTest::newRow("line break") << "a\r\nb" << ';' << "\"a\r\nb\"";
        QTest::newRow("tab") << "a\tb" << '\t' << "\"a\tb\"";
    }
    void csvFieldsAreQuotedWhenTheyWouldSplit() {
        QFETCH(QString, cell);
        QFETCH(char, separator);
        QFETCH(QString, written);
        std::string bytes;
        {
            tavrik::reports::Output out(bytes);
            tavrik::reports::detail::writeCsvField(out, cell.toStdString(), separator);
        }
        // Compared as written and not through Python, because a reader returns the same cell
        // whether or not it was quoted.
        QCOMPARE(qs(bytes), written);
    }

    // The window's CSV, for people: semicolons, the columns and the kinds
    // named in Russian; the same cells.
    void csvForPeopleIsRussianBetweenSemicolons() {
        const std::string csv = render(Format::Csv, result_, {}, tavrik::reports::kCsvForPeople);
        const QJsonArray rows = pythonCsvRows(csv, ';');
        QCOMPARE(rows.size(), static_cast<qsizetype>(findings_.size() + 1));
        QCOMPARE(rows[0].toArray().toVariantList(),
                 QVariantList({"Файл", "Строка", "Столбец", "Вид", "Тайм-код, фрагмент",
                               "Следующий, находка", "Секунды первого", "Секунды следующего",
                               "Разница"}));
        for (std::size_t i = 0; i < findings_.size(); ++i) {
            const QJsonArray row = rows[static_cast<qsizetype>(i + 1)].toArray();
            QCOMPARE(row.size(), 9);
            QCOMPARE(row[0].toString(), qs(kName));
            QCOMPARE(row[3].toString(), kindTitle(findings_[i]));
            if (findings_[i].row) {
                // Index 5 is the second of the five cells, which start at index 4 after file,
                // line, column and kind.
                QCOMPARE(row[5].toString(), qs(result_.cell(*findings_[i].row, 1)));
            }
        }
        // The loop takes its titles from the same words as the report; this literal fixes one of
        // them.
        QCOMPARE(rows[1].toArray()[3].toString(), QStringLiteral("Лишний двойной пробел"));
    }

    // Findings of other kinds, given beside the check's result in any order,
    // come among the check's own in text order in every format that lists
    // findings, with their code or their Russian name; the summary and the
    // text format do not see them.
    void extraFindingsComeInTextOrder() {
        const tavrik::reports::ExtraKind kind{"spelling", "Орфография"};
        // "Саша" (line 1) and "Дальше" (line 4), given last first.
        const std::size_t sasha = kFixture.find("Саша");
        const std::size_t further = kFixture.find("Дальше");
        // Columns count characters, offsets and lengths count bytes. "Саша" stands at column 15
        // but at byte 17, since each letter of "Шла" takes two bytes, and its length is 8. Mixing
        // the two would misplace the finding or its mark.
        tavrik::reports::ExtraFindings extras = {
            {.kind = kind,
             .line = 4,
             .column = 10,
             .byteOffset = further,
             .length = std::string("Дальше").size(),
             .message = "Дальше: нет в словаре",
             .word = {},
             .suggestions = {}},
            {.kind = kind,
             .line = 1,
             .column = 15,
             .byteOffset = sasha,
             .length = std::string("Саша").size(),
             .message = "Саша: нет в словаре",
             .word = "Саша",
             .suggestions = {"Маша", "\"Паша\""}},
        };
        // Ten findings and the empty part after the last line feed make eleven. Column 15 falls
        // between the double space at column 13 and the « at column 20, hence index 1.
        const QStringList lines = qs(render(Format::Lines, result_, extras)).split('\n');
        QCOMPARE(lines.size(), static_cast<qsizetype>(findings_.size() + 3));
        QCOMPARE(lines[1], qs(kName) + QStringLiteral(":1:15: spelling: Саша: нет в словаре"));
        QCOMPARE(lines[lines.size() - 2],
                 qs(kName) + QStringLiteral(":4:10: spelling: Дальше: нет в словаре"));

        const QJsonArray json = QJsonDocument::fromJson(QByteArray::fromStdString(
                                                            render(Format::Json, result_, extras)))
                                    .object()
                                    .value(QLatin1String("findings"))
                                    .toArray();
        QCOMPARE(json.size(), static_cast<qsizetype>(findings_.size() + 2));
        QCOMPARE(json[1].toObject().value(QLatin1String("kind")).toString(),
                 QStringLiteral("spelling"));
        QCOMPARE(json[1].toObject().value(QLatin1String("message")).toString(),
                 QStringLiteral("Саша: нет в словаре"));
        // An extra finding has no row in the check's table, so the key is there with null, and the
        // text comes in a message of its own.
        QVERIFY(json[1].toObject().value(QLatin1String("row")).isNull());
        // A finding about a word gives the word and its suggestions; one
        // without a word has neither key.
        QCOMPARE(json[1].toObject().value(QLatin1String("word")).toString(),
                 QStringLiteral("Саша"));
        QCOMPARE(json[1].toObject().value(QLatin1String("suggestions")).toArray(),
                 QJsonArray({QStringLiteral("Маша"), QStringLiteral("\"Паша\"")}));
        // keys() returns the names sorted, so this fixes which keys there are and not the order
        // they are written in.
        QCOMPARE(json[json.size() - 1].toObject().keys(),
                 QStringList({"column", "kind", "line", "message", "offset", "row"}));

        const QJsonArray csv = pythonCsvRows(
            render(Format::Csv, result_, extras, tavrik::reports::kCsvForPeople), ';');
        // Row 0 is the heading and row 1 the double space, so the first extra finding is row 2.
        QCOMPARE(csv[2].toArray()[3].toString(), QStringLiteral("Орфография"));

        const std::string html = render(Format::Html, result_, extras);
        QVERIFY(html.find("<td>Орфография</td><td>Саша: нет в словаре</td>") != std::string::npos);
        QVERIFY(html.find("Шла  <span class=\"mark\">Саша</span>") != std::string::npos);

        // The summary and the table's rows stay the check's.
        QCOMPARE(render(Format::Text, result_, extras), render(Format::Text, result_));
        // Both renderings must agree byte for byte, so any trace of an extra finding would show.
        QCOMPARE(render(Format::Summary, result_, extras), render(Format::Summary, result_));
    }

    void jsonGainsFindingsAndKeepsItsKeys() {
        // Text that is not valid JSON gives an empty document, which then fails at the first key
        // looked for.
        const QJsonDocument doc =
            QJsonDocument::fromJson(QByteArray::fromStdString(render(Format::Json, result_)));
        const QJsonObject object = doc.object();
        for (const char* key :
             {"file", "outcome", "message", "timecodes", "rows", "counters", "scan", "findings"}) {
            QVERIFY2(object.contains(QLatin1String(key)), key);
        }
        const QJsonArray findings = object.value(QLatin1String("findings")).toArray();
        QCOMPARE(findings.size(), static_cast<qsizetype>(findings_.size()));
        const QJsonArray rows = object.value(QLatin1String("rows")).toArray();
        for (std::size_t i = 0; i < findings_.size(); ++i) {
            const QJsonObject finding = findings[static_cast<qsizetype>(i)].toObject();
            // The check's own findings have no message key, unlike the extra ones; their text is
            // found through the row.
            QCOMPARE(finding.keys(), QStringList({"column", "kind", "line", "offset", "row"}));
            // The offset written is the one in characters, not byteOffset. The two part ways after
            // the first Cyrillic letter.
            QCOMPARE(finding.value(QLatin1String("offset")).toInteger(),
                     static_cast<qint64>(findings_[i].offset));
            const QJsonValue row = finding.value(QLatin1String("row"));
            if (findings_[i].row) {
                // The default of -1 makes a value that is not a number fail the lower bound. The
                // upper bound shows that the index can be followed into the rows array of the same
                // document.
                QVERIFY(row.toInteger(-1) >= 0 && row.toInteger() < rows.size());
                QCOMPARE(row.toInteger(), static_cast<qint64>(*findings_[i].row));
            } else {
                QVERIFY(row.isNull());
            }
        }
    }

    void htmlEscapesTheTranscriptAndShowsTheSummary() {
        const std::string html = render(Format::Html, result_);
        // Searches the raw text first. The XML reader below then shows that the page is well
        // formed and that its text comes back unescaped as it was.
        QVERIFY(html.find("<script>") == std::string::npos);
        QXmlStreamReader reader(QByteArray::fromStdString(html));
        QString around;
        QStringList summaryClasses;
        int findingRows = 0;
        bool inFindings = false;
        while (!reader.atEnd()) {
            reader.readNext();
            if (!reader.isStartElement()) {
                continue;
            }
            QVERIFY2(reader.name() != QLatin1String("script"), "a script element");
            const QString cls = reader.attributes().value(QLatin1String("class")).toString();
            if (reader.name() == QLatin1String("table")) {
                // Set anew at every table's start, so the rows counted are those of the table
                // whose class is "findings" and not the summary's.
                inFindings = cls == QLatin1String("findings");
            } else if (reader.name() == QLatin1String("tr") && inFindings) {
                ++findingRows;
            } else if (reader.name() == QLatin1String("td") &&
                       cls.startsWith(QLatin1String("number"))) {
                summaryClasses.append(cls);
            } else if (reader.name() == QLatin1String("td") && cls == QLatin1String("around") &&
                       around.isEmpty()) {
                // The mark is a span inside the cell, and without IncludeChildElements reading the
                // text would stop there with an error. Only the first such cell is kept, the
                // double space's.
                around = reader.readElementText(QXmlStreamReader::IncludeChildElements);
            }
        }
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        // The transcript's markup comes back as text, the finding marked in it.
        QCOMPARE(around, QStringLiteral("00:00:10 Шла  Саша «к <script>alert(1)</script>"));
        QVERIFY(html.find("Шла<span class=\"mark\">  </span>Саша") != std::string::npos);
        QCOMPARE(findingRows, static_cast<int>(findings_.size()) + 1);  // and the heading row
        // Every summary row is red: the fixture has a finding of each kind.
        QCOMPARE(summaryClasses, QStringList(7, QStringLiteral("number red")));
        // The backward row red, the long row lime, as the table colours them.
        QVERIFY(html.find("<td class=\"redrow\">-5</td>") != std::string::npos);
        // 00:02:20 is 140 seconds and the timecode before it 5, so the interval is 135. In HTML
        // the negative number above stands without the quote that CSV puts in front.
        QVERIFY(html.find("<td class=\"limerow\">135</td>") != std::string::npos);
        QVERIFY(html.find("@page { size: A4") != std::string::npos);
    }

    void htmlOfACleanTextIsGreen() {
        const CheckResult clean = tavrik::runCheck("00:00:01 Да.\r\n00:00:02 Нет.", {});
        const std::string html = render(Format::Html, clean);
        QVERIFY(html.find("class=\"number red\"") == std::string::npos);
        QVERIFY(html.find("class=\"number green\"") != std::string::npos);
        // With no findings the table is left out altogether, not written with its heading alone.
        QVERIFY(html.find("<table class=\"findings\"") == std::string::npos);
    }

    void xlsxHasASummaryAndAFindingsSheet() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.xlsx"));
        {
            tavrik::reports::XlsxReport workbook(path.toStdString());
            tavrik::reports::FileReport report{kName, result_};
            workbook.add(report);
            // close() returns the reason of a failure, and an empty text means success. The file
            // is unzipped only after this, when the archive is complete.
            QCOMPARE(qs(workbook.close()), QString());
        }
        const QByteArray book = zipMember(path, "xl/workbook.xml");
        QVERIFY(book.contains("<sheet name=\"Сводка\""));
        QVERIFY(book.contains("<sheet name=\"Находки\""));

        const QList<QStringList> summary = sheetRows(zipMember(path, "xl/worksheets/sheet1.xml"));
        QVERIFY(summary.size() >= 9);
        QCOMPARE(summary[0], QStringList({"Файл", qs(kName)}));
        // The one wrong timecode is the backward 00:00:05.
        QCOMPARE(summary[2],
                 QStringList({"Ошибочных тайм-кодов:", "1"}));  // after name and options

        const QList<QStringList> rows = sheetRows(zipMember(path, "xl/worksheets/sheet2.xml"));
        QCOMPARE(rows.size(), static_cast<qsizetype>(findings_.size() + 1));
        QCOMPARE(rows[0].first(), QStringLiteral("Файл"));
        for (std::size_t i = 0; i < findings_.size(); ++i) {
            const QStringList& row = rows[static_cast<qsizetype>(i + 1)];
            QCOMPARE(row[1].toULongLong(), findings_[i].line);
            QCOMPARE(row[2].toULongLong(), findings_[i].column);
            QCOMPARE(row[3], kindTitle(findings_[i]));
        }
        QCOMPARE(rows[0].mid(7, 2), QStringList({"Секунды первого", "Секунды следующего"}));
        // The heading is row 0, so the backward finding, fourth in text order, is row 4. Its five
        // table cells are the last of the ten columns, and the difference stands as it is, without
        // CSV's quote.
        QCOMPARE(rows[4].mid(5), QStringList({"00:00:10", "00:00:05", "10", "5", "-5"}));
    }

    // A file name that is not UTF-8 goes into every UTF-8 report with
    // U+FFFD for each stray byte, never raw (which would damage the file).
    void namesThatAreNotUtf8() {
        // Neither 0xFF nor 0xFE can occur anywhere in UTF-8, so each is replaced on its own and
        // the expected name holds two replacement characters, not one for the pair.
        const std::string name = "a\xFF\xFE.txt";
        const std::string shown = "a\xEF\xBF\xBD\xEF\xBF\xBD.txt";
        const CheckResult result = tavrik::runCheck("00:00:10 a.\r\n00:00:05 b.", {});
        for (const Format format : {Format::Json, Format::Csv, Format::Html}) {
            std::string bytes;
            {
                tavrik::reports::Output out(bytes);
                tavrik::reports::beginReport(out, format);
                tavrik::reports::writeReport(out, format, {name, result});
                tavrik::reports::endReport(out, format);
            }
            QVERIFY2(bytes.find(shown) != std::string::npos, bytes.c_str());
            // Searched in the bytes themselves: turned into a QString first, a raw byte would look
            // just like a proper replacement character.
            QVERIFY(bytes.find('\xFF') == std::string::npos);  // never the raw bytes
            QVERIFY(bytes.find('\xFE') == std::string::npos);
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.xlsx"));
        {
            tavrik::reports::XlsxReport workbook(path.toStdString());
            workbook.add(tavrik::reports::FileReport{name, result});
            QCOMPARE(qs(workbook.close()), QString());
        }
        QCOMPARE(sheetRows(zipMember(path, "xl/worksheets/sheet1.xml"))[0],
                 QStringList({"Файл", qs(shown)}));
        QCOMPARE(sheetRows(zipMember(path, "xl/worksheets/sheet2.xml"))[1][0], qs(shown));
    }

    // The xlsx cells are strings, never formulas, whatever they begin with.
    void xlsxWritesFormulaLikeTextAsText() {
        const std::string name = "=HYPERLINK(\"http://x\",\"y\")";
        // Each of the three starts is tried: the name begins with an equals sign, and the second
        // and third lines have an @ and a plus right before their timecodes.
        const CheckResult result =
            tavrik::runCheck("00:00:10 a.\r\n@00:00:05 b.\r\n+00:01:00 c.", {});
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.xlsx"));
        {
            tavrik::reports::XlsxReport workbook(path.toStdString());
            workbook.add(tavrik::reports::FileReport{name, result});
            QCOMPARE(qs(workbook.close()), QString());
        }
        for (const char* member : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"}) {
            const QByteArray sheet = zipMember(path, member);
            // A member that is missing comes back empty and would pass the next check without
            // having been looked at.
            QVERIFY(!sheet.isEmpty());
            // A formula is an f element in the sheet's XML. It is looked for both bare and with
            // attributes after the name.
            QVERIFY2(!sheet.contains("<f>") && !sheet.contains("<f "), member);
        }
        QCOMPARE(sheetRows(zipMember(path, "xl/worksheets/sheet1.xml"))[0],
                 QStringList({"Файл", qs(name)}));
        const QList<QStringList> rows = sheetRows(zipMember(path, "xl/worksheets/sheet2.xml"));
        QVERIFY(rows.size() > 1);
        // The name comes back unchanged: a cell stored as a string needs no quote in front, unlike
        // the CSV field.
        QCOMPARE(rows[1][0], qs(name));
    }
};

// Creates an application object without a GUI, so the tests run where there is no display. The
// include after it brings in moc's code, needed because the class with Q_OBJECT is defined in a
// source file and not in a header.
QTEST_GUILESS_MAIN(ReportsTest)
#include "ReportsTest.moc"
