#include "FileReader.h"

#include "MappingGuard.h"
#include "Utf8Prefix.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "tavrik/memory.h"

namespace tavrik::files {

namespace {

constexpr std::size_t kChunk = std::size_t{1} << 20;
constexpr std::size_t kMapAtLeast = std::size_t{4} << 20;

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes a descriptor when it goes.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Hands the descriptor over: it is no longer closed here.
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

// read() that retries when a signal interrupts it.
ssize_t readSome(int fd, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

std::size_t halfTheMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) {
        return SIZE_MAX;
    }
    return static_cast<std::size_t>(pages) / 2 * static_cast<std::size_t>(pageSize);
}

// What a thread reading along a check reads or maps in at a time: small
// enough for the check to follow closely behind, since it waits for the
// first piece before it starts and goes over the last one after the reading
// has ended (on 100 MB, 1 MiB pieces measured 3 ms faster than 4 MiB).
constexpr std::size_t kAlongPiece = std::size_t{1} << 20;

// Has the system map the pages of a piece of a file's mapping, the way a
// first touch of each would, in one call; reads a byte of each page where
// the system cannot (before Linux 5.14). A page past a shortened file's end
// raises SIGBUS there, which the mapping's guard turns into zeros.
void mapIn(const char* piece, std::size_t size) {
#if defined(MADV_POPULATE_READ)
    if (::madvise(const_cast<char*>(piece), size, MADV_POPULATE_READ) == 0) {
        return;
    }
#endif
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    for (std::size_t at = 0; at < size; at += page) {
        static_cast<void>(*static_cast<const volatile char*>(piece + at));
    }
}

QString changedError() {
    return QStringLiteral("the file changed while it was read");
}

}  // namespace

std::string nativeFileName(const QString& name) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(name.size()));
    const qsizetype n = name.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = name[i].unicode();
        const bool escapedByte =
            u >= 0xDC80 && u <= 0xDCFF && (i == 0 || !name[i - 1].isHighSurrogate());
        if (escapedByte) {
            bytes += QFile::encodeName(name.mid(start, i - start)).toStdString();
            bytes.push_back(static_cast<char>(u - 0xDC00));
            start = i + 1;
        }
    }
    bytes += QFile::encodeName(name.mid(start)).toStdString();
    return bytes;
}

QString argumentFromBytes(std::string_view bytes) {
    QString name;
    std::size_t start = 0;
    std::size_t i = 0;
    // Valid stretches are decoded as UTF-8, each invalid byte escaped alone.
    const auto* const first = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const last = first + bytes.size();
    while (i < bytes.size()) {
        const std::size_t length = detail::sequenceLength(first + i, last);
        if (length > 0) {
            i += length;
            continue;
        }
        name += QString::fromUtf8(bytes.data() + start, static_cast<qsizetype>(i - start));
        name += QChar(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[i])));
        start = ++i;
    }
    name += QString::fromUtf8(bytes.data() + start, static_cast<qsizetype>(i - start));
    return name;
}

void FileContent::Release::operator()(char* p) const {
    switch (from) {
        case From::File:
            ::munmap(p, size);
            break;
        case From::Large:
            freeLarge(p, size);
            break;
        case From::Heap:
            delete[] p;
            break;
    }
}

FileContent::Buffer FileContent::allocate(std::size_t size) {
    if (size >= kMapAtLeast) {
        return Buffer(static_cast<char*>(allocateLarge(size)), Release{Release::From::Large, size});
    }
    return Buffer(new char[size], Release{});
}

FileContent::~FileContent() {
    clear();
}

void FileContent::clear() {
    if (reader_.joinable()) {
        reader_.join();
    }
    data_.reset();
    size_ = 0;
    guard_.reset();
    if (mappedFile_ >= 0) {
        ::close(mappedFile_);
        mappedFile_ = -1;
    }
}

bool FileContent::read(const std::string& name, QString& error) {
    return open(name, Way::Read, error);
}

bool FileContent::map(const std::string& name, QString& error) {
    return open(name, Way::Map, error);
}

bool FileContent::readOrMap(const std::string& name, QString& error) {
    return open(name, Way::MapLarge, error);
}

bool FileContent::open(const std::string& name, Way way, QString& error, std::size_t along,
                       std::function<void(std::size_t)> arrived) {
    clear();
    changed_ = false;
    if (name == "-") {
        return readStream(STDIN_FILENO, error);
    }
    if (name.empty()) {
        error = QStringLiteral("empty file name");
        return false;
    }
    Descriptor file(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        error = systemError(errno);
        return false;
    }
    struct stat before {};
    if (::fstat(file.get(), &before) != 0) {
        error = systemError(errno);
        return false;
    }
    if (S_ISDIR(before.st_mode)) {
        error = QStringLiteral("is a directory");
        return false;
    }
    if (!S_ISREG(before.st_mode)) {
        return readStream(file.get(), error);  // pipes, devices: no size to trust
    }
    const auto size = static_cast<std::size_t>(before.st_size);
    const bool huge = size > halfTheMemory();
    if (way == Way::Along && size >= along && !huge) {
        takeAlong(file.release(), size, before.st_mtim, std::move(arrived));
        return true;
    }
    // An empty file has nothing to map; a file that cannot be mapped (some
    // file systems refuse) is read.
    const bool mapIt = way == Way::Map || (way != Way::Read && huge);
    if (mapIt && size > 0 && mapRegular(file.get(), size, before.st_mtim)) {
        mappedFile_ = file.release();
        return true;
    }
    return readRegular(file.get(), size, before.st_mtim, error);
}

