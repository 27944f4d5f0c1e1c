// Saving the editor's document: the plain text in UTF-8 and Windows-1251,
// the .docx package and its runs, the .odt and .html writers, and the atomic
// write that leaves the old file alone when a save fails.
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "DocumentWriter.h"
#include "DocxWriter.h"
#include "TextEncoding1251.h"

using namespace tavrik::documents;

namespace {

// One member of a zip archive held in memory; empty when absent.
QByteArray zipMember(const QByteArray& archiveBytes, const char* name) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It reads the caller's bytes in place, so they
    // must stay unchanged until zip_close.
    zip_source_t* source = zip_source_buffer_create(
        archiveBytes.constData(), static_cast<zip_uint64_t>(archiveBytes.size()), 0, &error);
    // ZIP_CHECKCONS makes the open fail on an inconsistent archive, so a badly built package gives
    // empty members and the comparisons fail.
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive == nullptr) {
        // A failed open does not take over the source, so it is freed here. After a successful one
        // the archive owns it and zip_close releases it.
        zip_source_free(source);
        return {};
    }
    QByteArray out;
    zip_stat_t stat;
    if (zip_stat(archive, name, 0, &stat) == 0) {
        zip_file_t* file = zip_fopen(archive, name, 0);
        out.resize(static_cast<qsizetype>(stat.size));
        const zip_int64_t read = zip_fread(file, out.data(), static_cast<zip_uint64_t>(out.size()));
        zip_fclose(file);
        // A short read or an error (-1) clears the buffer, so a caller never compares half-filled
        // bytes.
        if (read != static_cast<zip_int64_t>(out.size())) {
            out.clear();
        }
    }
    zip_close(archive);
    return out;
}

// Three runs in two paragraphs: plain, bold red 14 pt Arial, italic underlined.
void fillFormatted(QTextDocument& document) {
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("00:00:01  Начало\tконец"));
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setForeground(QColor(0xFF, 0x00, 0x00));
    bold.setFontPointSize(14);
    bold.setFontFamilies({QStringLiteral("Arial")});
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("жирный"), bold);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    italic.setFontUnderline(true);
    // The line separator breaks the line without ending the paragraph, so the document has two
    // blocks but three lines of text. The no-break space and <&> are there for the writers that
    // have to keep or escape them.
    cursor.insertText(QString(QChar::LineSeparator) + QStringLiteral("курсив\u00A0<&>"), italic);
}

}  // namespace

class DocumentWriterTest : public QObject {
    Q_OBJECT

  private slots:
    void plainTextJoinsLinesWithCrLf() {
        QTextDocument document;
        fillFormatted(document);
        // The paragraph end and the line separator both become CR LF, and none follows the last
        // line. The tab, the double space and the no-break space stay as they are.
        QCOMPARE(documentPlainText(document),
                 QStringLiteral("00:00:01  Начало\tконец\r\nжирный\r\nкурсив\u00A0<&>"));
        // Comparing the whole byte array also shows that no byte order mark comes first.
        QCOMPARE(documentBytes(document, SaveFormat::TextUtf8),
                 QStringLiteral("00:00:01  Начало\tконец\r\nжирный\r\nкурсив\u00A0<&>").toUtf8());
    }

    void emptyDocumentIsAnEmptyFile() {
        QTextDocument document;
        QCOMPARE(documentBytes(document, SaveFormat::TextUtf8), QByteArray());
    }

    void windows1251EncodesEveryCharacterOfTheCodePage() {
        QTextDocument document;
        document.setPlainText(QStringLiteral("Ёё «Тест» №5 — €\u00A0ґ"));
        // The literal is broken before the 5 because a hex escape takes in every hex digit that
        // follows: "\xB95" would be read as one escape.
        QCOMPARE(documentBytes(document, SaveFormat::TextWindows1251),
                 QByteArray("\xA8\xB8 \xAB\xD2\xE5\xF1\xF2\xBB \xB9"
                            "5 \x97 \x88\xA0\xB4"));
    }

