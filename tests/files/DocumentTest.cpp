// The document readers: what text each format gives, the formats that come
// with it, and the damaged, bomb and refused cases.
#include "Document.h"

#include <gtest/gtest.h>

#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "DocumentFixtures.h"

namespace {

using tavrik::files::CharFormat;
using tavrik::files::Document;
using tavrik::files::DocumentKind;
using tavrik::files::ReadError;
using tavrik::files::ReadFailure;

// One row of a table of texts: `name` labels a failure, `body` is the markup handed to the wrapper
// that makes the file, and `text` is the whole expected text, with CR LF between its lines.
struct ReaderCase {
    const char* name;
    std::string body;
    const char* text;  // UTF-8
};

// Reads with default options, which include the formats. The name matters as well as the bytes: it
// appears in warnings, and a .doc name is refused whatever the content.
std::optional<Document> read(const std::string& bytes, const char* name, ReadError& error) {
    return tavrik::files::readDocumentBytes(bytes, name, {}, error);
}

// Wraps each body with `make`, reads the result under `fileName` and compares kind and text. A
// document that fails to read ends the loop, since there is nothing left to compare; a wrong kind
// or text is noted and the next case still runs.
void expectTexts(const std::vector<ReaderCase>& cases, std::string (*make)(const std::string&),
                 const char* fileName, DocumentKind kind) {
    for (const auto& c : cases) {
        ReadError error;
        const auto document = read(make(c.body), fileName, error);
        ASSERT_TRUE(document) << c.name << ": " << error.message.toStdString();
        EXPECT_EQ(document->kind, kind) << c.name;
        EXPECT_EQ(document->text.toStdString(), c.text) << c.name;
    }
}

// Gives makeOdt the one-argument signature that expectTexts takes, as a function pointer cannot
// carry default arguments.
std::string odtBody(const std::string& body) {
    return tavrik::test::makeOdt(body);
}

// An HTML case is already a whole file, so the body passes through unchanged.
std::string html(const std::string& body) {
    return body;
}

TEST(DocxReader, Text) {
    // The expected texts fix where a line ends. A paragraph break stands between paragraphs, not
    // after the last, so the table case ends in CR LF only because an empty paragraph follows the
    // table. A paragraph that lies wholly in w:del leaves no line behind, while an empty w:p does.
    // In the field case the instruction " PAGE " is dropped and the stored results "7" and " 1.1"
    // are kept.
    const std::vector<ReaderCase> cases = {
        {"paragraphs", "<w:p><w:r><w:t>Один</w:t></w:r></w:p><w:p><w:r><w:t>Два</w:t></w:r></w:p>",
         "Один\r\nДва"},
        {"runs join", "<w:p><w:r><w:t>Од</w:t></w:r><w:r><w:t>ин</w:t></w:r></w:p>", "Один"},
        {"tab and line break",
         "<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t><w:cr/><w:t>d</w:t></w:r></"
         "w:p>",
         "a\tb\r\nc\r\nd"},
        {"spaces exact", "<w:p><w:r><w:t xml:space=\"preserve\">  a  b </w:t></w:r></w:p>",
         "  a  b "},
        {"no-break space", "<w:p><w:r><w:t>a\u00A0b</w:t></w:r></w:p>", "a\u00A0b"},
        {"tracked changes",
         "<w:p><w:r><w:t xml:space=\"preserve\">keep </w:t></w:r><w:del><w:r><w:delText>gone</"
         "w:delText></w:r></w:del><w:ins><w:r><w:t>new</w:t></w:r></w:ins></w:p>"
         "<w:del><w:p><w:r><w:delText>all gone</w:delText></w:r></w:p></w:del>",
         "keep new"},
        {"field results",
         "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE "
         "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>7</w:t></"
         "w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:fldSimple "
         "w:instr=\"DATE\"><w:r><w:t> "
         "1.1</w:t></w:r></w:fldSimple></w:p>",
         "7 1.1"},
        {"table cells",
         "<w:tbl><w:tblPr/><w:tr><w:tc><w:tcPr/><w:p><w:r><w:t>A1</w:t></w:r></w:p></"
         "w:tc><w:tc><w:p><w:"
         "r><w:t>B1</w:t></w:r></w:p><w:p><w:r><w:t>B1b</w:t></w:r></w:p></w:tc></w:tr></"
         "w:tbl><w:p/>",
         "A1\r\nB1\r\nB1b\r\n"},
        {"empty paragraph",
         "<w:p><w:r><w:t>a</w:t></w:r></w:p><w:p/><w:p><w:r><w:t>b</w:t></w:r></w:p>",
         "a\r\n\r\nb"},
        {"tab stops and comments are no text, a note's mark is",
         "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr><w:"
         "commentRangeStart w:id=\"0\"/><w:r><w:t>x</w:t></w:r><w:commentRangeEnd "
         "w:id=\"0\"/><w:r><w:"
         "commentReference w:id=\"0\"/></w:r><w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p>",
         "x1"},
        {"hyperlink",
         "<w:p><w:hyperlink r:id=\"rId1\"><w:r><w:t>link</w:t></w:r></w:hyperlink></w:p>", "link"},
        {"heading with properties",
         "<w:p><w:pPr><w:pStyle "
         "w:val=\"Heading1\"/></w:pPr><w:r><w:t>Title</w:t></w:r></w:p><w:p><w:"
         "r><w:t>Text</w:t></w:r></w:p>",
         "Title\r\nText"},
        {"references and CDATA",
         "<w:p><w:r><w:t>&lt;a&gt; &amp; &#171;b&#xBB; <![CDATA[<c>]]></w:t></w:r></w:p>",
         "<a> & «b» <c>"},
        {"text of other markup left out",
         "<w:p><w:r><w:t>a</w:t><w:drawing><w:t>pic</w:t></w:drawing></w:r><m:oMath "
         "xmlns:m=\"urn:math\"><w:r><w:t>x</w:t></w:r></m:oMath><w:r><w:t>b<w:x>c</w:x></w:t></"
         "w:r></w:p>",
         "ab"},
    };
    // The lambda supplies makeDocx's defaulted second argument and, capturing nothing, converts to
    // the plain function pointer that expectTexts wants.
    expectTexts(
        cases, [](const std::string& body) { return tavrik::test::makeDocx(body); }, "a.docx",
        DocumentKind::Docx);
}

TEST(DocxReader, Formats) {
    ReadError error;
    const auto document =
        read(tavrik::test::makeDocx(
                 "<w:p><w:r><w:t xml:space=\"preserve\">plain </w:t></w:r><w:r><w:rPr><w:rFonts "
                 "w:ascii=\"Arial\"/><w:b/><w:i/><w:u w:val=\"single\"/><w:color "
                 "w:val=\"FF0000\"/><w:sz "
                 "w:val=\"28\"/></w:rPr><w:t>all</w:t></w:r><w:r><w:rPr><w:b w:val=\"0\"/><w:u "
                 "w:val=\"none\"/></w:rPr><w:t> off</w:t></w:r></w:p><w:p><w:r><w:rPr><w:i/></"
                 "w:rPr><w:t>it</w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>alic</w:t></w:r></w:p>"),
             "f.docx", error);
    ASSERT_TRUE(document) << error.message.toStdString();
    EXPECT_EQ(document->text, QStringLiteral("plain all off\r\nitalic"));
    // Only text with a format of its own gets a run. "plain " has no properties and " off"
    // switches bold and underline off, so neither is listed, and two runs remain for the five in
    // the markup.
    ASSERT_EQ(document->runs.size(), 2u);
    const auto& all = document->runs[0];
    // Offsets count characters of the text from 0, and "plain " takes up the first six.
    EXPECT_EQ(all.offset, 6);
    EXPECT_EQ(all.length, 3);
    EXPECT_TRUE(all.format.bold && all.format.italic && all.format.underline);
    EXPECT_EQ(all.format.color, 0xFF0000u);
    // w:sz counts half points, so 28 is 14 points.
    EXPECT_EQ(all.format.pointSize, 14.0);
    EXPECT_EQ(all.format.family, QStringLiteral("Arial"));
    const auto& italic = document->runs[1];  // two runs of one format merge
    // The line break counts as two characters: 6 for "plain ", 3 for "all", 4 for " off" and 2 for
    // CR LF make 15. The length is "it" and "alic" together.
    EXPECT_EQ(italic.offset, 15);
    EXPECT_EQ(italic.length, 6);
    // Comparing with a default format that has only italic set also proves that no bold, colour,
    // size or family leaked in from the run before.
    CharFormat expected;
    expected.italic = true;
    EXPECT_EQ(italic.format, expected);

    // Without formats, the same text and no runs.
    const auto bare = tavrik::files::readDocumentBytes(
        tavrik::test::makeDocx("<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>b</w:t></w:r></w:p>"), "b.docx",
        {tavrik::files::Encoding::Auto, false, {}, {}}, error);
    // The `false` in the options turns the formats off, so the bold run leaves its text but no
    // entry in `runs`.
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->text, QStringLiteral("b"));
    EXPECT_TRUE(bare->runs.empty());
}

