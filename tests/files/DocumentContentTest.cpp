// What real documents hold beyond plain paragraphs: parts named by the
// package's relationships, Strict markup, text boxes, notes, symbols, ruby,
// hidden text, embedded parts; and the documents that must be refused with
// a clear message, or read without running out of stack or memory.
#include "Document.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "DocumentFixtures.h"

namespace {

using tavrik::files::Document;
using tavrik::files::ReadError;
using tavrik::files::ReadFailure;
using tavrik::files::ReadOptions;

// Builds small documents in memory and checks the plain text, the warnings or the refusal that the
// reader gives for them. For .docx the markup is nested from the inside out, run() in paragraph()
// in documentXml(), and packed by makeZip under the part names the package needs. textOf() reads
// the bytes with and without formats and returns the text both must agree on. Tests that need the
// kind of failure, the warnings or a separator use read() or readDocumentBytes themselves. Only
// the pandoc test takes its documents from disk.
const std::string kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// XML allows this declaration only at the very start of a part, so the builders below put it
// before anything else.
std::string xmlDeclaration() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
}

// word/document.xml with `body` in <w:body>, its root in `ns`.
std::string documentXml(const std::string& body, const std::string& ns = kW) {
    // The root declares each prefix the test bodies use, so a fragment can be pasted in without
    // declarations of its own; an undeclared prefix would make the XML fail for the wrong reason.
    return xmlDeclaration() + "<w:document xmlns:w=\"" + ns +
           "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
           "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
           "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
           "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" "
           "xmlns:v=\"urn:schemas-microsoft-com:vml\"><w:body>" +
           body + "<w:sectPr/></w:body></w:document>";
}

// A relationships part: each (id, type's last segment, target).
std::string rels(const std::vector<std::vector<std::string>>& relationships) {
    std::string out = xmlDeclaration() +
                      "<Relationships "
                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    // Each inner list must hold three strings, since they are read by position without a check. An
    // empty outer list is fine and gives a part with no relationships.
    for (const auto& r : relationships) {
        out += "<Relationship Id=\"" + r[0] +
               "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" +
               r[1] + "\" Target=\"" + r[2] + "\"/>";
    }
    return out + "</Relationships>";
}

// kind is the singular, "footnote" or "endnote"; the "s" added here makes the root element, for
// example <w:footnotes>.
std::string notesXml(const char* kind, const std::string& notes) {
    return xmlDeclaration() + "<w:" + kind + "s xmlns:w=\"" + kW + "\">" + notes + "</w:" + kind +
           "s>";
}

// When the result is empty, error tells why; callers pass a fresh one for each reading.
std::optional<Document> read(const std::string& bytes, const char* name, ReadError& error,
                             bool formats = true) {
    ReadOptions options;
    options.formats = formats;
    return tavrik::files::readDocumentBytes(bytes, name, options, error);
}

// Reads as the window does (with formats) and as tavrik-check does
// (without): the same text, or the same failure.
std::string textOf(const std::string& bytes, const char* name) {
    ReadError withFormats;
    ReadError textOnly;
    const auto window = read(bytes, name, withFormats, true);
    const auto check = read(bytes, name, textOnly, false);
    // EXPECT and not ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_EQ(window.has_value(), check.has_value()) << name;
    if (!window || !check) {
        EXPECT_EQ(withFormats.message, textOnly.message);
        // If the reading with formats succeeded, it was the other that failed, so that one's
        // message is returned. The prefix makes the caller's comparison show the cause instead of
        // a bare mismatch.
        return "ERROR: " + (window ? textOnly : withFormats).message.toStdString();
    }
    EXPECT_EQ(window->text, check->text) << name;
    return window->text.toStdString();
}

// xml:space="preserve" keeps spaces at the ends, which the expected texts rely on, as in "
// Сноска.". The text goes in unescaped, so a caller must not pass a bare & or <.
std::string run(const std::string& text) {
    return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}

// Takes finished markup, not plain text: words have to go through run() first.
std::string paragraph(const std::string& content) {
    return "<w:p>" + content + "</w:p>";
}

