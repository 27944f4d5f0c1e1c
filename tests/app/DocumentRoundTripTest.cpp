// Save then open gives the same text, and for .docx and .odt (and .html) the
// same formatting of its runs: our writers against the program's readers.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "DocumentReading.h"
#include "DocumentWriter.h"

using tavrik::app::readDocumentFile;
using tavrik::documents::documentPlainText;
using tavrik::documents::SaveFormat;

namespace {

// Lines end in \r\n because documentPlainText's result is compared with this string directly. It
// also holds a tab, double spaces, an empty line, a no-break space, a space before a line end and
// a last line with no line end.
const QString kText = QStringLiteral(
    "00:00:01  Начало,\tдва  пробела.\r\n\r\nжирный\u00A0красный «курсив» (подчёркнуто)\r\n"
    "00:00:05 Конец строки \r\nпоследняя");

// kText with: "жирный" bold, red, 14 pt Arial; "«курсив»" italic; "(подчёркнуто)" underlined.
void fill(QTextDocument& document) {
    // replace() changes its string in place, so it works on a copy of the constant. The five lines
    // become five blocks, the second of them empty.
    document.setPlainText(QString(kText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // Taken once, before any formatting: mergeCharFormat changes no characters, so offsets in this
    // string stay valid as cursor positions. toPlainText turns the no-break space into an ordinary
    // one, one for one, which shifts nothing.
    const QString plain = document.toPlainText();
    // `what` must occur in the text, since a result of -1 from indexOf is not handled here. The
    // first match is the one formatted.
    const auto apply = [&](const QString& what, const QTextCharFormat& format) {
        QTextCursor cursor(&document);
        const auto at = static_cast<int>(plain.indexOf(what));
        cursor.setPosition(at);
        // Keeping the anchor selects exactly the word: "жирный" starts at 33 and has 6 characters,
        // so the selection runs from 33 to 39 and stops before the no-break space.
        cursor.setPosition(at + static_cast<int>(what.size()), QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(format);
    };
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setForeground(QColor(0xC0, 0x10, 0x20));
    bold.setFontPointSize(14);
    bold.setFontFamilies({QStringLiteral("Arial")});
    apply(QStringLiteral("жирный"), bold);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    apply(QStringLiteral("«курсив»"), italic);
    QTextCharFormat underline;
    underline.setFontUnderline(true);
    apply(QStringLiteral("(подчёркнуто)"), underline);
}

QTextCharFormat formatOf(const QTextDocument& document, const QString& what) {
    // QTextCursor takes only a non-const document; the cast is sound because this cursor only
    // moves and reads.
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    const auto at = static_cast<int>(document.toPlainText().indexOf(what));
    // charFormat() describes the character before the cursor, hence one past the start. If `what`
    // were missing, `at` would be -1 and this would quietly read position 0, so roundTrip compares
    // the whole text before it calls this.
    cursor.setPosition(at + 1);  // the format of the character at `at`
    return cursor.charFormat();
}

}  // namespace

class DocumentRoundTripTest : public QObject {
    Q_OBJECT

  private slots:
    // The enum travels as an int, which needs no metatype registration, and is cast back in
    // roundTrip. The last column says whether character formatting is expected to survive; the two
    // text rows expect it to be dropped.
    void roundTrip_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("formats");
        QTest::newRow("txt UTF-8") << "a.txt" << int(SaveFormat::TextUtf8) << false;
        QTest::newRow("txt Windows-1251") << "b.txt" << int(SaveFormat::TextWindows1251) << false;
        QTest::newRow("docx") << "c.docx" << int(SaveFormat::Docx) << true;
        QTest::newRow("odt") << "d.odt" << int(SaveFormat::Odt) << true;
        QTest::newRow("html") << "e.html" << int(SaveFormat::Html) << true;
    }
    void roundTrip() {
        QFETCH(QString, name);
        QFETCH(int, format);
        QFETCH(bool, formats);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QTextDocument saved;
        fill(saved);
        tavrik::documents::saveDocument(saved, path, static_cast<SaveFormat>(format));

        const tavrik::app::OpenedDocument opened = readDocumentFile(path);
        // The flag has to be true for b.txt and false for each other row, the packages and HTML
        // included.
        QCOMPARE(opened.windows1251, format == int(SaveFormat::TextWindows1251));
        // A borrowed pointer: `opened` owns the document and has to outlive every use of it below.
        const QTextDocument* document = opened.document.get();
        // Exactly: Qt's HTML keeps double spaces and tabs through
        // white-space: pre-wrap in its style sheet, and the reader honours it.
        QCOMPARE(documentPlainText(*document), kText);
        if (!formats) {
            // One format throughout, the base's.
            for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
                // The iterator walks runs of equal format. The empty second line has no runs, so
                // it adds no comparison.
                for (auto it = block.begin(); !it.atEnd(); ++it) {
                    // No base format was passed to readDocumentFile, so a default-constructed
                    // format is expected, even for the words that fill() made bold, italic or
                    // underlined.
                    QCOMPARE(it.fragment().charFormat(), QTextCharFormat());
                }
            }
            return;
        }
        const QTextCharFormat bold = formatOf(*document, QStringLiteral("жирный"));
        QCOMPARE(bold.fontWeight(), int(QFont::Bold));
        QCOMPARE(bold.foreground().color(), QColor(0xC0, 0x10, 0x20));
        QCOMPARE(bold.fontPointSize(), 14.0);
        // value(0) gives an empty string when the list is empty, so a lost font family fails the
        // comparison instead of indexing out of range.
        QCOMPARE(bold.fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
        QVERIFY(!bold.fontItalic() && !bold.fontUnderline());
        const QTextCharFormat italic = formatOf(*document, QStringLiteral("«курсив»"));
        QVERIFY(italic.fontItalic());
        QVERIFY(italic.fontWeight() != QFont::Bold && !italic.fontUnderline());
        QVERIFY(formatOf(*document, QStringLiteral("(подчёркнуто)")).fontUnderline());
        // A word that fill() left alone, to show that formatting has not spread beyond the words
        // it was put on.
        const QTextCharFormat plain = formatOf(*document, QStringLiteral("Начало"));
        QVERIFY(plain.fontWeight() != QFont::Bold && !plain.fontItalic() && !plain.fontUnderline());
    }

    // A document long enough to be read in many pieces and built from them
    // as they come: every line whole, each timecode bold and nothing else,
    // in the base format asked for.
    void longDocumentOpensWhole() {
        QString text;
        for (int i = 0; i < 4000; ++i) {
            // Padding to two digits keeps the timecode at eight characters, which the selection
            // and the check below rely on. For i = 3999 the minutes are 66 % 60 = 6 and the
            // seconds 39, giving "06:39:00 Строка номер 3999".
            text += QStringLiteral("%1:%2:00 Строка номер %3\t«конец»\n")
                        .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                        .arg(i % 60, 2, 10, QLatin1Char('0'))
                        .arg(i);
        }
        text += QStringLiteral("последняя");
        QTextDocument saved;
        saved.setPlainText(text);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        for (QTextBlock block = saved.begin(); block.isValid(); block = block.next()) {
            // The condition looks at length alone. The last line, "последняя", has nine letters,
            // so its first eight turn bold too; the check after reading uses the same condition
            // and expects that.
            if (block.text().size() > 8) {
                QTextCursor cursor(block);
                cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, 8);
                cursor.mergeCharFormat(bold);
            }
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.docx"));
        tavrik::documents::saveDocument(saved, path, SaveFormat::Docx);

        QTextCharFormat base;
        // No size is set in the saved document, so the 11 points expected in each run below have
        // to come from this base.
        base.setFontPointSize(11);
        const tavrik::app::OpenedDocument opened = readDocumentFile(path, base);
        QCOMPARE(documentPlainText(*opened.document),
                 QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
        // 4000 lines that each end in a line break, plus the last one without.
        QCOMPARE(opened.document->blockCount(), 4001);
        for (QTextBlock block = opened.document->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                // A bold run must start its block and be eight characters long. The comparison
                // works both ways: bold that is too long, too short or elsewhere fails, and so
                // does a timecode that is not bold.
                const bool timecode = fragment.position() == block.position() &&
                                      fragment.length() == 8 && block.text().size() > 8;
                QCOMPARE(fragment.charFormat().fontWeight() == QFont::Bold, timecode);
                QCOMPARE(fragment.charFormat().fontPointSize(), 11.0);
            }
        }
    }

    // The window reads a text in the encoding chosen for it, and subtitles
    // with the separator of the moment.
    void encodingAndSeparatorChosen() {
        QTemporaryDir dir;
        // QVERIFY and QCOMPARE return from the lambda only; a failure here is recorded, but the
        // test body runs on.
        const auto write = [&dir](const QString& name, const QByteArray& bytes) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
        };
        write(QStringLiteral("koi8.txt"), QByteArray("\xED\xC9\xD2"));  // "Мир" in KOI8-R
        write(QStringLiteral("s.srt"), QByteArray("1\n00:01:02,000 --> 00:01:03,000\nМир\n"));
        // The three bytes are not valid UTF-8, so the encoding has to be passed for the word to
        // come out right.
        const auto koi8 = readDocumentFile(dir.filePath(QStringLiteral("koi8.txt")), {},
                                           tavrik::files::Encoding::Koi8R);
        QCOMPARE(koi8.document->toPlainText(), QStringLiteral("Мир"));
        // The separator replaces the colons of the cue's start time. Its milliseconds, its end
        // time and the cue number do not appear in the text.
        const auto srt = readDocumentFile(dir.filePath(QStringLiteral("s.srt")), {}, {}, '.');
        QCOMPARE(srt.document->toPlainText(), QStringLiteral("00.01.02 Мир"));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp and not
// in a header.
QTEST_MAIN(DocumentRoundTripTest)
#include "DocumentRoundTripTest.moc"