// The format of the character at `offset`: its run's, or plain.
CharFormat formatAt(const Document& document, qsizetype offset) {
    for (const auto& run : document.runs) {
        // The range is half open: a run at 6 of length 3 covers 6, 7 and 8, and offset 9 belongs
        // to what follows.
        if (offset >= run.offset && offset < run.offset + run.length) {
            return run.format;
        }
    }
    return {};
}

// A spot check of one character: `offset` is its place in the document's text, with each line
// break counted as two, and `format` is the full format expected there after all styles are
// applied.
struct StyledCase {
    const char* what;
    qsizetype offset;
    CharFormat format;
};

// Builds an expected format in one line for the tables below. An empty `color` stands for text
// whose colour no style or run names, which differs from black given as 0.
CharFormat charFormat(bool bold, bool italic, bool underline, std::optional<std::uint32_t> color,
                      double size, const char* family) {
    CharFormat format;
    format.bold = bold;
    format.italic = italic;
    format.underline = underline;
    format.color = color;
    format.pointSize = size;
    format.family = QString::fromUtf8(family);
    return format;
}

// Compares property by property instead of whole formats, so that a failure tells which one is
// wrong and in which case. The families are turned into std::string so that the test's output
// shows them as readable text.
void expectFormats(const Document& document, const std::vector<StyledCase>& cases) {
    for (const auto& c : cases) {
        const CharFormat format = formatAt(document, c.offset);
        EXPECT_EQ(format.bold, c.format.bold) << c.what;
        EXPECT_EQ(format.italic, c.format.italic) << c.what;
        EXPECT_EQ(format.underline, c.format.underline) << c.what;
        EXPECT_EQ(format.color, c.format.color) << c.what;
        EXPECT_EQ(format.pointSize, c.format.pointSize) << c.what;
        EXPECT_EQ(format.family.toStdString(), c.format.family.toStdString()) << c.what;
    }
}