TEST(DocxContent, MainPartFromRelationships) {
    // As Word for the web writes it: the main part is word/document2.xml.
    const std::string docx = tavrik::test::makeZip(
        {{"_rels/.rels", rels({{"rId1", "officeDocument", "/word/document2.xml"}})},
         {"word/_rels/document2.xml.rels",
          rels({{"rId1", "styles", "styles2.xml"}, {"rId2", "footnotes", "../word/notes.xml"}})},
         {"word/styles2.xml",
          xmlDeclaration() + "<w:styles xmlns:w=\"" + kW +
              "\"><w:style w:type=\"character\" w:styleId=\"Hide\"><w:rPr><w:vanish/></w:rPr>"
              "</w:style></w:styles>"},
         {"word/notes.xml",
          notesXml("footnote", "<w:footnote w:id=\"1\">" +
                                   paragraph("<w:r><w:footnoteRef/></w:r>" + run(" Сноска.")) +
                                   "</w:footnote>")},
         {"word/document2.xml",
          documentXml(paragraph(run("Текст") +
                                "<w:r><w:rPr><w:rStyle w:val=\"Hide\"/></w:rPr>"
                                "<w:t>скрыто</w:t></w:r>"
                                "<w:r><w:footnoteReference w:id=\"1\"/></w:r>" +
                                run(".")))}});
    // Each part leaves its sign in this text. "скрыто" is missing only if styles2.xml was found
    // through its relationship, and the second line is there only if notes.xml was. The targets
    // come in three forms: from the package root, relative to word/, and through "..".
    EXPECT_EQ(textOf(docx, "web.docx"), "Текст1.\r\n1 Сноска.");
}

TEST(DocxContent, Text) {
    // The same box goes into both mc:Choice and mc:Fallback below, so a reader that followed both
    // branches would give its text twice.
    const std::string box = "<w:txbxContent>" + paragraph(run("В рамке.")) + "</w:txbxContent>";
    // A box's paragraphs come after the paragraph that holds the box, and the same holds one level
    // down: "В рамке." follows "Внешняя" but precedes "вторая". Symbol characters come out as
    // ordinary Unicode, and ruby keeps the base text without the reading above it. A w:vanish with
    // the value 0 hides nothing, while a hidden run loses its tab too.
    const struct {
        const char* name;
        std::string document;
        const char* text;
    } cases[] = {
        {"strict namespace",
         documentXml(paragraph("<w:r><w:rPr><w:b w:val=\"true\"/></w:rPr><w:t>Строгий</w:t></w:r>"),
                     "http://purl.oclc.org/ooxml/wordprocessingml/main"),
         "Строгий"},
        {"text box read once, after its paragraph",
         documentXml(paragraph(run("До ") +
                               "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing>"
                               "<wp:anchor><a:graphic><a:graphicData><wps:wsp><wps:txbx>" +
                               box +
                               "</wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor>"
                               "</w:drawing></mc:Choice><mc:Fallback><w:pict><v:shape><v:textbox>" +
                               box +
                               "</v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent>"
                               "</w:r>" +
                               run("после.")) +
                     paragraph(run("Дальше."))),
         "До после.\r\nВ рамке.\r\nДальше."},
        {"VML text box alone, a box in a box",
         documentXml(paragraph("<w:r><w:pict><v:shape><v:textbox><w:txbxContent>" +
                               paragraph(run("Внешняя") + "<w:r><w:pict><v:textbox>" + box +
                                         "</v:textbox></w:pict></w:r>") +
                               paragraph(run("вторая")) +
                               "</w:txbxContent></v:textbox></v:shape></w:pict></w:r>" +
                               run("Якорь"))),
         "Якорь\r\nВнешняя\r\nВ рамке.\r\nвторая"},
        {"symbols and ruby",
         documentXml(
             paragraph("<w:r><w:sym w:font=\"Symbol\" w:char=\"F061\"/><w:sym w:font=\"Symbol\" "
                       "w:char=\"F0B3\"/><w:sym w:font=\"Wingdings\" w:char=\"F0FC\"/><w:sym "
                       "w:font=\"Arial\" w:char=\"2116\"/></w:r>"
                       "<w:r><w:ruby><w:rubyPr/><w:rt><w:r><w:t>かん</w:t></w:r></w:rt>"
                       "<w:rubyBase><w:r><w:t>漢</w:t></w:r></w:rubyBase></w:ruby></w:r>")),
         "α≥✔№漢"},
        {"hidden text left out",
         documentXml(paragraph(
             run("видно ") + "<w:r><w:rPr><w:vanish/></w:rPr><w:t>не видно</w:t><w:tab/></w:r>"
                             "<w:r><w:rPr><w:vanish w:val=\"0\"/></w:rPr><w:t>и это</w:t></w:r>")),
         "видно и это"},
        {"notes after the body, in the order of their marks",
         documentXml(paragraph(run("Первое") + "<w:r><w:endnoteReference w:id=\"5\"/></w:r>" +
                               run(" и второе") + "<w:r><w:footnoteReference w:id=\"3\"/></w:r>" +
                               "<w:r><w:footnoteReference w:customMarkFollows=\"1\" w:id=\"4\"/>"
                               "<w:t>*</w:t></w:r>" +
                               run("."))),
         "Первоеi и второе1*.\r\ni Концевая.\r\n1 Сноска.\r\nвторой абзац\r\n* Своя."},
    };
    // The notes stand in an order unlike that of their marks, and the numbers do not come from the
    // ids. Note 3 is shown as 1, note 4 has its own mark "*" and uses up no number, and neither
    // the separator nor note 9, which has no reference, gets into the text.
    const std::string footnotes = notesXml(
        "footnote", "<w:footnote w:type=\"separator\" w:id=\"-1\">" +
                        paragraph("<w:r><w:separator/></w:r>") +
                        "</w:footnote><w:footnote w:id=\"4\">" +
                        paragraph("<w:r><w:footnoteRef/></w:r>" + run(" Своя.")) +
                        "</w:footnote><w:footnote w:id=\"3\">" +
                        paragraph("<w:r><w:footnoteRef/></w:r>" + run(" Сноска.")) +
                        paragraph(run("второй абзац")) + "</w:footnote><w:footnote w:id=\"9\">" +
                        paragraph(run("ни на что не указывает")) + "</w:footnote>");
    // The endnote is numbered "i", apart from the footnotes, and comes first in the notes because
    // its mark is first in the body.
    const std::string endnotes =
        notesXml("endnote", "<w:endnote w:id=\"5\">" +
                                paragraph("<w:r><w:endnoteRef/></w:r>" + run(" Концевая.")) +
                                "</w:endnote>");
    for (const auto& c : cases) {
        // The same two notes parts go with each case, as notes without a reference add nothing. No
        // relationships are passed, so the parts have to be found under their usual names.
        const std::string docx = tavrik::test::makeZip({{"word/document.xml", c.document},
                                                        {"word/footnotes.xml", footnotes},
                                                        {"word/endnotes.xml", endnotes}});
        EXPECT_EQ(textOf(docx, "c.docx"), c.text) << c.name;
    }
}

