/*
 * Helpers for tests that work on files and zip packages held in memory: they read and write files,
 * unpack a package with libzip, and read it as a document through the program's own reader.
 * packageMembers is the base for looking up one member and for checking that a save touched a
 * single member. Failures to open or read come back as an empty list or a marker text, which the
 * comparison in the calling test then shows.
 */
#include "PackageFiles.h"

#include <zip.h>

#include <QFile>
#include <QTest>
#include <string_view>

#include "Document.h"

namespace tavrik::test {

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

std::vector<PackageMember> packageMembers(const QByteArray& package) {
    std::vector<PackageMember> out;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller: libzip reads from package itself, which must live
    // until the archive is closed.
    zip_source_t* source = zip_source_buffer_create(
        package.constData(), static_cast<zip_uint64_t>(package.size()), 0, &error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive == nullptr) {
        // The source passes to the archive only when opening succeeds; after a failure it is still
        // ours to free.
        zip_source_free(source);
        return out;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
        QByteArray bytes(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (stat.size > 0) {
            zip_fread(file, bytes.data(), stat.size);
        }
        zip_fclose(file);
        // The last field tells whether the member is stored without compression.
        out.push_back({QByteArray(stat.name), bytes, stat.comp_method == ZIP_CM_STORE});
    }
    zip_close(archive);
    return out;
}

// A missing member and an empty one both give empty bytes; use packageMembers to tell them apart.
QByteArray packageMember(const QByteArray& package, const char* name) {
    for (const PackageMember& member : packageMembers(package)) {
        if (member.name == name) {
            return member.bytes;
        }
    }
    return {};
}

void compareUnchangedMembers(const QByteArray& original, const QByteArray& saved,
                             const char* changed) {
    const auto before = packageMembers(original);
    const auto after = packageMembers(saved);
    // Has to come first: a failed QCOMPARE returns from here, so the loop never indexes past the
    // end of after.
    QCOMPARE(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        QCOMPARE(after[i].name, before[i].name);
        // The changed member is exempt only in its bytes. Its name and its place in the order must
        // still match.
        if (before[i].name != changed) {
            QVERIFY2(after[i].bytes == before[i].bytes, before[i].name.constData());
        }
    }
}

ReadPackage readPackage(const QByteArray& package, const char* name) {
    files::ReadError error;
    const auto document = files::readDocumentBytes(
        std::string_view(package.constData(), std::size_t(package.size())), name, {}, error);
    if (!document) {
        return {QStringLiteral("<unreadable: %1>").arg(error.message), {}};
    }
    ReadPackage out;
    // The runs' offsets refer to the text with its original breaks, so bold is cut out before CR
    // LF is shortened to LF below. Done after that, each earlier break would shift the pieces by
    // one.
    for (const auto& run : document->runs) {
        if (run.format.bold) {
            out.bold += document->text.mid(run.offset, run.length);
        }
    }
    out.text = document->text;
    out.text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return out;
}

// Replaces the first occurrence and leaves later ones. A text without from ends the test program,
// so that a test cannot go on with an edit that did not happen.
QString replacedOnce(QString text, const QString& from, const QString& to) {
    const qsizetype at = text.indexOf(from);
    if (at < 0) {
        qFatal("no %s in the text", qPrintable(from));
    }
    return text.replace(at, from.size(), to);
}

}  // namespace tavrik::test