    void windows1251NamesTheFirstCharacterThatDoesNotFit_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("named");
        QTest::newRow("latin") << QStringLiteral("ок\nтекст ā и ő")
                               << QStringLiteral("символ «ā» (U+0101) в строке 2, позиции 7");
        // The two code units of the pair must be named as one character with its full code point,
        // not as a lone surrogate.
        QTest::newRow("beyond the BMP")
            << QStringLiteral("😀") << QStringLiteral("символ «😀» (U+1F600) в строке 1, позиции 1");
    }
    void windows1251NamesTheFirstCharacterThatDoesNotFit() {
        QFETCH(QString, text);
        QFETCH(QString, named);
        QTextDocument document;
        document.setPlainText(text);
        try {
            documentBytes(document, SaveFormat::TextWindows1251);
            QFAIL("no error");
        } catch (const SaveError& error) {
            const QString message = QString::fromUtf8(error.what());
            QVERIFY2(message.contains(named), qPrintable(message));
        }
    }

    void unfitPlaceCountsCrLfAsOneBreak() {
        const auto unfit = firstUnfitCharacter(QStringLiteral("a\r\nb\rc\n\u0101"));
        QVERIFY(unfit.has_value());
        QCOMPARE(unfit->line, 4);
        QCOMPARE(unfit->column, 1);
        QVERIFY(!firstUnfitCharacter(QStringLiteral("Всё в порядке")).has_value());
    }

    void docxHoldsParagraphsAndRunFormats() {
        QTextDocument document;
        fillFormatted(document);
        const QByteArray package = documentBytes(document, SaveFormat::Docx);
        QVERIFY(package.startsWith("PK"));
        QVERIFY(zipMember(package, "[Content_Types].xml")
                    .contains("wordprocessingml.document.main+xml"));
        QVERIFY(zipMember(package, "_rels/.rels").contains("Target=\"word/document.xml\""));
        const QString xml = QString::fromUtf8(zipMember(package, "word/document.xml"));
        // The package must hold exactly what docxDocumentXml gives, so the checks on the XML below
        // hold for the saved file too.
        QCOMPARE(xml, QString::fromUtf8(docxDocumentXml(document)));
        QCOMPARE(xml.count(QStringLiteral("<w:p>")), 2);
        // The tab becomes an element between two texts of the same run. Without
        // xml:space="preserve" a reader may drop the double space.
        QVERIFY2(
            xml.contains(QStringLiteral("<w:t xml:space=\"preserve\">00:00:01  Начало</w:t><w:tab/>"
                                        "<w:t xml:space=\"preserve\">конец</w:t>")),
            qPrintable(xml));
        // w:sz counts in half-points, so 14 pt is written as 28. The match is on one unbroken
        // string, so it also fixes the order of the properties.
        QVERIFY2(xml.contains(QStringLiteral(
                     "<w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:cs=\"Arial\" "
                     "w:eastAsia=\"Arial\"/><w:b/><w:color w:val=\"FF0000\"/><w:sz w:val=\"28\"/>"
                     "<w:szCs w:val=\"28\"/></w:rPr><w:t xml:space=\"preserve\">жирный</w:t>")),
                 qPrintable(xml));
        // The line separator becomes w:br inside the italic run, not a new paragraph, and the
        // three markup characters are escaped.
        QVERIFY2(xml.contains(
                     QStringLiteral("<w:rPr><w:i/><w:u w:val=\"single\"/></w:rPr><w:br/>"
                                    "<w:t xml:space=\"preserve\">курсив\u00A0&lt;&amp;&gt;</w:t>")),
                 qPrintable(xml));
    }

    void docxLeavesOutCharactersXmlCannotHold() {
        QTextDocument document;
        document.setPlainText(QStringLiteral("a\u0001b"));
        const QString xml = QString::fromUtf8(docxDocumentXml(document));
        // XML 1.0 has no way to write U+0001, not even as a character reference. Finding a and b
        // side by side shows that it was dropped with nothing put in its place.
        QVERIFY(xml.contains(QStringLiteral(">ab<")));
    }

    void odtKeepsRunsOfSpaces() {
        QTextDocument document;
        fillFormatted(document);
        const QByteArray package = documentBytes(document, SaveFormat::Odt);
        QCOMPARE(zipMember(package, "mimetype"),
                 QByteArray("application/vnd.oasis.opendocument.text"));
        const QByteArray content = zipMember(package, "content.xml");
        // OpenDocument readers collapse repeated spaces, so the second space after the time has to
        // be written as a text:s element.
        QVERIFY2(content.contains("text:s"), content.constData());
        QVERIFY(content.contains(QStringLiteral("жирный").toUtf8()));
    }

    void htmlReadsBackWithItsText() {
        QTextDocument document;
        fillFormatted(document);
        QTextDocument back;
        back.setHtml(QString::fromUtf8(documentBytes(document, SaveFormat::Html)));
        QCOMPARE(documentPlainText(back), documentPlainText(document));
        // documentPlainText writes paragraph ends and line separators alike, so equal text does
        // not prove equal structure. This looks for the bold word at the start of the second
        // block.
        QCOMPARE(back.begin().next().begin().fragment().charFormat().fontWeight(), QFont::Bold);
    }

    void formatFollowsTheExtension_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("format");
        // Upper case must be recognised too. A name without an extension, in the last row, falls
        // back to UTF-8 text.
        QTest::newRow("docx") << "a.DOCX" << int(SaveFormat::Docx);
        QTest::newRow("odt") << "/x/b.odt" << int(SaveFormat::Odt);
        QTest::newRow("html") << "c.html" << int(SaveFormat::Html);
        QTest::newRow("htm") << "c.htm" << int(SaveFormat::Html);
        QTest::newRow("txt") << "d.txt" << int(SaveFormat::TextUtf8);
        QTest::newRow("none") << "e" << int(SaveFormat::TextUtf8);
    }
    void formatFollowsTheExtension() {
        QFETCH(QString, name);
        QFETCH(int, format);
        QCOMPARE(int(formatForFileName(name)), format);
    }

    void saveWritesTheFile() {
        QTemporaryDir dir;
        QTextDocument document;
        document.setPlainText(QStringLiteral("строка\nещё"));
        const QString path = dir.filePath(QStringLiteral("текст.txt"));
        saveDocument(document, path, SaveFormat::TextUtf8);
        // Opened without QIODevice::Text, so line ends are read as they were written and CR LF can
        // be checked.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QStringLiteral("строка\r\nещё").toUtf8());
    }

    void failedSaveLeavesTheOldFileAndSaysWhy() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.txt"));
        {
            // The inner scope closes the file, so its text is on disk before the save is tried.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old text");
        }
        QTextDocument document;
        document.setPlainText(QStringLiteral("ā"));
        try {
            // The letter has no place in Windows-1251, so it is the encoding that fails, while the
            // path itself could be written.
            saveDocument(document, path, SaveFormat::TextWindows1251);
            QFAIL("no error");
        } catch (const SaveError& error) {
            const QString message = QString::fromUtf8(error.what());
            QVERIFY2(message.startsWith(QStringLiteral("Не удалось сохранить файл «")),
                     qPrintable(message));
            QVERIFY2(message.contains(QStringLiteral("old.txt")), qPrintable(message));
        }
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old text"));
        // The listing shows that the failed save left no second file in the folder, such as a
        // half-written one.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.txt")});
    }

    void saveIntoAMissingFolderFails() {
        QTemporaryDir dir;
        QTextDocument document;
        document.setPlainText(QStringLiteral("x"));
        const QString path = dir.filePath(QStringLiteral("нет/файл.docx"));
        // The text itself can be saved as .docx; what fails is the path, whose folder does not
        // exist. The error has to be a SaveError, and the save must not create the file.
        QVERIFY_THROWS_EXCEPTION(SaveError, saveDocument(document, path, SaveFormat::Docx));
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_MAIN(DocumentWriterTest)
#include "DocumentWriterTest.moc"
