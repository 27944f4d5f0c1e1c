/*
 * Turns a file, or bytes already in memory, into a Document. Reading by name loads the bytes and
 * ends in readDocumentBytes(), which asks detectKind() what they are and passes them to the
 * archive, HTML or subtitle reader, or decodes them here as plain text. A failure at one step ends
 * the reading with nullopt and its cause in `error`.
 */
#include "Document.h"

#include <QFile>

#include "FileReader.h"
#include "FileTypes.h"
#include "OfficeReaders.h"
#include "SubtitleReader.h"
#include "ZipArchive.h"

namespace tavrik::files {

namespace {

// `ending` has to be lower case: only the ASCII letters of `name` are folded, so "A.DOC" ends with
// ".doc".
bool endsWith(std::string_view name, std::string_view ending) {
    if (name.size() < ending.size()) {
        return false;
    }
    const std::string_view tail = name.substr(name.size() - ending.size());
    for (std::size_t i = 0; i < tail.size(); ++i) {
        const char c = tail[i];
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != ending[i]) {
            return false;
        }
    }
    return true;
}

// The first bytes after a byte-order mark and white space, lower case.
std::string head(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    while (!bytes.empty() && (bytes.front() == ' ' || bytes.front() == '\t' ||
                              bytes.front() == '\r' || bytes.front() == '\n')) {
        bytes.remove_prefix(1);
    }
    // Sixteen bytes cover the longest start looked for, "<!doctype html" with its 14, and spare a
    // lower-case copy of the whole file.
    std::string start(bytes.substr(0, 16));
    for (char& c : start) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return start;
}

// The second signature is the end record, with which an archive without members begins.
bool isZip(std::string_view bytes) {
    return bytes.starts_with("PK\x03\x04") || bytes.starts_with("PK\x05\x06");
}

std::optional<Document> readZipDocument(std::string_view bytes, std::string_view name,
                                        const ReadOptions& options, ReadError& error) {
    const auto zip = ZipArchive::open(bytes, error);
    if (!zip) {
        return std::nullopt;
    }
    // Either member is enough, since the relationships may name another main part than
    // word/document.xml. An archive that holds a mimetype as well is still read as .docx.
    if (zip->contains("word/document.xml") || zip->contains("_rels/.rels")) {
        return readDocx(*zip, name, options, error);
    }
    if (zip->contains("mimetype")) {
        const auto mimetype = zip->read("mimetype", error);
        if (!mimetype) {
            return std::nullopt;
        }
        if (isOdtMimetype(*mimetype)) {
            return readOdt(*zip, options, error);
        }
    }
    // Reached without a sign of either format, or with a mimetype that is not an OpenDocument
    // text's; the name only picks the message.
    error = {ReadFailure::Damaged,
             fileTypeOf(name) == FileType::Odt
                 ? QStringLiteral("not an OpenDocument text (no text mimetype)")
                 : QStringLiteral("not a Word document (the archive has no word/document.xml)")};
    return std::nullopt;
}

}  // namespace

