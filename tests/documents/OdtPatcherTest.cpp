// Saving an opened .odt back into its own package: every member but
// content.xml byte for byte (the mimetype first and stored), the edits in
// place with their spans' styles, spaces that white-space collapsing would
// lose written as text:s, the edits that cannot be placed refused, tracked
// changes as text:changed-region. The fixture was written by LibreOffice
// (a heading, bold and italic spans, text:s, a tab, a line break, a
// footnote, a list, a table, an image).
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <string>
#include <utility>
#include <vector>

#include "Document.h"
#include "DocumentFixtures.h"
#include "OdtPatcher.h"
#include "PackageFiles.h"

using namespace tavrik::documents;

namespace {

// Ends the whole program when the fixture cannot be read: an empty package would otherwise fail
// test after test for the wrong reason.
QByteArray fixture() {
    QFile file(QStringLiteral(TAVRIK_FIXTURES "/libreoffice.odt"));
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("no fixture libreoffice.odt");
    }
    return file.readAll();
}

using Read = tavrik::test::ReadPackage;
using tavrik::test::replacedOnce;

QByteArray content(const QByteArray& package) {
    return tavrik::test::packageMember(package, "content.xml");
}

// The text as the program reads it ('\n' between paragraphs), and the text
// of its bold runs.
Read read(const QByteArray& package) {
    return tavrik::test::readPackage(package, "test.odt");
}

// Every member but content.xml as it was, in the same order; the mimetype
// first and stored.
void compareParts(const QByteArray& original, const QByteArray& saved) {
    // OpenDocument asks for the mimetype as the first member, uncompressed, so that the type can
    // be told from the file's first bytes. A package written back in another order or with that
    // member deflated would still unzip, hence the checks of their own.
    const auto after = tavrik::test::packageMembers(saved);
    // Must come before front(), which is undefined on an empty vector. A failed check returns from
    // this helper, not from the test that called it: the failure is recorded and the test goes on.
    QVERIFY(!after.empty());
    QCOMPARE(after.front().name, QByteArray("mimetype"));
    QVERIFY(after.front().stored);
    tavrik::test::compareUnchangedMembers(original, saved, "content.xml");
}

}  // namespace

// The tests go through read, replacedOnce and patchOdt and then read the saved package again, so
// patcher and reader are checked against each other. The markup is looked at directly where the
// text alone would not show a loss, and the last test asks LibreOffice itself.
class OdtPatcherTest : public QObject {
    Q_OBJECT