// The defaults and the paragraph and character styles of word/styles.xml,
// each over the style it is based on, under the run's own properties.
TEST(DocxReader, Styles) {
    // The styles form a chain: Quote is based on Heading1, that on Normal, and under them lie the
    // document defaults. Sizes are half points, so 22 is 11 points and 32 is 16. The defaults name
    // their font only through a theme, so the family expected below comes from Normal. Loop is
    // based on itself, which a reader that follows bases without a stop would never leave.
    const std::string styles =
        "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\"/><w:sz "
        "w:val=\"22\"/></w:rPr></w:rPrDefault><w:pPrDefault/></w:docDefaults>"
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
        "w:val=\"Normal\"/><w:rPr><w:rFonts w:ascii=\"Times New Roman\"/></w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:basedOn w:val=\"Normal\"/>"
        "<w:rPr><w:b/><w:color w:val=\"2F5496\"/><w:sz w:val=\"32\"/></w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Quote\"><w:basedOn w:val=\"Heading1\"/>"
        "<w:rPr><w:b w:val=\"0\"/><w:i/></w:rPr></w:style>"
        "<w:style w:type=\"character\" w:styleId=\"Emph\"><w:rPr><w:u w:val=\"single\"/><w:color "
        "w:val=\"FF0000\"/></w:rPr></w:style>"
        "<w:style w:type=\"character\" w:styleId=\"Loop\"><w:basedOn w:val=\"Loop\"/><w:rPr><w:i/>"
        "</w:rPr></w:style>";
    // Each run holds a single letter, so that one offset is enough to test one combination of
    // styles. The first and last paragraphs name no style and so take Normal, the default one.
    const std::string body =
        "<w:p><w:r><w:t>n</w:t></w:r></w:p>"
        "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>h</w:t></w:r></w:p>"
        "<w:p><w:pPr><w:pStyle w:val=\"Quote\"/></w:pPr><w:r><w:t>q</w:t></w:r>"
        "<w:r><w:rPr><w:rStyle w:val=\"Emph\"/></w:rPr><w:t>e</w:t></w:r>"
        "<w:r><w:rPr><w:rStyle w:val=\"Emph\"/><w:b/><w:color w:val=\"00FF00\"/></w:rPr>"
        "<w:t>f</w:t></w:r></w:p>"
        "<w:p><w:r><w:rPr><w:rStyle w:val=\"Loop\"/></w:rPr><w:t>l</w:t></w:r>"
        "<w:r><w:rPr><w:rStyle w:val=\"Missing\"/></w:rPr><w:t>m</w:t></w:r></w:p>";
    ReadError error;
    const auto document = read(tavrik::test::makeDocx(body, styles), "s.docx", error);
    ASSERT_TRUE(document) << error.message.toStdString();
    // These are the places the table below uses: n at 0, h at 3, q, e and f at 6 to 8, l at 11 and
    // m at 12, with two characters for each line break.
    EXPECT_EQ(document->text, QStringLiteral("n\r\nh\r\nqef\r\nlm"));
    const char* times = "Times New Roman";
    // The nearest source wins for each property by itself. For "f", Quote's bold is off but the
    // run switches it on again; italic comes from Quote, underline from Emph, the run's green
    // replaces Emph's red, and size 16 comes from Heading1. For "q", Quote overrides only the bold
    // of Heading1 and keeps its colour and size. An unknown style adds nothing, so "m" looks like
    // "n".
    expectFormats(
        *document,
        {
            {"default paragraph style over the defaults", 0,
             charFormat(false, false, false, {}, 11, times)},
            {"paragraph style over its base", 3,
             charFormat(true, false, false, 0x2F5496, 16, times)},
            {"a chain of two, bold switched off", 6,
             charFormat(false, true, false, 0x2F5496, 16, times)},
            {"character style over the paragraph's", 7,
             charFormat(false, true, true, 0xFF0000, 16, times)},
            {"the run's own over its character style", 8,
             charFormat(true, true, true, 0x00FF00, 16, times)},
            {"a style based on itself", 11, charFormat(false, true, false, {}, 11, times)},
            {"a style that is not there", 12, charFormat(false, false, false, {}, 11, times)},
        });

    // Without formats the text is the same; the styles part is read all the
    // same (it can hide text), so a damaged one refuses the document in
    // tavrik-check as in the window.
    const auto bare =
        tavrik::files::readDocumentBytes(tavrik::test::makeDocx(body, styles), "b.docx",
                                         {tavrik::files::Encoding::Auto, false, {}}, error);
    ASSERT_TRUE(bare) << error.message.toStdString();
    // Comparing with the text read before, not with a literal, ties the two ways of reading to
    // each other.
    EXPECT_EQ(bare->text, document->text);
    // The unfinished "<w:style" runs into the closing tag that makeDocx adds, so the styles part
    // is not well-formed. The body is the one that was read successfully above, so the refusal can
    // come only from the styles, and the message has to name that part.
    for (const bool formats : {true, false}) {
        const auto damaged =
            tavrik::files::readDocumentBytes(tavrik::test::makeDocx(body, "<w:style"), "d.docx",
                                             {tavrik::files::Encoding::Auto, formats, {}}, error);
        EXPECT_FALSE(damaged);
        EXPECT_EQ(error.kind, ReadFailure::Damaged);
        EXPECT_TRUE(error.message.contains(QStringLiteral("word/styles.xml")));
    }
}