TEST(DocxContent, AltChunkReadInPlace) {
    // Each altChunk names its part through r:id and the relationships of document.xml. The chunks'
    // paragraphs must land between "До." and "После.", in order, with the single line feed of the
    // text file turned into a paragraph break.
    const std::string docx = tavrik::test::makeZip(
        {{"word/document.xml",
          documentXml(paragraph(run("До.")) + "<w:altChunk r:id=\"c1\"/><w:altChunk r:id=\"c2\"/>" +
                      paragraph(run("После.")))},
         {"word/_rels/document.xml.rels",
          rels({{"c1", "aFChunk", "afchunk.htm"}, {"c2", "aFChunk", "chunk.txt"}})},
         {"word/afchunk.htm",
          "<html><body><p>Вставка <b>HTML</b>.</p><p>Вторая.</p></body></html>"},
         {"word/chunk.txt", "Текст\nфайла."}});
    EXPECT_EQ(textOf(docx, "chunk.docx"),
              "До.\r\nВставка HTML.\r\nВторая.\r\nТекст\r\nфайла.\r\nПосле.");
}

TEST(DocxContent, Refused) {
    // An OLE compound file whose directory names the encrypted package.
    std::string encrypted = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + std::string(504, '\0');
    // The directory of a compound file stores names in UTF-16LE, so each ASCII letter is followed
    // by a zero byte. The signature and the 504 zeros before it fill the 512-byte header.
    for (const char c : std::string("EncryptedPackage")) {
        encrypted += c;
        encrypted += '\0';
    }
    // Four MiB of one byte value, which compresses to very little. The case below pairs it with a
    // valid, empty body, so the refusal can only come from the styles part.
    const std::string zeros(4 << 20, '\0');
    // message is a part of the expected message, not the whole of it.
    const struct {
        const char* name;
        std::string bytes;
        ReadFailure kind;
        const char* message;
    } cases[] = {
        {"password-protected", encrypted, ReadFailure::Encrypted, "password-protected"},
        {"unknown body namespace",
         tavrik::test::makeZip({{"word/document.xml", documentXml(paragraph(run("x")), "urn:x")}}),
         ReadFailure::Damaged, "no WordprocessingML body"},
        {"no main part", tavrik::test::makeZip({{"_rels/.rels", rels({})}}), ReadFailure::Damaged,
         "not a Word document"},
        {"styles bomb",
         tavrik::test::makeZip(
             {{"word/document.xml", documentXml("")}, {"word/styles.xml", zeros}}),
         ReadFailure::TooLarge, "zip bomb"},
    };
    for (const auto& c : cases) {
        // The refusal must not depend on formats: the styles part counts for a text-only reading
        // as well, since a style can hide text.
        for (const bool formats : {true, false}) {
            ReadError error;
            EXPECT_FALSE(read(c.bytes, "a.docx", error, formats)) << c.name;
            EXPECT_EQ(error.kind, c.kind) << c.name;
            EXPECT_TRUE(error.message.contains(QLatin1StringView(c.message)))
                << c.name << ": " << error.message.toStdString();
        }
    }
}

