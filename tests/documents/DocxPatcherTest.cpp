// Saving an opened .docx back into its own package: every part but
// word/document.xml byte for byte, the edits in place with the runs'
// properties, the edits that cannot be placed refused, tracked changes. The
// fixtures were made by pandoc (headings, a footnote, a table, an image)
// and by LibreOffice (bookmarks, empty run properties).
#include <QFile>
#include <QStringList>
#include <QTest>
#include <QTimeZone>

#include <string>
#include <utility>
#include <vector>

#include "Document.h"
#include "DocumentFixtures.h"
#include "DocumentWriter.h"
#include "DocxPatcher.h"
#include "PackageFiles.h"
#include "TextEdits.h"

using namespace tavrik::documents;

namespace {

// TAVRIK_FIXTURES is a string literal set by the build, joined to the slash at compile time. An
// unreadable fixture ends the whole program through qFatal, because the return type leaves no way
// to fail a single test and an empty array would only cause confusing failures further on.
QByteArray fixture(const char* name) {
    QFile file(QStringLiteral(TAVRIK_FIXTURES "/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("no fixture %s", name);
    }
    return file.readAll();
}

using tavrik::test::packageMember;
using Read = tavrik::test::ReadPackage;
using tavrik::test::replacedOnce;

// The text as the program reads it ('\n' between paragraphs), and the text
// of its bold runs.
Read read(const QByteArray& package) {
    return tavrik::test::readPackage(package, "test.docx");
}

// The main part is named here because a patch rewrites it; a test that uses this helper must check
// the new document.xml by itself.
void compareParts(const QByteArray& original, const QByteArray& saved) {
    tavrik::test::compareUnchangedMembers(original, saved, "word/document.xml");
}

}  // namespace

// QTest runs the private slots as tests and feeds a slot from the one of the same name ending in
// _data, a row at a time. Most tests here take the same path: read the package, change its text
// with replacedOnce, give patchDocx the bytes with both texts, then read the result back and
// compare. Offsets in the edits count UTF-16 units of the text as read, not bytes of the XML.
class DocxPatcherTest : public QObject {
    Q_OBJECT