TEST(OdtReader, Text) {
    // White space follows OpenDocument's rules: a run of spaces and line feeds counts as one
    // space, so "a \n   b " gives "a b ", while text:s stands for as many spaces as its count, or
    // one without it. No-break spaces are not collapsed. Deleted text sits in the tracked-changes
    // block before the paragraphs and is left out with it. A note keeps its mark in place, "a1b",
    // and its body follows the paragraph as a line of its own, "1 note".
    const std::vector<ReaderCase> cases = {
        {"paragraphs and headings",
         "<text:h text:outline-level=\"1\">Title</text:h><text:p>a</text:p>", "Title\r\na"},
        {"text:s", "<text:p>a<text:s text:c=\"3\"/>b<text:s/>c</text:p>", "a   b c"},
        {"leading spaces", "<text:p><text:s text:c=\"2\"/>a</text:p>", "  a"},
        {"tab and line break", "<text:p>a<text:tab/>b<text:line-break/>c</text:p>", "a\tb\r\nc"},
        {"white space collapses", "<text:p>a \n   b </text:p>", "a b "},
        {"no-break space", "<text:p>a\u00A0\u00A0b</text:p>", "a\u00A0\u00A0b"},
        {"spans",
         "<text:p>Од<text:span text:style-name=\"T1\">ин</text:span> "
         "<text:span>два</text:span></text:p>",
         "Один два"},
        {"tracked changes",
         "<text:tracked-changes><text:changed-region text:id=\"c1\"><text:deletion><office:change-"
         "info><dc:creator>x</dc:creator></office:change-info><text:p>gone</text:p></"
         "text:deletion></text:changed-region><text:changed-region "
         "text:id=\"c2\"><text:insertion/></text:changed-region></text:tracked-changes>"
         "<text:p>keep<text:change text:change-id=\"c1\"/> <text:change-start "
         "text:change-id=\"c2\"/>new<text:change-end text:change-id=\"c2\"/></text:p>",
         "keep new"},
        {"table cells",
         "<table:table><table:table-column/><table:table-row><table:table-cell><text:p>A1</"
         "text:p></"
         "table:table-cell><table:table-cell><text:p>B1</text:p><text:p>B1b</text:p></"
         "table:table-cell></table:table-row></table:table>",
         "A1\r\nB1\r\nB1b"},
        {"comments left out, notes after the text",
         "<text:p>a<text:note><text:note-citation>1</text:note-citation><text:note-body><text:p>"
         "note</text:p></text:note-body></text:note>b<office:annotation><dc:creator>x</"
         "dc:creator><text:p>comment</text:p></office:annotation></text:p>",
         "a1b\r\n1 note"},
        {"field results", "<text:p>p. <text:page-number>3</text:page-number></text:p>", "p. 3"},
        {"list",
         "<text:list><text:list-item><text:p>one</text:p></text:list-item><text:list-item><text:"
         "p>two</text:p></text:list-item></text:list>",
         "one\r\ntwo"},
        {"empty paragraph", "<text:p>a</text:p><text:p/><text:p>b</text:p>", "a\r\n\r\nb"},
    };
    expectTexts(cases, odtBody, "a.odt", DocumentKind::Odt);
}

TEST(OdtReader, Formats) {
    ReadError error;
    const auto document = read(
        tavrik::test::makeOdt(
            "<text:p text:style-name=\"P1\">p <text:span text:style-name=\"T1\">bold</text:span> "
            "<text:span text:style-name=\"T2\">u</text:span></text:p>",
            "<style:style style:name=\"T1\" style:family=\"text\"><style:text-properties "
            "fo:font-weight=\"bold\" fo:font-style=\"italic\" fo:color=\"#00ff00\" "
            "fo:font-size=\"16pt\" "
            "style:font-name=\"Liberation Serif\"/></style:style>"
            "<style:style style:name=\"T2\" style:family=\"text\"><style:text-properties "
            "style:text-underline-style=\"solid\"/></style:style>"
            "<style:style style:name=\"P1\" style:family=\"paragraph\"><style:text-properties "
            "fo:font-size=\"10pt\"/></style:style>",
            "<style:font-face style:name=\"Liberation Serif\" svg:font-family=\"'Liberation "
            "Serif'\"/>"),
        "f.odt", error);
    ASSERT_TRUE(document) << error.message.toStdString();
    EXPECT_EQ(document->text, QStringLiteral("p bold u"));
    // P1 gives the whole paragraph a size, so here even unstyled text has a run. The four are "p "
    // at 0, "bold" at 2, the space at 6 and "u" at 7.
    ASSERT_EQ(document->runs.size(), 4u);
    EXPECT_EQ(document->runs[0].length, 2);  // "p ": the paragraph's size only
    EXPECT_EQ(document->runs[0].format.pointSize, 10.0);
    const auto& bold = document->runs[1];
    EXPECT_EQ(bold.offset, 2);
    EXPECT_EQ(bold.length, 4);
    EXPECT_TRUE(bold.format.bold && bold.format.italic);
    EXPECT_EQ(bold.format.color, 0x00FF00u);
    // The span's own 16 points replace the paragraph's 10.
    EXPECT_EQ(bold.format.pointSize, 16.0);
    // style:font-name refers to a font face, and the family is taken from that face's
    // svg:font-family without its inner quotes.
    EXPECT_EQ(bold.format.family, QStringLiteral("Liberation Serif"));
    EXPECT_TRUE(document->runs[3].format.underline);
    EXPECT_EQ(document->runs[3].offset, 7);
}

