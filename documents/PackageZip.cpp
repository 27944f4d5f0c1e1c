#include "PackageZip.h"

#include <zip.h>

#include <QString>
#include <memory>

#include "DocumentWriter.h"

namespace tavrik::documents {

namespace {

struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

struct SourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

[[noreturn]] void zipFailed(const char* what, zip_error_t* error) {
    throw SaveError(
        QStringLiteral("не удалось пересобрать документ (%1: %2)")
            .arg(QString::fromLatin1(what), QString::fromUtf8(zip_error_strerror(error))));
}

}  // namespace

QByteArray replacePackageMember(const QByteArray& package, const char* name,
                                const QByteArray& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The source reads the package in place and takes the rebuilt archive
    // into buffers of its own.
    std::unique_ptr<zip_source_t, SourceFree> buffer(zip_source_buffer_create(
        package.constData(), static_cast<zip_uint64_t>(package.size()), 0, &error));
    if (!buffer) {
        zipFailed("buffer", &error);
    }
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open_from_source(buffer.get(), 0, &error));
    if (!archive) {
        zipFailed("open", &error);
    }
    zip_source_keep(buffer.get());  // the archive takes a reference; we keep ours to read it back

    // Written over an unchanged beginning, libzip 1.7 clones the source's
    // buffer and then frees the caller's bytes with it (an invalid free).
    // The first member marked changed (its own time set again) makes it
    // write the whole archive anew; its bytes and method stay as they were.
    zip_stat_t first;
    zip_stat_init(&first);
    if (zip_stat_index(archive.get(), 0, 0, &first) < 0 ||
        zip_file_set_mtime(archive.get(), 0, first.mtime, 0) < 0) {
        zipFailed("first", zip_get_error(archive.get()));
    }

    const zip_int64_t index = zip_name_locate(archive.get(), name, 0);
    if (index < 0) {
        zipFailed(name, zip_get_error(archive.get()));
    }
    // The bytes live until zip_close() below has read them.
    zip_source_t* member = zip_source_buffer(archive.get(), bytes.constData(),
                                             static_cast<zip_uint64_t>(bytes.size()), 0);
    if (member == nullptr) {
        zipFailed(name, zip_get_error(archive.get()));
    }
    if (zip_file_replace(archive.get(), static_cast<zip_uint64_t>(index), member, 0) < 0) {
        zip_source_free(member);
        zipFailed(name, zip_get_error(archive.get()));
    }
    if (zip_close(archive.get()) < 0) {
        zipFailed("close", zip_get_error(archive.get()));
    }
    (void)archive.release();  // closed: freed by zip_close

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(buffer.get(), &stat) < 0 || zip_source_open(buffer.get()) < 0) {
        zipFailed("read", zip_source_error(buffer.get()));
    }
    QByteArray out(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
    const zip_int64_t read =
        zip_source_read(buffer.get(), out.data(), static_cast<zip_uint64_t>(out.size()));
    zip_source_close(buffer.get());
    if (read != static_cast<zip_int64_t>(out.size())) {
        zipFailed("read", zip_source_error(buffer.get()));
    }
    return out;
}

}  // namespace tavrik::documents