// The first match wins, so the order of the tests matters. Signatures of the old formats come
// before the name: a .doc renamed to .docx is refused with advice on what to do, where its name
// would have sent it to the archive reader.
std::optional<DocumentKind> detectKind(std::string_view bytes, std::string_view name,
                                       ReadError& error) {
    const auto oldFormat = [&error](const char* format) {
        error = {ReadFailure::OldFormat,
                 QStringLiteral("%1 documents cannot be read; save the document as .docx or .odt")
                     .arg(QLatin1String(format))};
        return std::nullopt;
    };
    if (bytes.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        // A password-protected .docx is an OLE compound file too, whose
        // directory names its stream "EncryptedPackage" (in UTF-16 LE).
        static constexpr char16_t kEncrypted[] = u"EncryptedPackage";
        std::string name16;
        // The view ends before the array's terminating zero, so 16 letters become 32 bytes: 'E',
        // 0, 'n', 0 and so on.
        for (const char16_t c : std::u16string_view(kEncrypted)) {
            name16 += static_cast<char>(c);
            name16 += '\0';
        }
        if (bytes.find(name16) != std::string_view::npos) {
            error = {ReadFailure::Encrypted,
                     QStringLiteral("the document is password-protected; remove the password in "
                                    "its word processor, save it and read it again")};
            return std::nullopt;
        }
        return oldFormat(".doc");
    }
    if (bytes.starts_with("{\\rtf")) {
        return oldFormat(".rtf");
    }
    const std::optional<FileType> named = fileTypeOf(name);
    // A name ending in .docx is enough without the signature, so that broken content is tried as
    // an archive and not shown as text.
    if (isZip(bytes) || named == FileType::Docx) {
        return DocumentKind::Docx;  // or .odt: the archive's content tells them apart
    }
    if (named == FileType::Odt) {
        return DocumentKind::Odt;
    }
    const std::string start = head(bytes);
    if (named == FileType::Html || start.starts_with("<!doctype html") ||
        start.starts_with("<html")) {
        return DocumentKind::Html;
    }
    if (named == FileType::Subtitles || bytes.starts_with("WEBVTT") ||
        bytes.starts_with("\xEF\xBB\xBFWEBVTT")) {
        return DocumentKind::Subtitles;
    }
    // The old endings come after the content tests, so an HTML page saved as .doc has already been
    // taken as HTML.
    if (endsWith(name, ".doc")) {
        return oldFormat(".doc");
    }
    if (endsWith(name, ".rtf")) {
        return oldFormat(".rtf");
    }
    return DocumentKind::Text;
}

std::optional<Document> readDocumentBytes(std::string_view bytes, std::string_view name,
                                          const ReadOptions& options, ReadError& error) {
    const auto kind = detectKind(bytes, name, error);
    if (!kind) {
        return std::nullopt;
    }
    switch (*kind) {
        case DocumentKind::Docx:
        case DocumentKind::Odt:
            return readZipDocument(bytes, name, options, error);
        case DocumentKind::Html:
            return readHtml(bytes, name, options, error);
        case DocumentKind::Subtitles:
            return readSubtitles(bytes, name, options, error);
        case DocumentKind::Text:
            break;
    }
    Document document;
    DecodeReport report;
    std::string storage;
    const auto text = decodeText(bytes, options.encoding, storage, report);
    if (!text) {
        error = {ReadFailure::NotUtf8, QStringLiteral("not valid UTF-8")};
        return std::nullopt;
    }
    document.text = QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size()));
    // Even an empty text is handed over, as one piece without runs. clear() then gives the
    // moved-from string a definite state, so the Document returned holds no text.
    if (options.pieces) {
        options.pieces({std::move(document.text), {}});
        document.text.clear();
    }
    document.encoding = report.encoding;
    if (report.hasWarning()) {
        document.warnings.append(QString::fromStdString(warningMessage(name, report)));
    }
    return document;
}

namespace {

ReadFailure readFailure(FileContent::Failure failure) {
    switch (failure) {
        case FileContent::Failure::Changed:
            return ReadFailure::Changed;
        case FileContent::Failure::NotRegular:
            return ReadFailure::NotAFile;
        case FileContent::Failure::TooLarge:
            return ReadFailure::TooLargeFile;
        case FileContent::Failure::Cancelled:
            return ReadFailure::Cancelled;
        // Both share the general kind; for System the message still carries the cause.
        case FileContent::Failure::None:
        case FileContent::Failure::System:
            break;
    }
    return ReadFailure::CannotRead;
}

}  // namespace

// `displayName` also goes to detectKind(), so its ending helps to choose the format, while
// `nativeName` only opens the file. `content` owns the bytes the readers view and has to live
// until they return.
std::optional<Document> readDocument(const std::string& nativeName, std::string_view displayName,
                                     const ReadOptions& options, ReadError& error) {
    FileContent content;
    QString message;
    if (!content.read(nativeName, message, options.limits)) {
        error = {readFailure(content.failure()), message};
        return std::nullopt;
    }
    return readDocumentBytes(content.bytes(), displayName, options, error);
}

std::optional<Document> readDocument(const QString& path, const ReadOptions& options,
                                     ReadError& error) {
    const std::string name = nativeFileName(path);
    return readDocument(name, name, options, error);
}

}  // namespace tavrik::files