  private slots:
    void savedBackIntoItsOwnPackage_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // "from|to" in the bold text, "" unchanged, "*" not compared
        QTest::addColumn<QString>("bold");
        QTest::newRow("typed into a bold span") << "день"
                                                << "вечер"
                                                << "день|вечер";
        QTest::newRow("typo in plain text") << "коллеги"
                                            << "колеги"
                                            << "";
        // The deletion runs from plain text through the whole bold span and out into plain text
        // again. "день|" stands for bold text that loses the word and gets nothing for it.
        QTest::newRow("deleted across a span") << "добрый день, коллеги"
                                               << "коллеги"
                                               << "день|";
        // A run of white space in the XML counts as one space, so a second literal space would
        // vanish on reading. It has to be written as text:s.
        QTest::newRow("a second space typed") << "Иван: добрый"
                                              << "Иван:  добрый"
                                              << "";
        // White space at the start of a paragraph is dropped altogether, so here even the first of
        // the two typed spaces cannot be a literal one.
        QTest::newRow("spaces at a paragraph's start") << "00:00:15 Мария"
                                                       << "  00:00:15 Мария"
                                                       << "";
        // Two spaces are a literal one and a text:s. Whichever of them goes, the one left must
        // still read as exactly one space.
        QTest::newRow("one of two spaces deleted") << "Мария:  здравствуйте"
                                                   << "Мария: здравствуйте"
                                                   << "";
        QTest::newRow("the space before a text:s deleted") << ":  здравствуйте"
                                                           << ": здравствуйте"
                                                           << "";
        // No space is typed here, yet "Иван: добрый день" becomes "Иван:  день": the space before
        // the word and the one after it now meet and would collapse into one. The patcher has to
        // look at the neighbours of an edit, not just at its own text.
        QTest::newRow("word before a space removed") << "добрый "
                                                     << " "
                                                     << "";
        // The '\n' in this row is a line break inside a paragraph, which reads the same as a
        // paragraph's end. The edit before it must leave both the tab and the break as the
        // elements they are.
        QTest::newRow("tab and line break kept") << "здравствуйте\tвсе\nвторая"
                                                 << "привет\tвсе\nвторая"
                                                 << "";
        // A literal tab character would count as plain white space and come back as a space, so
        // the tab has to be written as an element.
        QTest::newRow("tab typed") << "последний абзац"
                                   << "последний\tабзац"
                                   << "";
        QTest::newRow("before a footnote's mark") << "сноска здесь"
                                                  << "сноска тут"
                                                  << "";
        QTest::newRow("after the image") << "после картинки"
                                         << "после  картинки"
                                         << "";
        QTest::newRow("in a table cell") << "ячейка один"
                                         << "ячейка 1"
                                         << "";
        QTest::newRow("split in a list item") << "первый пункт"
                                              << "первый\nпункт"
                                              << "";
        // Both halves stay bold: the text of the bold runs is gathered without the paragraph
        // break, so "де" and "нь" read as "день" again and the expected bold text does not change.
        QTest::newRow("split in a bold span") << "день,"
                                              << "де\nнь,"
                                              << "день|день";
        QTest::newRow("paragraphs joined") << "коллеги.\n00:00:05"
                                           << "коллеги. 00:00:05"
                                           << "";
        QTest::newRow("heading joined") << "интервью\n00:00:01"
                                        << "интервью 00:00:01"
                                        << "*";  // the heading's bold style spreads
        // The new paragraph has two spaces in its middle, so text that is wholly new needs the
        // same care with white space as text put into an old paragraph.
        QTest::newRow("new paragraph at the end") << "последний абзац."
                                                  << "последний абзац.\nЕщё  один."
                                                  << "";
        QTest::newRow("markup characters") << "Иван:"
                                           << "<Иван & \"Ко\">:"
                                           << "";
    }
    void savedBackIntoItsOwnPackage() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, bold);
        const QByteArray original = fixture();
        const Read was = read(original);
        const QString edited = replacedOnce(was.text, from, to);
        // The first text must be the one read from these same bytes;
        // textChangedSinceOpenedIsRefused shows what happens otherwise.
        const QByteArray saved = patchOdt(original, was.text, edited);
        compareParts(original, saved);
        const Read back = read(saved);
        QCOMPARE(back.text, edited);
        if (bold != u"*") {
            // For "день|" split keeps the empty second part, so change[1] is an empty string. An
            // empty column gives a single part, and isEmpty is tested first so that change[1] is
            // not reached.
            const QStringList change = bold.split(u'|');
            QCOMPARE(back.bold,
                     bold.isEmpty() ? was.bold : replacedOnce(was.bold, change[0], change[1]));
        }
        // The image, the table, the list and the note are where they were.
        const QByteArray before = content(original);
        const QByteArray after = content(saved);
        // The space after the name matters: "<text:list " leaves out text:list-item, and
        // "<table:table " leaves out the rows, cells and columns, whose number an edit may have
        // reason to change.
        for (const char* kept : {"<draw:frame ", "<table:table ", "<text:list ", "<text:note "}) {
            QCOMPARE(after.count(kept), before.count(kept));
        }
    }

    // Only the paragraphs that changed are written anew.
    void unchangedMarkupStays() {
        const QByteArray original = fixture();
        const QString opened = read(original).text;
        const QByteArray xml =
            content(patchOdt(original, opened, replacedOnce(opened, "коллеги", "друзья")));
        // The strictest check of the lot: the whole of content.xml must equal the original with
        // one word exchanged in its bytes, so reordered attributes or rewritten entities elsewhere
        // would fail. It relies on the word occurring in content.xml just where the text has it.
        QCOMPARE(xml, content(original).replace("коллеги", "друзья"));
        // Equal texts give no edits, and the content must then come back byte for byte.
        QCOMPARE(content(patchOdt(original, opened, opened)), content(original));
    }

    void editsThatCannotBePlacedAreRefused_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("two cells joined") << "один\nячейка"
                                          << "один ячейка";
        // Each item's paragraph sits in its own list item, so joining them would mean merging two
        // containers and not just two paragraphs.
        QTest::newRow("two list items joined") << "пункт\nвторой"
                                               << "пункт второй";
        // The "1" is the note's mark as it is read. It stands for the whole text:note element,
        // which would go with it.
        QTest::newRow("footnote's mark deleted") << "здесь1 и"
                                                 << "здесь и";
        // The image reads as no characters, but it stands within the stretch being removed.
        // Compare the accepted row "after the image", where the edit lies wholly to one side of
        // it.
        QTest::newRow("text around the image removed") << "Картинка:  после"
                                                       << "после";
        // The note's text is part of what the reader returns, so it can be edited on the screen,
        // but the patcher does not write there and has to say so.
        QTest::newRow("the note's text edited") << "Примечание"
                                                << "Замечание";
    }
    void editsThatCannotBePlacedAreRefused() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        const QByteArray original = fixture();
        const QString opened = read(original).text;
        QVERIFY_THROWS_EXCEPTION(PatchError,
                                 patchOdt(original, opened, replacedOnce(opened, from, to)));
    }

    void textChangedSinceOpenedIsRefused() {
        const QByteArray original = fixture();
        const QString opened = read(original).text;
        // The text to be saved is the package's own, so nothing but the false opened text can
        // cause the refusal. Without it, the offsets would be applied to a text they were not
        // taken from.
        QVERIFY_THROWS_EXCEPTION(PatchError,
                                 patchOdt(original, opened + QStringLiteral("!"), opened));
    }

    // Hand-written markup: spaces collapsed from several, an empty
    // paragraph as one tag, a link, a bookmark.
    void savedBackIntoHandWrittenMarkup_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("into an empty paragraph") << "Один \n\nссылка"
                                                 << "Один \nновый\nссылка";
        // One of the two breaks goes, and with it the paragraph written as a lone tag; the link
        // and the bookmark in the paragraph after it must not be touched.
        QTest::newRow("empty paragraph joined") << "Один \n\nссылка"
                                                << "Один \nссылка";
        // The source has four white-space characters that read as one space. Adding a fifth
        // literal one would change nothing, so the added space must become a text:s.
        QTest::newRow("a space after collapsed ones") << "Один \n"
                                                      << "Один  \n";
        QTest::newRow("inside a link") << "ссылка"
                                       << "ссылки";
        // The deletion ends right where the bookmark stands. The bookmark has to survive, and the
        // space after the link must not be lost or doubled.
        QTest::newRow("across a bookmark") << "и хвост"
                                           << "хвост";
        // The edit is in the middle of the word, but the paragraph's white space may be written
        // anew with it: the four characters at its end must still read as one space, not as four.
        QTest::newRow("collapsed spaces kept collapsed") << "Один"
                                                         << "Од ин";
        // One text:s stands for three characters here, so an edit can fall inside the element and
        // has to leave it, or what replaces it, worth two.
        QTest::newRow("three spaces of a text:s, one deleted") << "Конец   !"
                                                               << "Конец  !";
    }
    void savedBackIntoHandWrittenMarkup() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        // The "\n" in the first paragraph is a real newline in the XML, not a break: with the
        // spaces around it, it collapses to a single space.
        const std::string odt = tavrik::test::makeOdt(
            "<text:p>Один  \n </text:p>"
            "<text:p/>"
            "<text:p><text:a office:name=\"x\">ссылка</text:a> и "
            "<text:bookmark text:name=\"b\"/>хвост</text:p>"
            "<text:p>Конец<text:s text:c=\"3\"/>!</text:p>");
        const QByteArray original = QByteArray::fromStdString(odt);
        const QString opened = read(original).text;
        // States the starting text in full: one space after "Один", an empty second paragraph,
        // three spaces from the one text:s. The rows' edits are all made on it.
        QCOMPARE(opened, QStringLiteral("Один \n\nссылка и хвост\nКонец   !"));
        const QString edited = replacedOnce(opened, from, to);
        const QByteArray saved = patchOdt(original, opened, edited);
        QCOMPARE(read(saved).text, edited);
        const QByteArray xml = content(saved);
        // No row splits the paragraph with the link and the bookmark, so one of each is right
        // throughout; two would mean a copy was left behind.
        QCOMPARE(xml.count("<text:bookmark "), 1);
        QCOMPARE(xml.count("<text:a "), 1);
    }

    void editsAsTrackedChanges() {
        const QByteArray original = fixture();
        const QString opened = read(original).text;
        // A replacement, a deletion that crosses the bold span, and an insertion of one word, all
        // far enough apart to stay separate changes.
        QString edited = replacedOnce(opened, "последний", "заключительный");
        edited = replacedOnce(edited, "добрый день, ", "");
        edited = replacedOnce(edited, "Иван: сноска", "Иван Петров: сноска");
        const TrackedChanges tracked{
            QStringLiteral("Корректор <&>"),
            QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone::utc())};
        const QByteArray saved = patchOdt(original, opened, edited, tracked);
        compareParts(original, saved);
        // Accepting every change gives the edited text (the reader leaves
        // the deleted text out).
        QCOMPARE(read(saved).text, edited);
        const QByteArray xml = content(saved);
        QCOMPARE(xml.count("<text:tracked-changes>"), 1);
        // A replacement (a deletion and an insertion), a deletion, an insertion.
        QCOMPARE(xml.count("<text:changed-region "), 4);
        // A deletion leaves a single text:change at its place, its text being kept in the region.
        // An insertion stays in the body between text:change-start and text:change-end. The
        // replacement adds one to both counts, so two and two.
        QCOMPARE(xml.count("<text:change text:change-id="), 2);
        QCOMPARE(xml.count("<text:change-start text:change-id="), 2);
        QVERIFY(
            xml.contains("<dc:creator>Корректор &lt;&amp;&gt;</dc:creator>"
                         "<dc:date>2026-01-02T03:04:05Z</dc:date>"));
        // Whole words; the deleted bold word in its span's style.
        QVERIFY(xml.contains("<text:p text:style-name=\"Standard\">последний</text:p>"));
        // The deleted stretch is plain, bold and plain again. Its bold part keeps its span in the
        // region, so rejecting the change can restore the style.
        QVERIFY(xml.contains("<text:span text:style-name=\"T1\">день</text:span>"));
        QVERIFY(xml.contains(">заключительный<text:change-end "));
        // The regions come first in office:text, before the body's content.
        QVERIFY(xml.indexOf("<text:tracked-changes>") < xml.indexOf("<text:sequence-decls>"));
    }

    void trackedChangesRefuseParagraphBreaks() {
        const QByteArray original = fixture();
        const QString opened = read(original).text;
        const TrackedChanges tracked{QStringLiteral("Tavrik"), QDateTime::currentDateTimeUtc()};
        // Without tracking, this very join is accepted as "paragraphs joined" in
        // savedBackIntoItsOwnPackage. The second check covers the other direction, a break put in.
        QVERIFY_THROWS_EXCEPTION(
            PatchError,
            patchOdt(original, opened, replacedOnce(opened, "коллеги.\n", "коллеги. "), tracked));
        QVERIFY_THROWS_EXCEPTION(
            PatchError, patchOdt(original, opened,
                                 replacedOnce(opened, "добрый день", "добрый\nдень"), tracked));
    }

    // What LibreOffice makes of the saved files: the edited text, and the
    // tracked changes kept as changes by their author when it writes the
    // document again.
    void libreOfficeReadsTheResult() {
        const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        // A skipped test is reported as skipped, not as failed, so the suite can run on a machine
        // without LibreOffice.
        if (office.isEmpty()) {
            QSKIP("LibreOffice (soffice) is not installed");
        }
        const QByteArray original = fixture();
        const QString opened = read(original).text;
        QString edited = replacedOnce(opened, "коллеги", "друзья");
        edited = replacedOnce(edited, "первый пункт", "первый\nпункт");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // QVERIFY and QCOMPARE leave by a plain return, so the lambda must return nothing, and a
        // failure inside it does not stop the test itself.
        const auto write = [&dir](const char* name, const QByteArray& bytes) {
            QFile file(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
        };
        write("plain.odt", patchOdt(original, opened, edited));
        write(
            "tracked.odt",
            patchOdt(original, opened, replacedOnce(opened, "последний", "заключительный"),
                     TrackedChanges{QStringLiteral("Корректор"), QDateTime::currentDateTimeUtc()}));
        // The results go into a directory of their own because the second conversion turns an .odt
        // into an .odt of the same name, which would otherwise meet its own source.
        QDir().mkpath(dir.filePath(QStringLiteral("out")));
        const auto convert = [&](const QString& to, const QString& file) {
            QProcess process;
            process.setProcessChannelMode(QProcess::MergedChannels);
            // The separate profile in the temporary directory keeps this run apart from a
            // LibreOffice the user has open; with a shared profile the command would be handed to
            // that instance. It also keeps the user's settings out of the result.
            process.start(office, {QStringLiteral("--headless"), QStringLiteral("--norestore"),
                                   QStringLiteral("-env:UserInstallation=file://") +
                                       dir.filePath(QStringLiteral("profile")),
                                   QStringLiteral("--convert-to"), to, QStringLiteral("--outdir"),
                                   dir.filePath(QStringLiteral("out")), dir.filePath(file)});
            // Two minutes, as the first start has to create the profile too. The wait also returns
            // false when the program could not be started; a conversion that ran but wrote nothing
            // shows when its output is opened.
            QVERIFY(process.waitForFinished(120000));
        };
        // The filter and the encoding are named so that the text comes out as UTF-8 whatever the
        // locale.
        convert(QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("plain.odt"));
        // Converting to the same format makes LibreOffice load the changes into its own model and
        // write them out again, so markup it did not understand would not come back.
        convert(QStringLiteral("odt"), QStringLiteral("tracked.odt"));
        QFile text(dir.filePath(QStringLiteral("out/plain.txt")));
        QVERIFY(text.open(QIODevice::ReadOnly));
        const QString plain = QString::fromUtf8(text.readAll());
        QVERIFY2(plain.contains(QStringLiteral("добрый день, друзья.")), qPrintable(plain));
        // The break after the word shows that the split list item arrived as two paragraphs.
        QVERIFY2(plain.contains(QStringLiteral("первый\n")), qPrintable(plain));
        QFile again(dir.filePath(QStringLiteral("out/tracked.odt")));
        QVERIFY(again.open(QIODevice::ReadOnly));
        const QByteArray xml = content(again.readAll());
        // One word replaced makes two regions, a deletion and an insertion, and LibreOffice must
        // keep them as two.
        QCOMPARE(xml.count("<text:changed-region "), 2);
        QVERIFY2(xml.contains("<dc:creator>Корректор</dc:creator>"), xml.constData());
        QVERIFY(xml.contains(">последний</text:p></text:deletion>"));
        QVERIFY(xml.contains("заключительный<text:change-end "));
    }
};

// Needs no display of its own, and LibreOffice is started headless. The .moc include has to
// follow, since the class with Q_OBJECT is defined in this .cpp.
QTEST_GUILESS_MAIN(OdtPatcherTest)
#include "OdtPatcherTest.moc"
