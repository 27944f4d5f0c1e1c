/*
 * Carries an edit of a document's text into its package while leaving untouched markup byte for
 * byte. A part's XML is read out of the package, the edited body is separated from the notes after
 * it, and the changes are applied as byte-range splices. The new package is then read back and its
 * text compared with the edit, so a mismatch throws PatchError instead of returning a result.
 */
#include "XmlPatcher.h"

#include "Document.h"
#include "PackageZip.h"
#include "ZipArchive.h"

namespace tavrik::documents {

namespace {

// The reader's text in the editor's terms: paragraphs and line breaks '\n'.
QString readBack(const QByteArray& package, const char* name) {
    files::ReadOptions options;
    options.formats = false;
    files::ReadError error;
    const auto document = files::readDocumentBytes(
        std::string_view(package.constData(), std::size_t(package.size())), name, options, error);
    if (!document) {
        return QStringLiteral("\uFFFF");  // matches no editor's text
    }
    QString text = document->text;
    // The comparison is exact, so a CRLF left here would make an otherwise correct patch fail.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

}  // namespace

std::optional<QByteArray> spliced(const QByteArray& xml, std::vector<Splice> splices,
                                  bool skipOverlaps) {
    // Stable, because splices at one offset are written in the order given: on "abcdef", {1,3,"X"}
    // then {3,3,"Y"} gives "aXYdef".
    std::stable_sort(splices.begin(), splices.end(),
                     [](const Splice& a, const Splice& b) { return a.from < b.from; });
    QByteArray out;
    out.reserve(xml.size() + 1024);
    qsizetype at = 0;
    for (const Splice& s : splices) {
        // `at` is the source offset where the last written splice ended, so starting exactly there
        // is no overlap.
        if (s.from < at) {
            if (skipOverlaps) {
                continue;
            }
            return std::nullopt;
        }
        out += QByteArrayView(xml).sliced(at, s.from - at);
        out += s.with;
        at = s.to;
    }
    out += QByteArrayView(xml).sliced(at);
    return out;
}

QByteArray escaped(QStringView text, EscapeRules rules) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'&') {
            out += QStringLiteral("&amp;");
        } else if (u == u'<') {
            out += QStringLiteral("&lt;");
        } else if (u == u'>') {
            out += QStringLiteral("&gt;");
        } else if (u == u'"') {
            // Replaced even in character data, so one result also fits a double-quoted attribute
            // value.
            out += QStringLiteral("&quot;");
        } else if ((u >= 0x20 || (u == u'\t' && rules.keepTabs)) && u != 0xFFFE && u != 0xFFFF &&
                   (u != 0xFFFC || !rules.dropObjectMarks)) {
            out += c;
        }
    }
    return out.toUtf8();
}

QByteArray qualified(const QByteArray& prefix, const char* local) {
    return prefix.isEmpty() ? QByteArray(local) : prefix + ':' + local;
}

QByteArray reopened(QByteArray tag, bool selfClosing, std::initializer_list<QByteArrayView> names) {
    if (selfClosing) {
        tag.chop(2);
        tag += '>';
    }
    for (const QByteArrayView name : names) {
        // The leading space stops "id" from matching the tail of "xml:id".
        const qsizetype at = tag.indexOf(' ' + name.toByteArray() + "=\"");
        if (at >= 0) {
            // The 3 covers the space, '=' and opening quote: in <p a="1"> the match is at 2, the
            // search starts at 6, and bytes 2 to 7 go, leaving <p>.
            const qsizetype end = tag.indexOf('"', at + name.size() + 3);
            tag.remove(at, end + 1 - at);
        }
    }
    return tag;
}

QByteArray packagePart(const QByteArray& package, const char* part) {
    files::ReadError error;
    const std::string_view bytes(package.constData(), std::size_t(package.size()));
    const auto zip = files::ZipArchive::open(bytes, error);
    const auto member = zip ? zip->read(part, error) : std::nullopt;
    if (!member) {
        throw PatchError(QStringLiteral("документ не прочитать (%1)").arg(error.message));
    }
    return QByteArray::fromStdString(*member);
}

QString editedBody(const QString& body, const QString& opened, const QString& edited,
                   bool matches) {
    // With body "ab" and opened "ab\nn" the notes are "\nn", so edited "aXb\nn" yields "aXb".
    const QString notes = opened.mid(body.size());
    if (!matches || !opened.startsWith(body) || (!notes.isEmpty() && !notes.startsWith(u'\n'))) {
        // The file changed since, or its markup holds text the model reads
        // otherwise than the reader did.
        throw PatchError(QStringLiteral("текст документа не удалось сопоставить с его разметкой"));
    }
    if (!edited.endsWith(notes)) {
        throw PatchError(QStringLiteral("правки в сносках Tavrik в документ не переносит"));
    }
    return edited.chopped(notes.size());
}

QByteArray patchedPackage(const QByteArray& package, const char* part, const QByteArray& xml,
                          const QString& edited, const char* name) {
    QByteArray result = replacePackageMember(package, part, xml);
    // `edited` is the whole text, notes included, not just the body.
    if (readBack(result, name) != edited) {
        throw PatchError(QStringLiteral("правки не удалось перенести в документ в точности"));
    }
    return result;
}

}  // namespace tavrik::documents