// Reads exactly the size the file had when opened, then makes sure it had no
// more and did not change meanwhile. The buffer is not zeroed first.
bool FileContent::readRegular(int fd, std::size_t expected, const timespec& modified,
                              QString& error) {
    data_ = allocate(expected + 1);
    const Ending ending = readInto(fd, data_.get(), expected, modified, {});
    if (!ended(ending, error)) {
        return false;
    }
    size_ = expected;
    return true;
}

// The reading itself, free of Qt, so that it may run on a thread of its own:
// `arrived` (when given) hears after each piece how many bytes are there.
FileContent::Ending FileContent::readInto(int fd, char* buffer, std::size_t expected,
                                          const timespec& modified,
                                          const std::function<void(std::size_t)>& arrived) {
    const std::size_t piece = arrived ? kAlongPiece : expected + 1;
    std::size_t used = 0;
    while (used <= expected) {
        const ssize_t got = readSome(fd, buffer + used, std::min(piece, expected + 1 - used));
        if (got < 0) {
            return {errno, false};
        }
        if (got == 0) {
            break;
        }
        used += static_cast<std::size_t>(got);
        if (arrived && used <= expected) {
            arrived(used);
        }
    }
    struct stat after {};
    if (used != expected || ::fstat(fd, &after) != 0 ||
        static_cast<std::size_t>(after.st_size) != expected || !sameTime(after.st_mtim, modified)) {
        return {0, true};
    }
    return {0, false};
}

bool FileContent::ended(const Ending& ending, QString& error) {
    if (ending.error == 0 && !ending.changed) {
        return true;
    }
    error = ending.changed ? changedError() : systemError(ending.error);
    changed_ = ending.changed;
    clear();
    return false;
}

bool FileContent::readAlong(const std::string& name, std::size_t along,
                            std::function<void(std::size_t)> arrived, QString& error) {
    return open(name, Way::Along, error, along, std::move(arrived));
}

// The file is mapped, and the thread maps its pages in ahead of the check, a
// piece at a time: no fresh memory for the system to zero (which on a
// virtual machine can take longer than the whole check), and the page-table
// work is off the check's thread. A file that cannot be mapped is read into
// memory by the thread instead. Takes `fd` over.
void FileContent::takeAlong(int fd, std::size_t size, const timespec& modified,
                            std::function<void(std::size_t)> arrived) {
    if (mapRegular(fd, size, modified)) {
        mappedFile_ = fd;
        reader_ = std::thread([this, size, arrived = std::move(arrived)] {
            for (std::size_t at = 0; at < size; at += kAlongPiece) {
                const std::size_t piece = std::min(kAlongPiece, size - at);
                mapIn(data_.get() + at, piece);
                arrived(at + piece);
            }
            arrived(SIZE_MAX);  // a change shows in intact(), which finish() asks
        });
        return;
    }
    data_ = allocate(size + 1);
    size_ = size;
    reader_ = std::thread([this, fd, size, modified, arrived = std::move(arrived)] {
        ending_ = readInto(fd, data_.get(), size, modified, arrived);
        ::close(fd);
        arrived(SIZE_MAX);  // the end, whichever way it came
    });
}

bool FileContent::finish(QString& error) {
    if (!reader_.joinable()) {
        return true;
    }
    reader_.join();
    if (guard_) {
        return intact(error);
    }
    return ended(ending_, error);
}

bool FileContent::mapRegular(int fd, std::size_t size, const timespec& modified) {
    void* const p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) {
        return false;
    }
    Buffer mapping(static_cast<char*>(p), Release{Release::From::File, size});
    auto guard = std::make_unique<MappingGuard>(p, size);
    if (!guard->active()) {
        return false;
    }
    // A hint, no harm when refused: when the file is not yet in memory, it
    // is read in as huge pages, and mapped so, which spares the processor
    // most of its page-table misses on this mapping and on the next ones.
    // (MAP_POPULATE and MADV_SEQUENTIAL made no measurable difference.)
    ::madvise(p, size, MADV_HUGEPAGE);
    data_ = std::move(mapping);
    size_ = size;
    guard_ = std::move(guard);
    mappedTime_ = modified;
    return true;
}

bool FileContent::intact(QString& error) {
    if (!guard_) {
        return true;
    }
    struct stat now {};
    if (guard_->faulted() || ::fstat(mappedFile_, &now) != 0 ||
        static_cast<std::size_t>(now.st_size) != size_ || !sameTime(now.st_mtim, mappedTime_)) {
        error = changedError();
        changed_ = true;
        return false;
    }
    return true;
}

// Reads to the end of a stream whose size is not known beforehand.
bool FileContent::readStream(int fd, QString& error) {
    std::size_t capacity = kChunk;
    Buffer buffer = allocate(capacity);
    std::size_t used = 0;
    for (;;) {
        if (used == capacity) {
            // A stream longer than the first buffer goes on in large ones,
            // doubled: fewer copies, and pages that cost one fault each 2 MiB.
            const std::size_t grown = capacity < kMapAtLeast ? kMapAtLeast : 2 * capacity;
            Buffer bigger = allocate(grown);
            std::memcpy(bigger.get(), buffer.get(), used);
            buffer = std::move(bigger);
            capacity = grown;
        }
        const ssize_t got = readSome(fd, buffer.get() + used, capacity - used);
        if (got < 0) {
            error = systemError(errno);
            return false;
        }
        if (got == 0) {
            break;
        }
        used += static_cast<std::size_t>(got);
    }
    data_ = std::move(buffer);
    size_ = used;
    return true;
}

}  // namespace tavrik::files