// The default paragraph style and the named styles of styles.xml, with
// their parents, under the automatic styles of content.xml.
TEST(OdtReader, Styles) {
    // Each level adds something different, so a lost link in the chain shows: the default style
    // gives the font and 12 points, Standard nothing, Heading 14 points and bold, Heading_20_1 the
    // colour. The font face F1 is declared in this part only, not in content.xml.
    const std::string stylesXml =
        "<office:font-face-decls><style:font-face style:name=\"F1\" "
        "svg:font-family=\"'PT Serif'\"/></office:font-face-decls><office:styles>"
        "<style:default-style style:family=\"paragraph\"><style:text-properties "
        "style:font-name=\"F1\" fo:font-size=\"12pt\"/></style:default-style>"
        "<style:style style:name=\"Standard\" style:family=\"paragraph\"/>"
        "<style:style style:name=\"Heading\" style:family=\"paragraph\" "
        "style:parent-style-name=\"Standard\"><style:text-properties fo:font-size=\"14pt\" "
        "fo:font-weight=\"bold\"/></style:style>"
        "<style:style style:name=\"Heading_20_1\" style:family=\"paragraph\" "
        "style:parent-style-name=\"Heading\"><style:text-properties "
        "fo:color=\"#112233\"/></style:style>"
        "<style:style style:name=\"Emphasis\" style:family=\"text\"><style:text-properties "
        "fo:font-style=\"italic\"/></style:style></office:styles>";
    // The automatic styles belong to content.xml but name parents in styles.xml, so they can be
    // resolved only with both parts read.
    const std::string automatic =
        "<style:style style:name=\"P1\" style:family=\"paragraph\" "
        "style:parent-style-name=\"Heading_20_1\"><style:text-properties "
        "style:text-underline-style=\"solid\"/></style:style>"
        "<style:style style:name=\"T1\" style:family=\"text\" "
        "style:parent-style-name=\"Emphasis\"><style:text-properties "
        "fo:font-weight=\"normal\"/></style:style>";
    const std::string body =
        "<text:p>a</text:p><text:h text:style-name=\"P1\">b<text:span "
        "text:style-name=\"T1\">c</text:span></text:h><text:p "
        "text:style-name=\"Heading_20_1\">d</text:p>";
    ReadError error;
    const auto document =
        read(tavrik::test::makeOdt(body, automatic, {}, stylesXml), "s.odt", error);
    ASSERT_TRUE(document) << error.message.toStdString();
    // The letters stand at 0, 3, 4 and 7, with two characters for each line break.
    EXPECT_EQ(document->text, QStringLiteral("a\r\nbc\r\nd"));
    const char* serif = "PT Serif";
    // The "c" gathers from both families: T1 sets the weight back to normal over the heading's
    // bold, its parent Emphasis adds italic, and underline, colour, size and font still come from
    // the paragraph's chain. The "d" uses the named style directly and so lacks P1's underline.
    expectFormats(
        *document,
        {
            {"the default paragraph style", 0, charFormat(false, false, false, {}, 12, serif)},
            {"an automatic style over a chain of three", 3,
             charFormat(true, false, true, 0x112233, 14, serif)},
            {"a text style over its parent and the paragraph's", 4,
             charFormat(false, true, true, 0x112233, 14, serif)},
            {"a named paragraph style", 7, charFormat(true, false, false, 0x112233, 14, serif)},
        });
}

// Qt's writer names a run's font in place (fo:font-family), not through a
// font face.
TEST(OdtReader, FamilyNamedInPlace) {
    ReadError error;
    const auto document =
        read(tavrik::test::makeOdt(
                 "<text:p><text:span text:style-name=\"T1\">a</text:span></text:p>",
                 "<style:style style:name=\"T1\" style:family=\"text\"><style:text-properties "
                 "fo:font-family=\"'DejaVu Sans', sans-serif\"/></style:style>"),
             "f.odt", error);
    ASSERT_TRUE(document) << error.message.toStdString();
    ASSERT_EQ(document->runs.size(), 1u);
    // The attribute holds a list, "'DejaVu Sans', sans-serif"; the first family counts, without
    // its quotes.
    EXPECT_EQ(document->runs[0].format.family, QStringLiteral("DejaVu Sans"));
}

