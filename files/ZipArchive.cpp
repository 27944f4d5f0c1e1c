/*
 * Gives access to the members of a zip held in memory through libzip, and bounds how much a member
 * may unpack. open() wraps the caller's bytes in a libzip source and an archive; after that, every
 * method looks a member up by name in that archive. read() collects what inflate() delivers, so
 * both obey the same limit and report the same errors. The limit is derived from the member's
 * packed size and tested twice: against the declared size before unpacking, and against the
 * running total as chunks arrive.
 */
#include "ZipArchive.h"

#include <zip.h>

#include <algorithm>
#include <vector>

namespace tavrik::files {

namespace {

// Small members compress far better than 200 to 1 without being bombs (an
// empty part of a few kilobytes of repeated markup); the ratio counts above
// this size.
constexpr std::int64_t kRatioFrom = std::int64_t{1} << 20;
constexpr std::size_t kChunk = std::size_t{1} << 16;

std::int64_t packedSize(const zip_stat_t& stat) {
    return static_cast<std::int64_t>((stat.valid & ZIP_STAT_COMP_SIZE) != 0 ? stat.comp_size : 0);
}

// How far a member may inflate.
std::int64_t inflationLimit(const zip_stat_t& stat) {
    // The smaller of the absolute cap and the ratio cap applies, but never less than kRatioFrom. A
    // member without a recorded packed size counts as 0 bytes, so its ratio cap is 0 and its limit
    // becomes 1,048,576 bytes.
    return std::max(std::min(kMaxInflatedBytes, packedSize(stat) * kMaxInflationRatio), kRatioFrom);
}

}  // namespace

std::unique_ptr<ZipArchive> ZipArchive::open(std::string_view bytes, ReadError& error) {
    zip_error_t zipError;
    zip_error_init(&zipError);
    // The 0 tells libzip not to free the buffer; it stays the caller's, and libzip reads from it
    // for as long as the archive is open.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &zipError);
    zip* archive =
        source == nullptr ? nullptr : zip_open_from_source(source, ZIP_RDONLY, &zipError);
    if (archive == nullptr) {
        // zip_open_from_source() takes over the source only when it succeeds, so after a failure
        // it must still be freed here.
        if (source != nullptr) {
            zip_source_free(source);
        }
        // The message is built before zip_error_fini(), which may release the text it is made
        // from.
        error = {ReadFailure::Damaged, QStringLiteral("not a readable zip archive (%1)")
                                           .arg(QString::fromUtf8(zip_error_strerror(&zipError)))};
        zip_error_fini(&zipError);
        return nullptr;
    }
    zip_error_fini(&zipError);
    return std::unique_ptr<ZipArchive>(new ZipArchive(archive));
}

ZipArchive::~ZipArchive() {
    // Closes the archive without writing anything back and releases the source it took over in
    // open().
    zip_discard(archive_);
}

bool ZipArchive::contains(const char* name) const {
    return zip_name_locate(archive_, name, 0) >= 0;
}

std::int64_t ZipArchive::inflatedSize(const char* name) const {
    zip_stat_t stat;
    if (zip_stat(archive_, name, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
        return 0;
    }
    const auto size = static_cast<std::int64_t>(stat.size);
    return size <= inflationLimit(stat) ? size : 0;
}

std::optional<std::string> ZipArchive::read(const char* name, ReadError& error) const {
    std::string bytes;
    // Within the limits, the declared size saves copying the bytes over as
    // they grow; it is not trusted beyond that.
    bytes.reserve(static_cast<std::size_t>(inflatedSize(name)));
    if (!inflate(
            name, [&bytes](std::string_view chunk) { bytes += chunk; }, error)) {
        // Some chunks may already have been appended when unpacking fails; returning nullopt drops
        // them, so a caller gets the complete member or nothing.
        return std::nullopt;
    }
    return bytes;
}

bool ZipArchive::inflate(const char* name, const std::function<void(std::string_view)>& take,
                         ReadError& error) const {
    const zip_int64_t index = zip_name_locate(archive_, name, 0);
    zip_stat_t stat;
    if (index < 0 || zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0) {
        error = {ReadFailure::Damaged, QStringLiteral("the archive has no %1").arg(name)};
        return false;
    }
    const auto packed = packedSize(stat);
    const std::int64_t limit = inflationLimit(stat);
    const auto tooLarge = [&] {
        error = {ReadFailure::TooLarge,
                 QStringLiteral("%1 inflates past %2 bytes from %3 (a zip bomb?)")
                     .arg(name)
                     .arg(limit)
                     .arg(packed)};
    };
    // A declared size over the limit is refused before anything is unpacked. A header without a
    // size passes on to the loop, which counts for itself.
    if ((stat.valid & ZIP_STAT_SIZE) != 0 && static_cast<std::int64_t>(stat.size) > limit) {
        tooLarge();
        return false;
    }
    zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
    if (file == nullptr) {
        error = {ReadFailure::Damaged, QStringLiteral("%1 cannot be unpacked (%2)")
                                           .arg(name, QString::fromUtf8(zip_strerror(archive_)))};
        return false;
    }
    // The declared size is not trusted: inflating stops at the limit.
    std::vector<char> chunk(kChunk);
    std::int64_t total = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(file, chunk.data(), kChunk);
        if (got < 0) {
            // The error object belongs to the open file, so its text is copied out before
            // zip_fclose().
            error = {
                ReadFailure::Damaged,
                QStringLiteral("%1 cannot be unpacked (%2)")
                    .arg(name, QString::fromUtf8(zip_error_strerror(zip_file_get_error(file))))};
            zip_fclose(file);
            return false;
        }
        total += got;
        // Tested before the chunk is handed on, so `take` gets at most `limit` bytes in all. With
        // a limit of 1,048,576, sixteen full chunks of 65,536 bytes just fit, and one byte more
        // fails.
        if (total > limit) {
            zip_fclose(file);
            tooLarge();
            return false;
        }
        if (got == 0) {
            break;
        }
        take(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
    }
    zip_fclose(file);
    return true;
}

}  // namespace tavrik::files
