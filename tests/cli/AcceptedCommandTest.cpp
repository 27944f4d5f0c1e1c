// tavrik-check --accepted: the list the window keeps beside a document, read
// back by the checker, through the same writer the window uses.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "AcceptedFile.h"
#include "ProgramRun.h"
#include "tavrik/accepted.h"
#include "tavrik/engine.h"

namespace {

using Run = tavrik::test::ProgramRun;

// Starts the checker as a separate process. tavrik::runCheck, used in acceptAll(), runs the engine
// inside the test instead, so the list is made by one and judged by the other.
Run runCheck(const QStringList& arguments) {
    return tavrik::test::runProgram(QStringLiteral(TAVRIK_CHECK_PATH), arguments);
}

// A paragraph ending in "кричать:" and a smiley's ")", both right as written.
QByteArray transcript(const QByteArray& before, const QByteArray& shout) {
    return before + "00:00:01 Начало.\r\nОн стал " + shout +
           "\r\n00:00:05 Смайлик :) и дальше.\r\n00:00:09 Конец.\r\n";
}

// What the window writes when the editor accepts the findings of `kinds`.
tavrik::AcceptedList acceptAll(const QByteArray& text,
                               std::initializer_list<tavrik::FindingKind> kinds) {
    // Empty options, as the tests below pass no check options on the command line either, so the
    // engine here and the checker there find the same things.
    const auto result = tavrik::runCheck(std::string_view(text.constData(), text.size()), {});
    tavrik::AcceptedList accepted;
    result.forEachFinding([&](const tavrik::Finding& finding) {
        if (std::find(kinds.begin(), kinds.end(), finding.kind) != kinds.end()) {
            // An entry is the kind, the text around the finding, its line and its message.
            // Findings of other kinds are left out of the list and so stay to be fixed.
            accepted.add({std::string(tavrik::findingKindName(finding.kind)),
                          tavrik::acceptedContext(result.text(), finding.byteOffset), finding.line,
                          result.findingMessage(finding)});
        }
    });
    return accepted;
}

// Keeps the report's order and repeats. An entry without a kind gives an empty string, so it
// spoils the comparison instead of vanishing.
QStringList kinds(const QJsonArray& findings) {
    QStringList list;
    for (const QJsonValue& finding : findings) {
        list.append(finding.toObject().value(QStringLiteral("kind")).toString());
    }
    return list;
}

}  // namespace

class AcceptedCommandTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;

    // Ends the program with qFatal because QVERIFY returns nothing and cannot stand in a function
    // with a result. The file is closed on return, so its bytes are on disk before the checker
    // opens it.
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

    void readsTheWindowsList_data() {
        QTest::addColumn<QByteArray>("checked");  // the text checked with the list
        QTest::addColumn<bool>("bothAccepted");   // the paragraph end accepted too
        QTest::addColumn<QStringList>("toFix");
        QTest::addColumn<QStringList>("accepted");
        QTest::addColumn<int>("exitCode");
        const QString noEnd = QStringLiteral("no-end-mark");
        const QString bracket = QStringLiteral("close-bracket");
        QTest::newRow("all accepted") << transcript("", "кричать:") << true << QStringList{}
                                      << QStringList{noEnd, bracket} << 0;
        QTest::newRow("one accepted") << transcript("", "кричать:") << false << QStringList{noEnd}
                                      << QStringList{bracket} << 1;
        QTest::newRow("edited elsewhere")
            << transcript("Вступление, которое стоит перед всем текстом.\r\n", "кричать:") << true
            << QStringList{} << QStringList{noEnd, bracket} << 0;
        // The kind and the line are as listed, but the word before the colon differs, so the first
        // entry no longer matches. The bracket further on keeps its context and stays accepted.
        QTest::newRow("context edited")
            << transcript("", "орать:") << true << QStringList{noEnd} << QStringList{bracket} << 1;
    }

    void readsTheWindowsList() {
        QFETCH(QByteArray, checked);
        QFETCH(bool, bothAccepted);
        QFETCH(QStringList, toFix);
        QFETCH(QStringList, accepted);
        QFETCH(int, exitCode);
        // The list is made from this text in every row, while the checker reads `checked`, which
        // may have been edited since.
        const QByteArray original = transcript("", "кричать:");
        const auto list = bothAccepted ? acceptAll(original, {tavrik::FindingKind::NoEndMark,
                                                              tavrik::FindingKind::CloseBracket})
                                       : acceptAll(original, {tavrik::FindingKind::CloseBracket});
        const QString text = write(QStringLiteral("text.txt"), checked);
        const QString sidecar = tavrik::reports::acceptedFilePath(text);
        // The ending is added to the whole name, so text.txt keeps its own extension in the
        // middle.
        QCOMPARE(sidecar, dir_.filePath(QStringLiteral("text.txt.tavrik.json")));
        QString error;
        QVERIFY2(tavrik::reports::writeAcceptedFile(sidecar, list, error), qPrintable(error));

        const Run json = runCheck({QStringLiteral("--accepted"), sidecar,
                                   QStringLiteral("--format"), QStringLiteral("json"), text});
        QCOMPARE(json.exitCode, exitCode);
        const QJsonObject report = QJsonDocument::fromJson(json.out).object();
        QCOMPARE(kinds(report.value(QStringLiteral("findings")).toArray()), toFix);
        QCOMPARE(kinds(report.value(QStringLiteral("accepted")).toArray()), accepted);
        // The fallback of -1 makes a missing count fail, where 0 would pass for the row with
        // nothing to fix.
        QCOMPARE(report.value(QStringLiteral("toFix")).toInt(-1), toFix.size());

        const Run lines = runCheck({QStringLiteral("--accepted"), sidecar,
                                    QStringLiteral("--format"), QStringLiteral("lines"), text});
        QCOMPARE(lines.exitCode, exitCode);
        QCOMPARE(lines.out.count(": accepted: "), accepted.size());
        // The accepted ones come after the findings to fix.
        QVERIFY(toFix.isEmpty() || accepted.isEmpty() ||
                lines.out.indexOf(": accepted: ") > lines.out.indexOf(toFix.last().toUtf8()));
    }

    void sidecarIsReadable() {
        tavrik::AcceptedList list =
            acceptAll(transcript("", "кричать:"), {tavrik::FindingKind::NoEndMark});
        const std::string json = tavrik::reports::acceptedJson(list);
        // One entry a line each, the kind first, for a reader.
        QVERIFY(json.find("\n    {\n      \"kind\": \"no-end-mark\",\n      \"context\": ") !=
                std::string::npos);
        QVERIFY(json.find("\"line\": 2") != std::string::npos);
        QVERIFY(json.find("Нет знака") != std::string::npos);
        tavrik::AcceptedList back;
        QString error;
        QVERIFY2(tavrik::reports::parseAcceptedJson(
                     QByteArrayView(json.data(), static_cast<qsizetype>(json.size())), back, error),
                 qPrintable(error));
        QCOMPARE(back.size(), 1U);
        // Reading the list and writing it again gives the same bytes, so nothing an entry holds is
        // lost or reordered on the way.
        QCOMPARE(tavrik::reports::acceptedJson(back), json);
    }

    void badListIsRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("not json") << QByteArray("{\"tavrik\": ") << QByteArray("not JSON");
        QTest::newRow("other json")
            << QByteArray("{\"accepted\": []}") << QByteArray("not a list of accepted findings");
        // The entry has no version beside it and is still read as far as its missing context,
        // which the message places by counting from 1.
        QTest::newRow("entry without context")
            << QByteArray("{\"tavrik\": \"accepted\", \"accepted\": [{\"kind\": \"long\"}]}")
            << QByteArray("accepted finding 1");
        QTest::newRow("newer") << QByteArray(
                                      "{\"tavrik\": \"accepted\", \"version\": 2, "
                                      "\"accepted\": []}")
                               << QByteArray("newer version");
    }

    void badListIsRefused() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, message);
        // This text has findings of its own, which alone would give exit status 1. Status 2 and an
        // empty report show that a bad list stops the run instead of being passed over.
        const QString text = write(QStringLiteral("bad.txt"), transcript("", "кричать:"));
        const QString sidecar = write(QStringLiteral("bad.txt.tavrik.json"), bytes);
        const Run run = runCheck({QStringLiteral("--accepted"), sidecar, text});
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(message), run.err.constData());
        QVERIFY(run.out.isEmpty());
    }
};

// No window is needed, so the tests run without a display. The .moc is included because the
// Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(AcceptedCommandTest)
#include "AcceptedCommandTest.moc"