TEST(HtmlReader, Text) {
    // Block elements separate lines, and white space around and between them vanishes, so "<p>  d
    // </p>" gives "d". How the rest is treated depends on the white-space property, whether it
    // comes from the element's own style, a parent, a style sheet or pre. In the style sheet case
    // the rule covers p and li, so "a  b " keeps its spaces while the div's "c  d" collapses; the
    // comment and the li.x::marker rule there must not upset the parsing. With pre-line, spaces
    // collapse but the line feed stays a line break.
    const std::vector<ReaderCase> cases = {
        {"paragraphs", "<html><body><p>a</p><p>b</p></body></html>", "a\r\nb"},
        {"white space and br", "<p>a\n   b<br>c</p>\n<p>  d  </p>", "a b\r\nc\r\nd"},
        {"no-break spaces", "<p>a&nbsp;&nbsp;b</p>", "a\u00A0\u00A0b"},
        {"head, script and style left out",
         "<!DOCTYPE html><html><head><title>T</title><style>p{}</style></head><body><script>x()</"
         "script><p>text</p></body></html>",
         "text"},
        {"headings, lists and table cells",
         "<h1>Title</h1><ul><li>one</li><li>two</li></ul><table><tr><td>A1</td><td>B1</td></tr></"
         "table>",
         "Title\r\none\r\ntwo\r\nA1\r\nB1"},
        {"inline elements", "<p>Од<b>ин</b> <i>два</i></p>", "Один два"},
        {"pre", "<pre>a  b\n  c</pre>", "a  b\r\n  c"},
        {"unclosed tags", "<p>a<p>b<div>c", "a\r\nb\r\nc"},
        {"entities", "<p>&laquo;a&raquo; &lt;b&gt; &amp; &#8230;</p>", "«a» <b> & …"},
        {"white-space: pre-wrap in place",
         "<p style=\"white-space: pre-wrap\">a  b\tc </p><p>d</p>", "a  b\tc \r\nd"},
        {"white-space inherited",
         "<body><div style=\"color:red; white-space:pre\"><p>a  <b>b\t </b></p></div><p>c  "
         "d</p></body>",
         "a  b\t \r\nc d"},
        {"white-space from a style sheet",
         "<html><head><style>/* Qt */ p, li { white-space: pre-wrap; }\nli.x::marker { }</style>"
         "</head><body><p>a  b </p><div>c  d</div><ul><li>\te</li></ul></body></html>",
         "a  b \r\nc d\r\n\te"},
        {"white-space: normal inside pre",
         "<pre>a  <span style=\"white-space:normal\">b   c</span></pre>", "a  b c"},
        {"white-space: pre-line", "<p style=\"white-space:pre-line\">a  b \n  c</p>", "a b\r\nc"},
    };
    expectTexts(cases, html, "a.html", DocumentKind::Html);
}

TEST(HtmlReader, EncodingsAndFormats) {
    ReadError error;
    // A declared Windows-1251 charset decodes without a warning.
    const auto declared = read(
        "<html><head><meta charset=\"windows-1251\"></head><body><p>\xCF\xF0\xE8</p></body></html>",
        "a.htm", error);
    ASSERT_TRUE(declared);
    // The three bytes CF F0 E8 are these letters in Windows-1251 and are not valid UTF-8, so the
    // right text proves that the declared charset was used.
    EXPECT_EQ(declared->text, QStringLiteral("При"));
    EXPECT_TRUE(declared->warnings.isEmpty());
    // None declared: the text file's rules, with their warning.
    const auto guessed = read("<p>\xCF\xF0\xE8</p>", "b.html", error);
    ASSERT_TRUE(guessed);
    EXPECT_EQ(guessed->text, QStringLiteral("При"));
    // The same bytes give the same letters without a declaration, but now as a guess, and the
    // warning starts with the name that was given to read.
    ASSERT_EQ(guessed->warnings.size(), 1);
    EXPECT_TRUE(guessed->warnings[0].startsWith(QStringLiteral("b.html: not UTF-8")));

    const auto formatted = read(
        "<p><b>x</b><span style=\"color:#f00; font-size:14pt; font-family:'Times New "
        "Roman', serif\">y</span><u>z</u></p>",
        "c.html", error);
    ASSERT_TRUE(formatted);
    EXPECT_EQ(formatted->text, QStringLiteral("xyz"));
    // The three letters touch each other, but their formats differ, so they stay three runs.
    ASSERT_EQ(formatted->runs.size(), 3u);
    EXPECT_TRUE(formatted->runs[0].format.bold);
    // The short form #f00 doubles each digit and gives FF0000.
    EXPECT_EQ(formatted->runs[1].format.color, 0xFF0000u);
    EXPECT_EQ(formatted->runs[1].format.pointSize, 14.0);
    EXPECT_EQ(formatted->runs[1].format.family, QStringLiteral("Times New Roman"));
    EXPECT_TRUE(formatted->runs[2].format.underline);
}

TEST(Documents, RecognisedByContent) {
    ReadError error;
    const auto docx =
        read(tavrik::test::makeDocx("<w:p><w:r><w:t>x</w:t></w:r></w:p>"), "x.txt", error);
    ASSERT_TRUE(docx);
    // The name said .txt, so the kind can only have come from the bytes. The next two names have
    // no extension at all and give no hint either.
    EXPECT_EQ(docx->kind, DocumentKind::Docx);
    const auto odt = read(tavrik::test::makeOdt("<text:p>y</text:p>"), "noname", error);
    ASSERT_TRUE(odt);
    EXPECT_EQ(odt->kind, DocumentKind::Odt);
    const auto html = read("<!DOCTYPE HTML><p>z</p>", "page", error);
    ASSERT_TRUE(html);
    // The doctype is written in capitals here and still marks the page as HTML.
    EXPECT_EQ(html->kind, DocumentKind::Html);
    const auto text = read("a\nb", "notes.txt", error);
    ASSERT_TRUE(text);
    // Bytes with none of those signs are plain text, and its single line feed becomes CR LF as in
    // the other formats.
    EXPECT_EQ(text->kind, DocumentKind::Text);
    EXPECT_EQ(text->text, QStringLiteral("a\r\nb"));
}