  private slots:
    // The third column pins how finely the difference is cut, not just that it is right: one edit
    // replacing the whole text would also turn before into after, but would lose the formatting of
    // everything between two small changes.
    void textEditsTurnOneTextIntoTheOther_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("edits");
        QTest::newRow("same") << "abc\ndef"
                              << "abc\ndef" << 0;
        QTest::newRow("typo") << "первый\nвторой"
                              << "первый\nвтрой" << 1;
        QTest::newRow("two places") << "кот\nдва\nтри"
                                    << "кит\nдва\nтрио" << 2;
        // A paragraph break is an ordinary character to the comparison, so splitting a paragraph
        // is one edit that puts '\n' in the place of the space at offset 3.
        QTest::newRow("split") << "раз два"
                               << "раз\nдва" << 1;
        QTest::newRow("join") << "раз\nдва"
                              << "раз два" << 1;
        // Inserting "b\n" at 2 or "\nb" at 1 gives the same text. The test accepts either, since
        // it checks the number of edits and the result.
        QTest::newRow("paragraph added") << "a\nc"
                                         << "a\nb\nc" << 1;
        QTest::newRow("first paragraph removed") << "a\nb\nc"
                                                 << "b\nc" << 1;
        QTest::newRow("last paragraph removed") << "a\nb\nc"
                                                << "a\nb" << 1;
        QTest::newRow("all replaced") << "abc"
                                      << "" << 1;
        QTest::newRow("from nothing") << ""
                                      << "x\ny" << 1;
        // The two emoji share their high surrogate and differ in the low one. A comparison by
        // single units would edit 2 to 3 and cut the pair; the edit has to cover 1 to 3.
        QTest::newRow("surrogate pair") << "a\U0001F600b"
                                        << "a\U0001F601b" << 1;
        // Two edits fall in one word here, b to X and f to Y. Widened one by one they would both
        // cover "abcdef" and replace it twice, so wholeWords has to make one edit of them.
        QTest::newRow("two changes in a word") << "abcdef gh"
                                               << "aXcdeY gh" << 2;
        // The first word takes two edits: "и" is deleted at 2 and "а" inserted at 4, with the kept
        // "н" between them. The third takes one, "и" replaced by "ое", which makes three.
        QTest::newRow("words apart") << "один два три"
                                     << "одна два трое" << 3;
    }
    void textEditsTurnOneTextIntoTheOther() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, edits);
        const std::vector<TextEdit> found = textEdits(before, after);
        QCOMPARE(int(found.size()), edits);
        QString applied = before;
        // Applied from the last edit to the first, so that the offsets of the edits still to come
        // keep pointing into the old text whatever the length of the text already put in.
        for (auto it = found.rbegin(); it != found.rend(); ++it) {
            // Equal ends are allowed: that is an insertion, which removes nothing.
            QVERIFY(it->from <= it->to);
            // The walk is backwards, so it - 1 is the edit that follows in the text. It must start
            // strictly after this one ends, with at least one unchanged character between; two
            // touching edits should have been one.
            if (it != found.rbegin()) {
                QVERIFY((it - 1)->from > it->to);  // in order, not touching
            }
            applied.replace(it->from, it->to - it->from, it->text);
        }
        QCOMPARE(applied, after);
        // Over whole words the edits still make the new text.
        applied = before;
        // The widened edits are still offsets into before, not into the text the first loop made,
        // which is why applied starts again from before.
        const std::vector<TextEdit> words = wholeWords(before, found);
        for (auto it = words.rbegin(); it != words.rend(); ++it) {
            applied.replace(it->from, it->to - it->from, it->text);
        }
        QCOMPARE(applied, after);
        for (const TextEdit& edit : found) {
            // Never half a surrogate pair.
            QVERIFY(edit.from == 0 || edit.from == before.size() ||
                    !before[edit.from].isLowSurrogate());
            // The comparison with the size comes first because an edit may end at the end of the
            // text, where there is no character to look at. With an empty before, both offsets are
            // 0 and neither check reads anything.
            QVERIFY(edit.to == before.size() || !before[edit.to].isLowSurrogate());
        }
    }

    void wholeWordsTakeInTheirWords() {
        const QString before = QStringLiteral("Последний абзац, строка два");
        const QString after = QStringLiteral("Заключительный абзац, строки два");
        const auto words = wholeWords(before, textEdits(before, after));
        QCOMPARE(words.size(), std::size_t(2));
        // The range includes from and excludes to. "Последний" has nine letters, hence 0 to 9, and
        // however many small edits lie within it, they come out as one.
        QCOMPARE(words[0], (TextEdit{0, 9, QStringLiteral("Заключительный")}));
        // Just the last letter differs, at 22, but the edit grows to the whole of "строка": 9
        // letters, a space, "абзац", a comma and a space put its start at 17 and its end at 23.
        QCOMPARE(words[1], (TextEdit{17, 23, QStringLiteral("строки")}));
    }

    // Guards against falling back to a coarse replacement when the text is long. The text is about
    // eighty thousand characters, and dropping one "е" in its middle must still give an edit one
    // character long with nothing put in.
    void smallEditStaysSmall() {
        QString before;
        for (int i = 0; i < 3000; ++i) {
            before += QStringLiteral("00:00:%1 строка номер %2\n").arg(i % 60).arg(i);
        }
        QString after = before;
        // The line's number makes the match unique among the 3000 lines, so a single line changes.
        after.replace(QStringLiteral("строка номер 1500\n"), QStringLiteral("строка номр 1500\n"));
        const auto edits = textEdits(before, after);
        QCOMPARE(edits.size(), std::size_t(1));
        QCOMPARE(edits.front().to - edits.front().from, 1);
        QVERIFY(edits.front().text.isEmpty());
    }

    void savedBackIntoItsOwnPackage_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("bold");
        const QString pandoc = QStringLiteral("pandoc.docx");
        const QString office = QStringLiteral("libreoffice.docx");
        // bold: how the text of the bold runs changes ("from|to"), "" when it
        // does not, "*" when a heading's bold style spreads.
        QTest::newRow("typo in a run") << pandoc << "Последний"
                                       << "Послений"
                                       << "";
        QTest::newRow("typed into a bold run") << pandoc << "жирным"
                                               << "жирнейшим"
                                               << "жирным|жирнейшим";
        // The deletion starts in a plain run and takes in the whole bold one. "жирным|" splits
        // into the word and an empty string, so the bold text is expected to lose the word and
        // gain nothing.
        QTest::newRow("deleted across runs") << pandoc << "с жирным словом"
                                             << "со словом"
                                             << "жирным|";
        // The new word goes in at the border of a plain and a bold run. Bold text must stay as it
        // was, so the word takes the properties of the plain run before it.
        QTest::newRow("typed after a plain run") << pandoc << "с жирным"
                                                 << "с очень жирным"
                                                 << "";
        QTest::newRow("split paragraph") << pandoc << "жирным словом"
                                         << "жирным\nсловом"
                                         << "";
        QTest::newRow("joined paragraphs") << pandoc << "Заголовок\n00:00:01"
                                           << "Заголовок: 00:00:01"
                                           << "*";
        // The empty line between the two breaks is the image's paragraph, which reads as no text.
        // Text typed there has to join the drawing in that paragraph, not replace it.
        QTest::newRow("into the image's paragraph") << pandoc << "два\n\n00:00:09"
                                                    << "два\nрисунок\n00:00:09"
                                                    << "";
        QTest::newRow("tab in a table cell") << pandoc << "Иван"
                                             << "Иван\tПетров"
                                             << "";
        QTest::newRow("new paragraph at the end") << pandoc << "Последний абзац."
                                                  << "Последний абзац.\nЕщё один."
                                                  << "";
        // Spaces at the end of a w:t are dropped by a reader unless it carries
        // xml:space="preserve", so the patched run needs that attribute for the two added spaces
        // to come back.
        QTest::newRow("spaces at a run's end") << pandoc << "словом и"
                                               << "словом и  "
                                               << "";
        QTest::newRow("markup characters") << pandoc << "Иван"
                                           << "<Иван & \"Ко\">"
                                           << "";
        QTest::newRow("office: typo") << office << "Первый"
                                      << "Перввый"
                                      << "";
        QTest::newRow("office: split") << office << "словом и "
                                       << "словом\nи "
                                       << "";
        QTest::newRow("office: bold word replaced") << office << "жирным"
                                                    << "тучным"
                                                    << "жирным|тучным";
        QTest::newRow("office: heading joined") << office << "Заголовок\n00:00:01"
                                                << "Заголовок 00:00:01"
                                                << "*";
    }
    void savedBackIntoItsOwnPackage() {
        QFETCH(QString, file);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, bold);
        const QByteArray original = fixture(qPrintable(file));
        const QString opened = read(original).text;
        const QString edited = replacedOnce(opened, from, to);
        // The patcher gets the opened text as well as the edited one: the difference between the
        // two is what it places in the XML.
        const QByteArray saved = patchDocx(original, opened, edited);
        compareParts(original, saved);
        const Read back = read(saved);
        QCOMPARE(back.text, edited);
        if (bold != u"*") {
            // split keeps empty parts, so "жирным|" yields two entries and change[1] exists. An
            // empty bold column yields one entry, which is why isEmpty is tested before change is
            // indexed.
            const QStringList change = bold.split(u'|');
            const QString was = read(original).bold;
            QCOMPARE(back.bold, bold.isEmpty() ? was : replacedOnce(was, change[0], change[1]));
        }
        // The image, the table and the footnote's mark are where they were.
        const QByteArray before = packageMember(original, "word/document.xml");
        const QByteArray after = packageMember(saved, "word/document.xml");
        // Counts are compared with the original's, so the loop also holds for a fixture that has
        // none of an element. "<w:tbl>" is closed to keep w:tblPr and w:tblGrid out, while the
        // names left open allow for attributes.
        for (const char* kept : {"<w:tbl>", "<w:drawing>", "<w:footnoteReference", "<w:sectPr"}) {
            QCOMPARE(after.count(kept), before.count(kept));
        }
    }

    // Markup the fixtures above do not have: an empty paragraph written as
    // one tag, a hyperlink, a bookmark, a tab, w:t without xml:space.
    void savedBackIntoHandWrittenMarkup_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("centred");  // paragraphs with the third one's properties
        QTest::newRow("into an empty paragraph") << "Один\n\nссылка"
                                                 << "Один\nновый\nссылка" << 1;
        QTest::newRow("split in an empty paragraph") << "Один\n\nссылка"
                                                     << "Один\nа\nб\nссылка" << 1;
        // Removing the break takes away one of the two paragraphs it divided. The empty one has to
        // go and the centred one keep its properties; otherwise the count of w:jc drops to 0.
        QTest::newRow("empty paragraph joined") << "Один\n\nссылка"
                                                << "Один\nссылка" << 1;
        QTest::newRow("empty paragraph joined at its end") << "Один\n\n"
                                                           << "Один\n"
                                                           << 1;
        QTest::newRow("inside a hyperlink") << "ссылка"
                                            << "ссылки" << 1;
        // The deletion takes the end of the link's text and part of the run after the link, so a
        // single edit has to be shared out between text inside w:hyperlink and text outside it.
        QTest::newRow("out of a hyperlink") << "ссылка и "
                                            << "ссыл " << 1;
        QTest::newRow("across a bookmark and a tab") << " и \tхвост"
                                                     << " хвост" << 1;
        // Both halves come from the centred paragraph and both keep its w:pPr, hence 2 where the
        // other rows expect 1.
        QTest::newRow("split in a hyperlink") << "ссылка"
                                              << "ссы\nлка" << 2;
        QTest::newRow("spaces kept without xml:space") << "Один"
                                                       << " Один " << 1;
        QTest::newRow("double spaces") << "Конец"
                                       << "Кон  ец" << 1;
    }
    void savedBackIntoHandWrittenMarkup() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, centred);
        // Four paragraphs, read with three breaks between them. The second is a lone tag that has
        // to be opened before it can hold a run, and the third puts a link, a plain run, a
        // bookmark and a w:tab, read as '\t', side by side.
        const std::string docx = tavrik::test::makeDocx(
            "<w:p><w:r><w:t>Один</w:t></w:r></w:p>"
            "<w:p/>"
            "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr>"
            "<w:hyperlink r:id=\"rId9\"><w:r><w:t>ссылка</w:t></w:r></w:hyperlink>"
            "<w:r><w:t xml:space=\"preserve\"> и </w:t></w:r>"
            "<w:bookmarkStart w:id=\"3\" w:name=\"b\"/><w:r><w:tab/><w:t>хвост</w:t></w:r>"
            "<w:bookmarkEnd w:id=\"3\"/></w:p>"
            "<w:p><w:r><w:t>Конец</w:t></w:r></w:p>");
        const QByteArray original = QByteArray::fromStdString(docx);
        const QString opened = read(original).text;
        // Pins what the reader makes of the markup, so that a change in the reader shows here and
        // not as a puzzling failure of the patch.
        QCOMPARE(opened, QStringLiteral("Один\n\nссылка и \tхвост\nКонец"));
        const QString edited = replacedOnce(opened, from, to);
        const QByteArray saved = patchDocx(original, opened, edited);
        QCOMPARE(read(saved).text, edited);
        const QByteArray xml = packageMember(saved, "word/document.xml");
        // The bookmark's two marks stand between runs, where an edit across them could drop or
        // copy them. One of each must remain, as a bookmark's start and end are paired by their
        // id.
        QCOMPARE(xml.count("<w:bookmarkStart "), 1);
        QCOMPARE(xml.count("<w:bookmarkEnd "), 1);
        // More than one is allowed, because splitting inside the link may leave a w:hyperlink in
        // each of the two paragraphs.
        QVERIFY(xml.count("<w:hyperlink ") >= 1);
        QCOMPARE(int(xml.count("<w:jc ")), centred);
    }

    void splitParagraphKeepsItsStyle() {
        const QByteArray original = fixture("pandoc.docx");
        const QString opened = read(original).text;
        const QByteArray saved =
            patchDocx(original, opened, replacedOnce(opened, "абзац с ", "абзац\nс "));
        const QByteArray xml = packageMember(saved, "word/document.xml");
        // The search text has the space pandoc writes before "/>", so the second paragraph must
        // carry the style in the same spelling as the first.
        QCOMPARE(xml.count("<w:pStyle w:val=\"FirstParagraph\" />"), 2);
    }

    void editsThatCannotBePlacedAreRefused_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // The break before a table's first cell is the edge of the table, not a mark between two
        // sibling paragraphs, so there is nothing to join without pulling text out of its cell.
        QTest::newRow("paragraph joined with a table cell") << "таблицей.\nКто"
                                                            << "таблицей. Кто";
        QTest::newRow("two cells joined") << "Иван\nячейка"
                                          << "Иван ячейка";
        // The "1" after "абзац" is the footnote's mark as it is read. Removing the paragraph would
        // take the reference with it.
        QTest::newRow("footnote's paragraph removed") << "\n00:00:05 Второй абзац1 перед таблицей."
                                                      << "";
        // Typing into the image's empty paragraph is accepted, as savedBackIntoItsOwnPackage
        // shows; removing both breaks around it would remove the paragraph and the drawing in it.
        QTest::newRow("text around the image removed") << "два\n\n00:00:09"
                                                       << "два 00:00:09";
    }
    void editsThatCannotBePlacedAreRefused() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        const QByteArray original = fixture("pandoc.docx");
        const QString opened = read(original).text;
        QVERIFY_THROWS_EXCEPTION(PatchError,
                                 patchDocx(original, opened, replacedOnce(opened, from, to)));
    }

    void textChangedSinceOpenedIsRefused() {
        const QByteArray original = fixture("pandoc.docx");
        const QString opened = read(original).text;
        // The edited text equals what the package holds, so the refusal can come only from the
        // opened text not matching it. Offsets worked out on a different text would point at the
        // wrong runs.
        QVERIFY_THROWS_EXCEPTION(PatchError,
                                 patchDocx(original, opened + QStringLiteral("!"), opened));
    }

    void editsAsTrackedChanges() {
        const QByteArray original = fixture("pandoc.docx");
        const QString opened = read(original).text;
        // The three edits cover the three forms a change can take: a word replaced, text deleted
        // across runs, and text just inserted. Each builds on the text the one before it gave.
        QString edited = replacedOnce(opened, "Последний", "Заключительный");
        edited = replacedOnce(edited, "с жирным словом", "со словом");
        edited = replacedOnce(edited, "Иван", "Иван Петров");
        // The author's name needs escaping inside an attribute, and the time is fixed in UTC so
        // that the date written can be compared as a whole.
        const TrackedChanges tracked{
            QStringLiteral("Корректор <&>"),
            QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone::utc())};
        const QByteArray saved = patchDocx(original, opened, edited, tracked);
        compareParts(original, saved);
        // Accepting every change gives the edited text (the reader leaves
        // deleted text out); the bold word is deleted in its own run.
        const Read back = read(saved);
        QCOMPARE(back.text, edited);
        const QByteArray xml = packageMember(saved, "word/document.xml");
        QVERIFY(
            xml.contains("w:author=\"Корректор &lt;&amp;&gt;\" "
                         "w:date=\"2026-01-02T03:04:05Z\""));
        // Whole words, not the letters that differ.
        QVERIFY(xml.contains("<w:delText xml:space=\"preserve\">Последний</w:delText>"));
        QVERIFY(xml.contains("<w:t xml:space=\"preserve\">Заключительный</w:t>"));
        // Deleted text stays in the document as w:delText, and the run keeps its properties in the
        // order and spelling pandoc gave them, so rejecting the change brings the bold word back
        // bold.
        QVERIFY(
            xml.contains("<w:rPr><w:bCs /><w:b /></w:rPr><w:delText "
                         "xml:space=\"preserve\">жирным</w:delText>"));
        // Adding a word after "Иван" leaves that word alone: the insertion holds the space and the
        // new word and nothing else.
        QVERIFY(xml.contains("<w:t xml:space=\"preserve\"> Петров</w:t></w:r></w:ins>"));
        // Ids above those of the document (its footnote is 20, bookmark 24),
        // none twice.
        QVERIFY(!xml.contains("<w:ins w:id=\"24\"") && !xml.contains("<w:del w:id=\"24\""));
        QVERIFY(xml.contains(" w:id=\"25\" w:author"));
    }

    void trackedChangesRefuseParagraphBreaks() {
        const QByteArray original = fixture("pandoc.docx");
        const QString opened = read(original).text;
        const TrackedChanges tracked{QStringLiteral("Tavrik"), QDateTime::currentDateTimeUtc()};
        // The same split is accepted without tracking, in splitParagraphKeepsItsStyle, so it is
        // the tracking that makes patchDocx refuse here.
        QVERIFY_THROWS_EXCEPTION(
            PatchError,
            patchDocx(original, opened, replacedOnce(opened, "абзац с", "абзац\nс"), tracked));
    }
};

// The guiless main makes a QCoreApplication, so no display is needed. The .moc include after it is
// required because a class with Q_OBJECT is defined in this .cpp.
QTEST_GUILESS_MAIN(DocxPatcherTest)
#include "DocxPatcherTest.moc"
