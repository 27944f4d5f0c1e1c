// Small .docx, .odt and zip fixtures built in the tests from their XML, so no
// binary files of unknown origin are needed.
#pragma once

#include <zip.h>

#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <string>
#include <utility>
#include <vector>

namespace tavrik::test {

// A zip archive of the members, in order; `stored` members are not
// compressed (an OpenDocument's mimetype must be stored first).
inline std::string makeZip(const std::vector<std::pair<std::string, std::string>>& members,
                           const std::vector<std::string>& stored = {}) {
    // The file's only job is to reserve a unique path. It is deleted when `file` goes out of
    // scope, so it has to live until the finished archive has been read back at the end. Each
    // failure on the way returns an empty string, which the caller's reader then sees as a
    // document of no bytes.
    QTemporaryFile file;
    if (!file.open()) {
        return {};
    }
    const std::string path = file.fileName().toStdString();
    file.close();
    int error = 0;
    // ZIP_TRUNCATE drops whatever the path already holds, here the empty file just created, so
    // libzip starts from an empty archive.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        return {};
    }
    for (const auto& [name, content] : members) {
        // The last argument, 0, leaves the bytes with the caller: libzip keeps a pointer and reads
        // them only in zip_close, so `members` must stay unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
        if (std::find(stored.begin(), stored.end(), name) != stored.end()) {
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        }
    }
    // The members are compressed and written here, not in the loop, so this is where a failed
    // write shows.
    if (zip_close(archive) != 0) {
        return {};
    }
    // A second file object opens the path anew, because libzip wrote the archive through its own
    // handle.
    QFile result(QString::fromStdString(path));
    if (!result.open(QIODevice::ReadOnly)) {
        return {};
    }
    return result.readAll().toStdString();
}

// A .docx whose body is `body` (WordprocessingML inside <w:body>), with
// word/styles.xml holding `styles` inside <w:styles> when it is not empty.
inline std::string makeDocx(const std::string& body, const std::string& styles = {}) {
    // `body` goes in as it is, so text in it must be escaped beforehand. Only the prefixes w and r
    // are bound here; markup with another prefix has to declare it itself, as the m:oMath case of
    // the tests does.
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<w:body>" +
        body + "<w:sectPr/></w:body></w:document>";
    const std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
    // These two parts are all that a document without styles holds. No relationships part is
    // written, so the main part has to be found by its name.
    std::vector<std::pair<std::string, std::string>> members = {{"[Content_Types].xml", types},
                                                                {"word/document.xml", document}};
    // `styles` is not checked either: a cut tag such as "<w:style" gives a part that is not
    // well-formed, which the tests use for the damaged case.
    if (!styles.empty()) {
        members.emplace_back(
            "word/styles.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<w:styles "
            "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" +
                styles + "</w:styles>");
    }
    return makeZip(members);
}

// An .odt whose office:text holds `body`; `styles` goes into
// office:automatic-styles, `fonts` into office:font-face-decls, and
// `stylesXml`, when not empty, into the office:document-styles of styles.xml.
inline std::string makeOdt(const std::string& body, const std::string& styles = {},
                           const std::string& fonts = {}, const std::string& stylesXml = {}) {
    // The root binds each prefix that the fixtures' bodies, styles and fonts may use. The three
    // strings are inserted unescaped into the places OpenDocument sets for them: font faces first,
    // then automatic styles, then the text.
    const std::string content =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
        "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
        "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" office:version=\"1.3\">"
        "<office:font-face-decls>" +
        fonts + "</office:font-face-decls><office:automatic-styles>" + styles +
        "</office:automatic-styles><office:body><office:text>" + body +
        "</office:text></office:body></office:document-content>";
    // makeZip keeps this order, so the mimetype, stored without compression, is the archive's
    // first member.
    std::vector<std::pair<std::string, std::string>> members = {
        {"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", content}};
    if (!stylesXml.empty()) {
        members.emplace_back(
            "styles.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles "
            "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
            "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
            "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
            "office:version=\"1.3\">" +
                stylesXml + "</office:document-styles>");
    }
    return makeZip(members, {"mimetype"});
}

// XML character data with &, < and > escaped.
inline std::string escapeXml(const std::string& text) {
    // Going byte by byte is enough for UTF-8, as the bytes of a multi-byte character are all 0x80
    // or above and cannot equal the three ASCII signs. Quotes stay as they are, so the result
    // suits element text, not attribute values.
    std::string out;
    for (const char c : text) {
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else {
            out += c;
        }
    }
    return out;
}

// The same text as a .docx and as an .odt: one paragraph per CR LF line,
// tabs as tabs, every space kept.
inline std::string docxOfText(const QString& text) {
    // The split keeps empty pieces, so "a\r\n\r\nb" gives three paragraphs, the middle one with an
    // empty w:t.
    std::string body;
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        body += "<w:p><w:r>";
        const QStringList pieces = line.split(u'\t');
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            // A tab goes before each piece but the first: "\tx" becomes an empty w:t, a w:tab and
            // then a w:t with "x".
            if (i > 0) {
                body += "<w:tab/>";
            }
            body += "<w:t xml:space=\"preserve\">" + escapeXml(pieces[i].toStdString()) + "</w:t>";
        }
        body += "</w:r></w:p>";
    }
    return makeDocx(body);
}

// OpenDocument collapses runs of white space in a paragraph, so spaces and tabs must be written as
// elements, which is why this walks characters where docxOfText can copy whole pieces.
inline std::string odtOfText(const QString& text) {
    std::string body;
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        body += "<text:p>";
        for (const QChar c : line) {
            if (c == u' ') {
                body += "<text:s/>";  // every space exact
            } else if (c == u'\t') {
                body += "<text:tab/>";
            } else {
                // Each QChar is converted to UTF-8 by itself, so the text has to keep to
                // characters of one UTF-16 unit.
                body += escapeXml(QString(c).toStdString());
            }
        }
        body += "</text:p>";
    }
    return makeOdt(body);
}

}  // namespace tavrik::test