// Entity declarations make the parser keep a document of their own, which
// must be freed with it (a leak the sanitizer build finds).
TEST(DocxContent, EntityDeclarationsRead) {
    std::string document = documentXml(paragraph(run("a")));
    // A DOCTYPE must stand after the XML declaration and before the root element, so it is
    // inserted where the root's tag begins. The declared entity is not used in the body; declaring
    // it is enough for this test.
    document.insert(document.find("<w:document"), "<!DOCTYPE w:document [<!ENTITY e \"x\">]>");
    ReadError error;
    const auto read1 =
        read(tavrik::test::makeZip({{"word/document.xml", document}}), "e.docx", error);
    // ASSERT ends the test here on failure, before the empty optional would be dereferenced.
    ASSERT_TRUE(read1) << error.message.toStdString();
    EXPECT_EQ(read1->text, QStringLiteral("a"));
}

// ---------------------------------------------------------------- .odt

TEST(OdtContent, Text) {
    // The hidden-text case refers to this style by the name H; the other bodies do not use it.
    const std::string styles =
        "<style:style style:name=\"H\" style:family=\"text\"><style:text-properties "
        "text:display=\"none\"/></style:style>";
    // The marks "1" and "i" are taken from each note's own citation, and a note's later paragraphs
    // follow without a mark. In a shape only the paragraphs count, so the svg:title stays out.
    // Hiding works both through the style, which takes the text:s inside the span with it, and
    // through text:is-hidden.
    const struct {
        const char* name;
        std::string body;
        const char* text;
    } cases[] = {
        {"text box after its paragraph",
         "<text:p>До <draw:frame draw:name=\"f\"><draw:text-box><text:p>В рамке.</text:p>"
         "<text:p>Вторая.</text:p></draw:text-box></draw:frame> после.</text:p>"
         "<text:p>Дальше.</text:p>",
         "До после.\r\nВ рамке.\r\nВторая.\r\nДальше."},
        {"a shape's paragraphs",
         "<text:p>Якорь<draw:custom-shape><svg:title>имя</svg:title><text:p>Фигура</text:p>"
         "</draw:custom-shape></text:p>",
         "Якорь\r\nФигура"},
        {"notes after the body, each with its mark",
         "<text:p>Текст<text:note text:id=\"n1\" text:note-class=\"footnote\"><text:note-citation>"
         "1</text:note-citation><text:note-body><text:p>Сноска.</text:p></text:note-body>"
         "</text:note> и <text:note text:note-class=\"endnote\"><text:note-citation>i"
         "</text:note-citation><text:note-body><text:p>Концевая.</text:p><text:p>Ещё.</text:p>"
         "</text:note-body></text:note>.</text:p>",
         "Текст1 и i.\r\n1 Сноска.\r\ni Концевая.\r\nЕщё."},
        {"hidden text left out",
         "<text:p>видно <text:span text:style-name=\"H\">не видно<text:s/></text:span>и "
         "это<text:hidden-text text:is-hidden=\"true\" text:string-value=\"скрыто\"/></text:p>",
         "видно и это"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(textOf(tavrik::test::makeOdt(c.body, styles), "c.odt"), c.text) << c.name;
    }
}

// A small file of 100 000 nested elements is read without running out of
// stack; repeated spaces that would expand past the bound are refused.
TEST(OdtContent, HostileBounded) {
    // The default namespace urn:x makes the nested elements unknown to the format, so the reader
    // has to pass through them to reach the word at the bottom.
    std::string nested = "<text:p><a xmlns=\"urn:x\">";
    for (int i = 0; i < 100000; ++i) {
        nested += "<a>";
    }
    nested += "глубоко";
    for (int i = 0; i < 100000; ++i) {
        nested += "</a>";
    }
    nested += "</a></text:p>";
    const std::string deep = tavrik::test::makeOdt(nested);
    // The tags alone are 700 000 bytes, 3 to open and 4 to close each of 100 000 elements. Packed
    // they stay below 8000 bytes, so the size of the file says nothing about the depth.
    EXPECT_LT(deep.size(), 8000u);
    EXPECT_EQ(textOf(deep, "deep.odt"), "глубоко");

    // One short element asks for two billion spaces, about 4 GB as UTF-16, so the bound has to
    // apply before they are written out.
    const std::string spaces =
        tavrik::test::makeOdt("<text:p>a<text:s text:c=\"2000000000\"/>b</text:p>");
    ReadError error;
    EXPECT_FALSE(read(spaces, "s.odt", error, false));
    EXPECT_EQ(error.kind, ReadFailure::TooLarge);
    EXPECT_TRUE(error.message.contains(QStringLiteral("expands to more than")))
        << error.message.toStdString();
    // Many spaces that a document of its size may hold are read.
    EXPECT_EQ(
        textOf(tavrik::test::makeOdt("<text:p>a<text:s text:c=\"1000\"/>b</text:p>"), "s.odt"),
        "a" + std::string(1000, ' ') + "b");
}

// ---------------------------------------------------------------- .html

std::string utf16le(const QString& text) {
    // Copies the string's 16-bit units as they lie in memory, which gives little-endian bytes on a
    // little-endian machine. size() counts units, hence the factor 2, and no byte-order mark is
    // added.
    return std::string(reinterpret_cast<const char*>(text.utf16()),
                       static_cast<std::size_t>(text.size()) * 2);
}

TEST(HtmlContent, Text) {
    // The five cases say the same thing in different wrappings, so they share one expected text.
    const QString russian = QStringLiteral("Привет, мир");
    // The long title pushes the meta element far from the start, and content stands before
    // http-equiv, so finding the charset may depend on neither position nor attribute order. The
    // body's bytes are the greeting in windows-1251.
    const std::string head1251 =
        "<html><head><title>" + std::string(700, 'x') +
        "</title><meta content=\"text/html; charset=windows-1251\" http-equiv=\"Content-Type\">"
        "</head><body><p>\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0</p></body></html>";
    std::string deep = "<html><body>";
    // The div elements are left open, which an HTML parser must put up with; the depth is what is
    // being tested.
    for (int i = 0; i < 300; ++i) {
        deep += "<div>";
    }
    deep += "<p>Привет, мир</p></body></html>";
    // No paragraph here: the text sits directly in the innermost span and still has to come out.
    std::string deeper = "<html><body>";
    for (int i = 0; i < 100000; ++i) {
        deeper += "<span>";
    }
    deeper += "Привет, мир</body></html>";
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"Word's conditional markers",
         "<html><body><!--[if gte mso 9]><xml><w:x>скрыто</w:x></xml><![endif]-->"
         "<p><![if !supportLists]><span>Привет</span><![endif]>, мир</p></body></html>"},
        {"a meta charset after 700 bytes, its content first", head1251},
        {"UTF-16 without a byte-order mark",
         utf16le(QStringLiteral("<html><body><p>Привет, мир</p></body></html>"))},
        {"nested 300 deep", deep},
        {"nested 100 000 deep", deeper},
    };
    for (const auto& c : cases) {
        ReadError error;
        const auto document = read(c.bytes, "c.html", error);
        ASSERT_TRUE(document) << c.name << ": " << error.message.toStdString();
        EXPECT_EQ(document->text, russian) << c.name;
        // This document declares its charset, so reading it must not leave a warning.
        if (std::string_view(c.name).starts_with("a meta")) {
            EXPECT_TRUE(document->warnings.isEmpty()) << c.name;
        }
    }
}