// A .docx whose word/document.xml has bytes in the middle of its packed
// data changed: it inflates to garbage, or not at all.
std::string damagedMember() {
    // The text has to be long and varied enough for the packed data to reach well past the bytes
    // changed below. The multiplication scatters the numbers, 0, 7919, 5831 and so on, so that
    // deflate cannot reduce the paragraphs to a few repeats; the products stay below 2^31 and fit
    // an int.
    std::string body;
    for (int i = 0; i < 20000; ++i) {
        body += "<w:p><w:r><w:t>" + std::to_string(i * 7919 % 10007) + " строка</w:t></w:r></w:p>";
    }
    std::string zip = tavrik::test::makeDocx(body);
    // The member's local header comes before the central directory names
    // it again: 30 bytes, then its name and its extra field (whose lengths
    // are at 26 and 28), then the packed data.
    const std::size_t header = zip.find("word/document.xml") - 30;
    // Zip fields are little endian. The cast to an unsigned byte comes first because char may be
    // signed, and a byte of 0x80 or more would otherwise spread its sign into the upper bits. For
    // the name's length the bytes 11 00 give 17, the length of "word/document.xml".
    const auto u16 = [&zip](std::size_t at) {
        return std::size_t(std::uint8_t(zip[at])) | std::size_t(std::uint8_t(zip[at + 1])) << 8;
    };
    const std::size_t data = header + 30 + u16(header + 26) + u16(header + 28);
    // XOR with a value other than zero changes each of the 64 bytes for certain. The headers and
    // the central directory stay whole, so the archive still opens and the damage shows only when
    // the member is unpacked.
    for (std::size_t i = 0; i < 64; ++i) {
        zip[data + 2000 + i] = static_cast<char>(zip[data + 2000 + i] ^ 0x5A);
    }
    return zip;
}

TEST(Documents, Failures) {
    // 4 MiB of one byte value packs down to a few kilobytes, a ratio far beyond that of real
    // documents.
    std::string zeros(4 << 20, '\0');
    // The table fixes how a refusal is explained as well as its kind: `message` needs to be only a
    // part of the text shown. RTF is known by its first bytes even under a .txt name, while plain
    // text named old.DOC is refused for its name, in either letter case. The cut zip keeps 100
    // bytes and so loses the central directory at its end. A prefix that is never bound to a
    // namespace counts as XML that is not well-formed.
    const struct {
        const char* name;
        std::string bytes;
        const char* file;
        ReadFailure kind;
        const char* message;  // a part of it
    } cases[] = {
        {"Word 97", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 rest", "a.doc", ReadFailure::OldFormat,
         "save the document as .docx or .odt"},
        {"RTF", "{\\rtf1\\ansi hello}", "a.txt", ReadFailure::OldFormat, ".rtf"},
        {"named .doc", "plain text", "old.DOC", ReadFailure::OldFormat, ".doc documents"},
        {"damaged zip", "PK\x03\x04 this is no archive at all", "a.docx", ReadFailure::Damaged,
         "zip"},
        {"cut zip", tavrik::test::makeDocx("<w:p/>").substr(0, 100), "a.docx", ReadFailure::Damaged,
         "zip"},
        {"zip of something else", tavrik::test::makeZip({{"a.txt", "x"}}), "a.docx",
         ReadFailure::Damaged, "word/document.xml"},
        {"bad XML", tavrik::test::makeZip({{"word/document.xml", "<w:document><w:body>"}}),
         "a.docx", ReadFailure::Damaged, "word/document.xml is not well-formed XML"},
        {"undeclared prefix",
         tavrik::test::makeZip(
             {{"word/document.xml", "<w:document><w:body><w:p/></w:body></w:document>"}}),
         "a.docx", ReadFailure::Damaged, "word/document.xml is not well-formed XML"},
        {"bad odt XML",
         tavrik::test::makeZip({{"mimetype", "application/vnd.oasis.opendocument.text"},
                                {"content.xml", "<a><b></a>"}}),
         "a.odt", ReadFailure::Damaged, "content.xml"},
        {"zip bomb", tavrik::test::makeZip({{"word/document.xml", zeros}}), "a.docx",
         ReadFailure::TooLarge, "zip bomb"},
        // Read as it inflates, the part's markup goes wrong where the damage
        // is; the damage is what is reported.
        {"damaged member", damagedMember(), "a.docx", ReadFailure::Damaged,
         "word/document.xml cannot be unpacked"},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so that a kind or message from the case before cannot pass for
        // this one's.
        ReadError error;
        const auto document = read(c.bytes, c.file, error);
        EXPECT_FALSE(document) << c.name;
        EXPECT_EQ(error.kind, c.kind) << c.name;
        EXPECT_TRUE(error.message.contains(QString::fromUtf8(c.message)))
            << c.name << ": " << error.message.toStdString();
    }
}

// The same text as .txt, .docx and .odt reads the same.
TEST(Documents, SameTextInEveryFormat) {
    // The text collects what a format could lose: two spaces in a row, a space before a line
    // break, a leading tab, a no-break space, an empty line and letters outside ASCII. Its breaks
    // are CR LF already, so the result can be compared with the text itself.
    const QString text = QStringLiteral(
        "00:00:10 Первый  абзац «цитата» \r\n\t00:00:20 Второй\u00A0абзац (скобка…\r\n\r\nконец");
    ReadError error;
    // For the .docx and .odt the fixtures turn the text into markup and the reader has to undo it;
    // the .txt is the plain UTF-8 bytes.
    for (const auto& [bytes, name] : {std::pair{tavrik::test::docxOfText(text), "t.docx"},
                                      std::pair{tavrik::test::odtOfText(text), "t.odt"},
                                      std::pair{text.toStdString(), "t.txt"}}) {
        const auto document = read(bytes, name, error);
        ASSERT_TRUE(document) << name << ": " << error.message.toStdString();
        EXPECT_EQ(document->text, text) << name;
    }
}

// Runs with adjacent ones of one format joined: the same formatting however
// it was cut up.
std::vector<tavrik::files::FormatRun> joined(const std::vector<tavrik::files::FormatRun>& runs) {
    std::vector<tavrik::files::FormatRun> out;
    for (const auto& run : runs) {
        // Two runs are joined only when the second starts exactly where the first ends and the
        // formats are equal: bold at 0 of length 3 and bold at 3 of length 2 become bold at 0 of
        // length 5. The runs must come in order of offset, since only the last one kept is
        // compared.
        if (!out.empty() && out.back().offset + out.back().length == run.offset &&
            out.back().format == run.format) {
            out.back().length += run.length;
        } else {
            out.push_back(run);
        }
    }
    return out;
}

// Read in pieces, a document gives the same text and formats as read whole,
// in pieces of whole paragraphs. The documents are large enough to come in
// several pieces, with runs, line breaks and trailing breaks at their edges.
TEST(Documents, PiecesMakeTheWholeDocument) {
    std::string docx;
    std::string odt;
    std::string html = "<html><body>";
    QString text;
    for (int i = 0; i < 3000; ++i) {
        const std::string n = std::to_string(i);
        // Every seventh paragraph ends in a w:br, so that some pieces may have to end or begin
        // beside a break that is not a paragraph's.
        docx += "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>00:00:" + n +
                "</w:t></w:r><w:r><w:t xml:space=\"preserve\"> абзац  номер " + n + "</w:t></w:r>" +
                (i % 7 == 0 ? "<w:r><w:br/></w:r>" : "") + "</w:p>";
        odt += "<text:p><text:span text:style-name=\"B\">00:00:" + n +
               "</text:span> абзац<text:s text:c=\"2\"/>номер " + n + "</text:p>";
        // Line breaks at a paragraph's end, and bold that takes one in.
        html += i % 5 == 0   ? "<pre><b>00:00:" + n + " абзац\n</b></pre>"
                : i % 5 == 1 ? "<p><b>00:00:" + n + "</b> абзац<br></p>"
                             : "<p><b>00:00:" + n + "</b> абзац номер " + n + "</p>";
        // arg replaces both %1 marks with the same number. Each line ends in CR LF, so the plain
        // text also closes with a break.
        text += QStringLiteral("00:00:%1 абзац номер %1\r\n").arg(i);
    }
    docx += "<w:p/><w:p/>";  // empty paragraphs at the end are lines of the text
    // The page ends in two br elements and an empty paragraph, so trailing breaks are tested where
    // the last piece closes.
    html += "<p>конец<br><br></p><p></p></body></html>";
    const std::string odtStyles =
        "<style:style style:name=\"B\" style:family=\"text\">"
        "<style:text-properties fo:font-weight=\"bold\"/></style:style>";
    for (const auto& [bytes, name] :
         {std::pair{tavrik::test::makeDocx(docx), "p.docx"},
          std::pair{tavrik::test::makeOdt(odt, odtStyles), "p.odt"}, std::pair{html, "p.html"},
          std::pair{text.toStdString(), "p.txt"}}) {
        ReadError error;
        // Reading the whole document at once gives the measure for the pieces; the pieces are
        // compared with it, not with a text written out here.
        const auto whole = read(bytes, name, error);
        ASSERT_TRUE(whole) << name << ": " << error.message.toStdString();
        std::vector<tavrik::files::TextPiece> pieces;
        tavrik::files::ReadOptions options;
        // Setting `pieces` is what switches the reader to handing out pieces. The lambda keeps a
        // reference to the vector, which therefore has to outlive the call below, and moves each
        // piece out of the reader's hands.
        options.pieces = [&pieces](tavrik::files::TextPiece&& piece) {
            pieces.push_back(std::move(piece));
        };
        const auto inPieces = tavrik::files::readDocumentBytes(bytes, name, options, error);
        ASSERT_TRUE(inPieces) << name << ": " << error.message.toStdString();
        // The text and runs went to the callback, so the returned document holds neither; a caller
        // must not look for them in both places.
        EXPECT_TRUE(inPieces->text.isEmpty() && inPieces->runs.empty()) << name;
        QString pieced;
        std::vector<tavrik::files::FormatRun> runs;
        for (const auto& piece : pieces) {
            // The break between two pieces belongs to the later one: "a" and "\r\nb" join to
            // "a\r\nb" with nothing added. The first piece has none before it and is not checked.
            if (!pieced.isEmpty()) {
                EXPECT_TRUE(piece.text.startsWith(QStringLiteral("\r\n"))) << name;
            }
            for (auto run : piece.runs) {
                // A run's offset counts from the start of its own piece, and the run must be
                // non-empty and end within that piece, so formatting that crosses an edge has to
                // be split there.
                EXPECT_TRUE(run.length > 0 && run.offset + run.length <= piece.text.size()) << name;
                // Moves the run to its place in the whole text: after 1000 characters of earlier
                // pieces, offset 2 becomes 1002. This has to come before the piece's text is
                // appended below, or the shift would include the piece itself.
                run.offset += pieced.size();
                runs.push_back(run);
            }
            pieced += piece.text;
        }
        EXPECT_EQ(pieced, whole->text) << name;
        // A run split at a piece's edge arrives as two, so both sides are joined first and only
        // the formatting itself is compared.
        EXPECT_EQ(joined(runs), joined(whole->runs)) << name;
        // The plain text has no formats and is not required to arrive in more than one piece. For
        // the others these checks keep the test meaningful: with a single piece or no runs, the
        // comparisons above would pass without trying an edge. The string_view makes this a
        // comparison of characters, not of pointers.
        if (std::string_view(name) != "p.txt") {
            EXPECT_GT(pieces.size(), 1u) << name;
            EXPECT_FALSE(runs.empty()) << name;
        }
    }
}

}  // namespace