// ---------------------------------------------------------------- subtitles

TEST(Subtitles, ReadAsTranscript) {
    const std::string srt =
        "1\r\n00:00:01,000 --> 00:00:03,500\r\n<i>Добрый</i> день,\r\n{\\an8}<font "
        "color=\"#fff\">коллеги.</font>\r\n\r\n2\r\n01:02:03,040 --> 01:02:05,000 X1:10\r\nВторая "
        "реплика.\r\n\r\n3\r\n00:00:07 -> 00:00:09\r\nСломанная.\r\n\r\n\r\n";
    // The header, the NOTE block, the cue name "intro" and the align setting must not reach the
    // text. The first time has no hours, so "00:01.000" has to come out as 00.00.01, and &amp; as
    // a plain &.
    const std::string vtt =
        "WEBVTT - заголовок\n\nNOTE это комментарий\nна две строки\n\nintro\n00:01.000 --> "
        "00:04.000 align:start\n<v Ведущий>Добрый день &amp; <c.yellow>привет</c>.\n\n"
        "00:01:05.000 --> 00:01:06.000\nВторая.\n";
    // The separator is the one the output's timecodes are written with, whatever the source used.
    // The third case gives the WebVTT text a .txt name, so it must be recognised by its content.
    const struct {
        const char* name;
        std::string bytes;
        char separator;
        const char* text;
        const char* warning;  // a part of it, or empty
    } cases[] = {
        {"a.srt", srt, ':',
         "00:00:01 Добрый день, коллеги.\r\n01:02:03 Вторая реплика.\r\n3 00:00:07 -> 00:00:09 "
         "Сломанная.",
         "not a subtitle cue (no timing line); kept as text: line 10"},
        {"b.vtt", vtt, '.', "00.00.01 Добрый день & привет.\r\n00.01.05 Вторая.", ""},
        {"w.txt", vtt, '-', "00-00-01 Добрый день & привет.\r\n00-01-05 Вторая.", ""},
    };
    for (const auto& c : cases) {
        for (const bool formats : {true, false}) {
            ReadOptions options;
            options.formats = formats;
            options.separator = c.separator;
            ReadError error;
            const auto document = tavrik::files::readDocumentBytes(c.bytes, c.name, options, error);
            ASSERT_TRUE(document) << c.name << ": " << error.message.toStdString();
            EXPECT_EQ(document->kind, tavrik::files::DocumentKind::Subtitles) << c.name;
            EXPECT_EQ(document->text.toStdString(), c.text) << c.name;
            // An empty warning means that none may appear at all; otherwise exactly one is
            // expected.
            if (*c.warning == '\0') {
                EXPECT_TRUE(document->warnings.isEmpty()) << c.name;
            } else {
                // Must be an ASSERT: the next check reads warnings[0], which needs an element
                // there.
                ASSERT_EQ(document->warnings.size(), 1) << c.name;
                EXPECT_TRUE(document->warnings[0].contains(QString::fromUtf8(c.warning)))
                    << document->warnings[0].toStdString();
            }
        }
    }
}

// Documents another program wrote (pandoc, from Markdown with two notes).
TEST(DocumentContent, NotesOfRealWriters) {
    for (const char* name : {"notes-pandoc.docx", "notes-pandoc.odt"}) {
        // The data directory macro must be a string literal, because it is joined to "/" at
        // compile time.
        QFile file(QStringLiteral(TAVRIK_FILES_DATA "/") + QLatin1StringView(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        // Both formats must give the same text: the note marks stay in place in the paragraphs,
        // and the notes follow the body, each after its own mark.
        EXPECT_EQ(textOf(file.readAll().toStdString(), name),
                  "00:00:01 Первый абзац со сноской.1\r\n00:00:05 Второй абзац.2\r\n1 Текст "
                  "сноски.\r\n2 Вторая сноска.")
            << name;
    }
}

}  // namespace
